// tavo-query SUBCOMMAND ARGUMENTS...: see query.h.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/free_format.h"
#include "platform/process.h"
#include "query/query.h"
#include "scenario/input_limits.h"

namespace tavo {
namespace {

// A numeric argument and its row of the table of input limits: a value
// outside is refused with its name and the table's words, never computed; a
// value the models take at the bound of their span is computed with a warning.
// `scale` turns the argument into the row's unit.
struct Argument {
    std::string_view name;
    const InputLimit* limit;
    bool optional = false;  // may be left out, with the ones after it
    double scale = 1;
};

const Argument height{"HEIGHT_KM", &height_limit};
const Argument altitude{"ALT_KM", &altitude_limit};
const Argument latitude{"LAT", &latitude_limit};
const Argument longitude{"LON", &longitude_limit};
const Argument month{"MONTH", &month_limit};
const Argument flux{"FLUX", &flux_limit};
const Argument universal_time{"UT", &universal_time_limit};
// The date whose geomagnetic tables are taken (interpolated between the epochs around it); the
// latest epoch's without it.
const Argument table_year{"YEAR", &table_year_limit, true};

struct Subcommand {
    std::string_view name;
    std::string_view text_argument;   // name of a first argument that is a text, or empty
    std::vector<Argument> arguments;  // the numbers, in order
    QueryFunction run;
    TextQueryFunction run_with_text = nullptr;  // instead of run when the first argument is a text
};

const std::vector<Subcommand> subcommands = {
    {"field", "", {altitude, latitude, longitude, {"YEAR", &table_year_limit}}, query_field},
    {"cgm", "", {latitude, longitude, table_year}, query_cgm},
    {"dip", "", {latitude, longitude, table_year}, query_dip},
    {"screen", "", {{"PHASE_VARIANCE", &phase_variance_limit}, {"DISTANCE_M", &screen_distance_limit},
                    {"FREQUENCY_HZ", &carrier_limit, false, 1e-6}}, query_screen},
    {"density", "", {height, latitude, longitude, month, flux, universal_time, table_year}, query_density},
    {"profile", "", {latitude, longitude, month, flux, universal_time, table_year}, query_profile},
    {"ccir", "", {{"MODIP", &modip_limit}, latitude, longitude, month, {"R12", &r12_limit}, universal_time}, query_ccir},
    {"vtec", "", {latitude, longitude, month, flux, universal_time, table_year}, query_vtec},
    {"orbit", "ALMANAC_FILE|galileo", {{"WEEK_SECONDS", &week_seconds_limit}}, nullptr, query_orbit},
};

void print_usage(std::ostream& out) {
    out << "usage: tavo-query SUBCOMMAND ARGUMENTS   (tavo-query --help: this text; tavo-query limits: the table\n"
           "of the ranges of every input of tavo, tavo-query and the Python module)\n";
    for (const Subcommand& subcommand : subcommands) {
        out << "  tavo-query " << subcommand.name;
        if (!subcommand.text_argument.empty()) out << ' ' << subcommand.text_argument;
        for (const Argument& argument : subcommand.arguments)
            out << ' ' << (argument.optional ? "[" : "") << argument.name << (argument.optional ? "]" : "");
        out << '\n';
    }
    out << "Ranges:";
    std::vector<std::string_view> listed;
    for (const Subcommand& subcommand : subcommands)
        for (const Argument& argument : subcommand.arguments) {
            if (std::find(listed.begin(), listed.end(), argument.name) != listed.end()) continue;
            listed.push_back(argument.name);
            const InputLimit& limit = *argument.limit;
            out << (listed.size() == 1 ? " " : ", ") << argument.name << ' ' << limit_number(limit.low / argument.scale)
                << " .. " << limit_number(limit.high / argument.scale) << (limit.whole ? " (whole)" : "");
        }
    out << ";\nevery number finite. FLUX outside " << limit_number(flux_limit.used_low) << " .. "
        << limit_number(flux_limit.used_high)
        << " is used as the nearer bound, with a warning.\n"
           "YEAR (a decimal year, 2002.5 is 2 July 2002) is the date of the dip latitudes and corrected\n"
           "geomagnetic coordinates, interpolated between the five-year epochs 1965 .. 2025 around it (from\n"
           "2025 towards the tables of 2030, the end of the field model's secular variation; before 1965 and\n"
           "after 2030 the end tables). An argument in [ ] may be left out: cgm, dip, density, profile and\n"
           "vtec then take the tables of the latest epoch, 2025.\n";
}

// The first argument outside its range, named with the table's words.
std::optional<std::string> argument_fault(const Subcommand& subcommand, std::span<const double> values) {
    for (std::size_t k = 0; k < values.size(); ++k) {
        const Argument& argument = subcommand.arguments[k];
        // An argument in another unit than its row's is named with its value as given.
        if (const std::optional<std::string> fault = limit_fault(*argument.limit, values[k] * argument.scale))
            return std::string(argument.name) + (argument.scale == 1 ? "" : " " + limit_number(values[k])) + ": " +
                   *fault;
    }
    return std::nullopt;
}

// The arguments the models take at the bound of their span: warned about,
// then used as that bound.
void take_used_values(const Subcommand& subcommand, std::vector<double>& values) {
    for (std::size_t k = 0; k < values.size(); ++k) {
        const Argument& argument = subcommand.arguments[k];
        const double value = values[k] * argument.scale;
        if (const std::optional<std::string> warning = limit_warning(*argument.limit, value)) {
            std::cerr << "tavo-query: warning: " << argument.name << ": " << *warning << '\n';
            values[k] = used_value(*argument.limit, value) / argument.scale;
        }
    }
}

int run(int argc, char** argv) {
    if (argc < 2) {
        print_usage(std::cerr);
        return query_bad_arguments;
    }
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h") {
        print_usage(std::cout);
        return query_done;
    }
    // The table of input limits, as docs/input_limits.md lists it.
    if (name == "limits" && argc == 2) {
        std::cout << input_limits_markdown();
        return query_done;
    }
    for (const Subcommand& subcommand : subcommands) {
        if (subcommand.name != name) continue;
        const int text_count = subcommand.text_argument.empty() ? 0 : 1;
        const int first_number = 2 + text_count;
        const auto required = static_cast<int>(std::count_if(subcommand.arguments.begin(), subcommand.arguments.end(),
                                                             [](const Argument& argument) { return !argument.optional; }));
        const int given = argc - first_number;
        if (given < required || given > static_cast<int>(subcommand.arguments.size())) {
            print_usage(std::cerr);
            return query_bad_arguments;
        }
        std::vector<double> arguments;
        std::optional<std::string> fault;
        for (int k = first_number; k < argc && !fault; ++k) {
            double value = 0;
            if (parse_real(argv[k], value)) arguments.push_back(value);
            else fault = std::string(subcommand.arguments[arguments.size()].name) + " \"" + argv[k] + "\" is not a number";
        }
        if (!fault) fault = argument_fault(subcommand, arguments);
        if (fault) {
            std::cerr << "tavo-query: " << *fault << '\n';
            print_usage(std::cerr);
            return query_bad_arguments;
        }
        take_used_values(subcommand, arguments);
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
