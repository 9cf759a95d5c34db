// tavo-query SUBCOMMAND ARGUMENTS...: see query.h.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/free_format.h"
#include "query/query.h"

namespace tavo {
namespace {

struct Subcommand {
    std::string_view name;
    std::vector<std::string_view> arguments;  // names shown in the usage
    QueryFunction run;
    TextQueryFunction run_with_text = nullptr;  // instead of run when the first argument is a text
};

const std::vector<Subcommand> subcommands = {
    {"field", {"ALT_KM", "LAT", "LON", "YEAR"}, query_field},
    {"cgm", {"LAT", "LON"}, query_cgm},
    {"dip", {"LAT", "LON"}, query_dip},
    {"screen", {"PHASE_VARIANCE", "DISTANCE_M", "FREQUENCY_HZ"}, query_screen},
    {"density", {"HEIGHT_KM", "LAT", "LON", "MONTH", "FLUX", "UT"}, query_density},
    {"profile", {"LAT", "LON", "MONTH", "FLUX", "UT"}, query_profile},
    {"ccir", {"MODIP", "LAT", "LON", "MONTH", "R12", "UT"}, query_ccir},
    {"vtec", {"LAT", "LON", "MONTH", "FLUX", "UT"}, query_vtec},
    {"orbit", {"ALMANAC_FILE|galileo", "WEEK_SECONDS"}, nullptr, query_orbit},
};

void print_usage(std::ostream& errors) {
    errors << "usage: tavo-query SUBCOMMAND ARGUMENTS\n";
    for (const Subcommand& subcommand : subcommands) {
        errors << "  tavo-query " << subcommand.name;
        for (const std::string_view argument : subcommand.arguments) errors << ' ' << argument;
        errors << '\n';
    }
}

// Everything up to the last "/", then up to the last "\" of that, as the
// program finds its own folder; "./" when started by its bare name.
std::string program_folder_from(std::string_view argument0) {
    std::string folder(argument0);
    const std::size_t slash = folder.rfind('/');
    if (slash != std::string::npos) folder.resize(slash + 1);
    const std::size_t backslash = folder.rfind('\\');
    if (backslash != std::string::npos) folder.resize(backslash + 1);
    if (slash == std::string::npos && backslash == std::string::npos) return "./";
    return folder;
}

int run(int argc, char** argv) {
    if (argc < 2) {
        print_usage(std::cerr);
        return query_bad_arguments;
    }
    const std::string_view name = argv[1];
    for (const Subcommand& subcommand : subcommands) {
        if (subcommand.name != name) continue;
        const int text_count = subcommand.run_with_text ? 1 : 0;
        const int first_number = 2 + text_count;
        std::vector<double> arguments;
        for (int k = first_number; k < argc; ++k) {
            double value = 0;
            if (!parse_real(argv[k], value)) break;
            arguments.push_back(value);
        }
        if (arguments.size() + text_count != subcommand.arguments.size() ||
            argc - first_number != static_cast<int>(arguments.size())) {
            print_usage(std::cerr);
            return query_bad_arguments;
        }
        const QueryContext context{program_folder_from(argv[0]), std::cout, std::cerr};
        const int status = subcommand.run_with_text ? subcommand.run_with_text(context, argv[2], arguments)
                                                    : subcommand.run(context, arguments);
        if (status == query_bad_arguments) print_usage(std::cerr);
        return status;
    }
    print_usage(std::cerr);
    return query_bad_arguments;
}

}  // namespace

void print_query_result(const QueryContext& context, const std::string& header, std::span<const double> values) {
    context.output << "# " << header << '\n';
    for (std::size_t k = 0; k < values.size(); ++k) {
        char number[32];
        std::snprintf(number, sizeof number, "%.7g", values[k]);
        context.output << (k == 0 ? "" : " ") << number;
    }
    context.output << '\n';
}

}  // namespace tavo

int main(int argc, char** argv) {
    try {
        return tavo::run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "tavo-query: " << error.what() << '\n';
        return 1;
    }
}
