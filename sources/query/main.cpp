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

namespace tavo {
namespace {

// A numeric argument and the range in which the models take it as tavo
// does; a value outside is refused with its name, never computed.
struct Argument {
    std::string_view name;
    double low = -std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::max();
    bool low_excluded = false;
    bool whole = false;
    bool optional = false;  // may be left out, with the ones after it

    bool holds(double value) const {
        return std::isfinite(value) && (low_excluded ? value > low : value >= low) && value <= high &&
               (!whole || value == std::floor(value));
    }
};

// Heights from the ground to the top of the model; fluxes as the maps take
// them (tavo raises a lower one to 65 and uses a higher one as 193); R12 up to
// that of F10.7 = 193.
const Argument height{"HEIGHT_KM", 0, 20000};
const Argument altitude{"ALT_KM", 0, 20000};
const Argument latitude{"LAT", -90, 90};
const Argument longitude{"LON", -360, 360};
const Argument month{"MONTH", 1, 12, false, true};
const Argument flux{"FLUX", 65, 193};
const Argument universal_time{"UT", 0, 24};
// The date whose geomagnetic tables are taken (interpolated between the epochs around it); the
// latest epoch's without it.
const Argument table_year{"YEAR", 1, 9999, false, false, true};

struct Subcommand {
    std::string_view name;
    std::string_view text_argument;   // name of a first argument that is a text, or empty
    std::vector<Argument> arguments;  // the numbers, in order
    QueryFunction run;
    TextQueryFunction run_with_text = nullptr;  // instead of run when the first argument is a text
};

const std::vector<Subcommand> subcommands = {
    {"field", "", {altitude, latitude, longitude, {"YEAR", 1, 9999}}, query_field},
    {"cgm", "", {latitude, longitude, table_year}, query_cgm},
    {"dip", "", {latitude, longitude, table_year}, query_dip},
    {"screen", "", {{"PHASE_VARIANCE", 0}, {"DISTANCE_M", 0}, {"FREQUENCY_HZ", 0, 1e12, true}}, query_screen},
    {"density", "", {height, latitude, longitude, month, flux, universal_time, table_year}, query_density},
    {"profile", "", {latitude, longitude, month, flux, universal_time, table_year}, query_profile},
    {"ccir", "", {{"MODIP", -90, 90}, latitude, longitude, month, {"R12", 0, 150.1}, universal_time}, query_ccir},
    {"vtec", "", {latitude, longitude, month, flux, universal_time, table_year}, query_vtec},
    {"orbit", "ALMANAC_FILE|galileo", {{"WEEK_SECONDS", 0, 604800}}, nullptr, query_orbit},
};

void print_usage(std::ostream& out) {
    out << "usage: tavo-query SUBCOMMAND ARGUMENTS   (tavo-query --help: this text)\n";
    for (const Subcommand& subcommand : subcommands) {
        out << "  tavo-query " << subcommand.name;
        if (!subcommand.text_argument.empty()) out << ' ' << subcommand.text_argument;
        for (const Argument& argument : subcommand.arguments)
            out << ' ' << (argument.optional ? "[" : "") << argument.name << (argument.optional ? "]" : "");
        out << '\n';
    }
    out << "Ranges: HEIGHT_KM and ALT_KM 0 .. 20000, LAT -90 .. 90, LON -360 .. 360, MONTH 1 .. 12 (whole),\n"
           "FLUX 65 .. 193, R12 0 .. 150.1, UT 0 .. 24, WEEK_SECONDS 0 .. 604800, YEAR 1 .. 9999; every number\n"
           "finite. YEAR (a decimal year, 2002.5 is 2 July 2002) is the date of the dip latitudes and corrected\n"
           "geomagnetic coordinates, interpolated between the five-year epochs 1965 .. 2025 around it (from\n"
           "2025 towards the tables of 2030, the end of the field model's secular variation; before 1965 and\n"
           "after 2030 the end tables). An argument in [ ] may be left out: cgm, dip, density, profile and\n"
           "vtec then take the tables of the latest epoch, 2025.\n";
}

// The first argument outside its range, named with its value and range.
std::optional<std::string> argument_fault(const Subcommand& subcommand, std::span<const double> values) {
    for (std::size_t k = 0; k < values.size(); ++k) {
        const Argument& argument = subcommand.arguments[k];
        if (argument.holds(values[k])) continue;
        std::ostringstream fault;
        fault << argument.name << ' ' << values[k] << " is outside " << (argument.low_excluded ? "(" : "[")
              << argument.low << ", ";
        if (argument.high < std::numeric_limits<double>::max()) fault << argument.high << ']';
        else fault << "...)";
        if (argument.whole) fault << " or not a whole number";
        return fault.str();
    }
    return std::nullopt;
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
