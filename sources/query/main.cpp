// tavo-query SUBCOMMAND ARGUMENTS...: see query.h.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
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
    // Instead of run_with_text when the last argument is a date and time
    // (orbit SOURCE TIME), with its usage line and the notes of "-h".
    TwoTextQueryFunction run_at_time = nullptr;
    std::string_view time_usage{};
    const char* help = nullptr;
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
    {"orbit", "ALMANAC_FILE|galileo", {{"WEEK_SECONDS", &week_seconds_limit}}, nullptr, query_orbit,
     query_orbit_at_time, "SOURCE TIME", orbit_help},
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
        if (!subcommand.time_usage.empty()) out << "  tavo-query " << subcommand.name << ' ' << subcommand.time_usage << '\n';
    }
    out << "  tavo-query SUBCOMMAND -   (every subcommand but orbit: the ARGUMENTS of one query a line of standard\n"
           "  input, one result line each after one header line; a line that cannot be computed gives the line\n"
           "  \"ERROR: line N: what was wrong\" and the next lines go on, the exit status being 2 at the end)\n";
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

// tavo-query SUBCOMMAND -h: its usage lines and its notes.
void print_subcommand_help(const Subcommand& subcommand, std::ostream& out) {
    out << "usage: tavo-query " << subcommand.name;
    if (!subcommand.text_argument.empty()) out << ' ' << subcommand.text_argument;
    for (const Argument& argument : subcommand.arguments)
        out << ' ' << (argument.optional ? "[" : "") << argument.name << (argument.optional ? "]" : "");
    out << '\n';
    if (!subcommand.time_usage.empty()) out << "       tavo-query " << subcommand.name << ' ' << subcommand.time_usage << '\n';
    if (subcommand.help != nullptr) out << subcommand.help;
}

// A date and time as ISO 8601 begins it ("2010-07-01..."), not a number.
bool looks_like_time(std::string_view word) {
    return word.size() >= 10 && word[4] == '-' && word[7] == '-' &&
           std::all_of(word.begin(), word.begin() + 4, [](char c) { return c >= '0' && c <= '9'; });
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
void take_used_values(const Subcommand& subcommand, std::vector<double>& values, const std::string& where) {
    for (std::size_t k = 0; k < values.size(); ++k) {
        const Argument& argument = subcommand.arguments[k];
        const double value = values[k] * argument.scale;
        if (const std::optional<std::string> warning = limit_warning(*argument.limit, value)) {
            std::cerr << "tavo-query: warning: " << where << argument.name << ": " << *warning << '\n';
            values[k] = used_value(*argument.limit, value) / argument.scale;
        }
    }
}

// The number of arguments given refused: fewer than the required ones or more than all.
bool wrong_count(const Subcommand& subcommand, std::size_t given) {
    const auto required = static_cast<std::size_t>(std::count_if(
        subcommand.arguments.begin(), subcommand.arguments.end(), [](const Argument& argument) { return !argument.optional; }));
    return given < required || given > subcommand.arguments.size();
}

// The words of the numbers as numbers within their ranges, or what is wrong with them.
std::optional<std::string> read_numbers(const Subcommand& subcommand, std::span<const std::string> words,
                                        std::vector<double>& numbers) {
    numbers.clear();
    for (const std::string& word : words) {
        double value = 0;
        if (!parse_real(word, value))
            return std::string(subcommand.arguments[numbers.size()].name) + " \"" + word + "\" is not a number";
        numbers.push_back(value);
    }
    return argument_fault(subcommand, numbers);
}

int run_subcommand(const Subcommand& subcommand, const QueryContext& context, std::string_view text,
                   std::span<const double> numbers) {
    return subcommand.run_with_text ? subcommand.run_with_text(context, text, numbers) : subcommand.run(context, numbers);
}

// The arguments of the subcommand's queries from standard input, a query a
// line, as a stream of points is given to the command-line tools of geodesy:
// the subcommand fixed once, its models loaded once. Each line gives its
// result line (the header line once, before the first), or "ERROR: line N:
// ..." in its place so that the output keeps the input's lines.
int run_stream(const Subcommand& subcommand, QueryModels& models, const std::string& program_folder) {
    std::ostringstream result, messages;
    const QueryContext context{program_folder, result, messages, models};
    bool header_written = false;
    long long line_number = 0, failed = 0, first_failed = 0;
    std::vector<double> numbers;
    for (std::string line; std::getline(std::cin, line);) {
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> words = split_words(line);
        std::optional<std::string> fault;
        if (wrong_count(subcommand, words.size())) {
            std::ostringstream expected;
            for (const Argument& argument : subcommand.arguments)
                expected << (expected.tellp() > 0 ? " " : "") << (argument.optional ? "[" : "") << argument.name
                         << (argument.optional ? "]" : "");
            fault = "expected " + expected.str() + ", found " +
                    (words.empty() ? std::string("an empty line")
                                    : std::to_string(words.size()) + (words.size() == 1 ? " word" : " words"));
        }
        if (!fault) fault = read_numbers(subcommand, words, numbers);
        if (!fault) take_used_values(subcommand, numbers, "line " + std::to_string(line_number) + ": ");
        if (!fault) {
            result.str("");
            messages.str("");
            try {
                if (run_subcommand(subcommand, context, "", numbers) != query_done) {
                    std::string message = messages.str();
                    if (message.starts_with("tavo-query: ")) message.erase(0, 12);
                    while (!message.empty() && message.back() == '\n') message.pop_back();
                    fault = message;
                }
            } catch (const std::exception& error) {
                // The models' files, not the line: the next lines would fail alike.
                throw std::runtime_error("line " + std::to_string(line_number) + ": " + error.what());
            }
        }
        if (fault) {
            std::cout << "ERROR: line " << line_number << ": " << *fault << '\n';
            if (failed++ == 0) first_failed = line_number;
        } else {
            const std::string text = result.str();
            const std::size_t header_end = text.find('\n') + 1;
            if (!header_written) std::cout << std::string_view(text).substr(0, header_end);
            header_written = true;
            std::cout << std::string_view(text).substr(header_end);
        }
        // A result as soon as its line: a program can drive the stream line by line.
        std::cout.flush();
    }
    if (failed > 0) {
        std::cerr << "tavo-query: " << failed << " of " << line_number << " input lines failed (the first: line "
                  << first_failed << ")\n";
        return query_bad_arguments;
    }
    return query_done;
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
        if (argc == 3 && (std::string_view(argv[2]) == "-h" || std::string_view(argv[2]) == "--help")) {
            print_subcommand_help(subcommand, std::cout);
            return query_done;
        }
        const std::string program_folder = program_folder_from(argv[0]);
        QueryModels models(program_folder);
        if (subcommand.run_at_time != nullptr && argc == 4 && looks_like_time(argv[3])) {
            const QueryContext context{program_folder, std::cout, std::cerr, models};
            const int status = subcommand.run_at_time(context, argv[2], argv[3]);
            if (status == query_bad_arguments) print_usage(std::cerr);
            return status;
        }
        if (subcommand.text_argument.empty() && argc == 3 && std::string_view(argv[2]) == "-")
            return run_stream(subcommand, models, program_folder);
        const int text_count = subcommand.text_argument.empty() ? 0 : 1;
        const int first_number = 2 + text_count;
        if (argc < first_number || wrong_count(subcommand, static_cast<std::size_t>(argc - first_number))) {
            print_usage(std::cerr);
            return query_bad_arguments;
        }
        std::vector<double> arguments;
        const std::vector<std::string> words(argv + first_number, argv + argc);
        if (const std::optional<std::string> fault = read_numbers(subcommand, words, arguments)) {
            std::cerr << "tavo-query: " << *fault << '\n';
            print_usage(std::cerr);
            return query_bad_arguments;
        }
        take_used_values(subcommand, arguments, "");
        const QueryContext context{program_folder, std::cout, std::cerr, models};
        const int status = run_subcommand(subcommand, context, text_count ? argv[2] : "", arguments);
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
