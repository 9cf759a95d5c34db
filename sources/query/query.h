// tavo-query: the models on the command line. Each subcommand prints one
// header line starting with "#" that names its columns, then one line of
// whitespace-separated numbers.
//
// A subcommand lives in its own file of this folder: declare its function
// below and give it one line in the table of main.cpp.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace tavo {

struct QueryContext {
    std::string program_folder;  // folder holding "geophysical data/" and "CCIR/", ending with "/"
    std::ostream& output;        // header and values
    std::ostream& errors;        // messages about arguments out of range
};

// Exit status of a subcommand: 0 done, 2 an argument out of range (the caller
// then prints the usage line).
inline constexpr int query_done = 0;
inline constexpr int query_bad_arguments = 2;

// A subcommand receives its arguments as numbers, in the order of its
// argument names, each finite and within the range main.cpp gives it;
// optional ones left out are missing at the end.
using QueryFunction = int (*)(const QueryContext& context, std::span<const double> arguments);
// A subcommand whose first argument is a text (a file name or a keyword),
// followed by numbers.
using TextQueryFunction = int (*)(const QueryContext& context, std::string_view text,
                                  std::span<const double> arguments);

// Prints the header line and the values line.
void print_query_result(const QueryContext& context, const std::string& header,
                        std::span<const double> values);

// The optional YEAR (a decimal year) at `year_index`, the date whose
// geomagnetic tables a subcommand takes; none when it was left out.
std::optional<double> table_year_argument(std::span<const double> arguments, std::size_t year_index);

// Subcommands of magnetic_commands.cpp.
int query_field(const QueryContext& context, std::span<const double> arguments);
int query_cgm(const QueryContext& context, std::span<const double> arguments);
int query_dip(const QueryContext& context, std::span<const double> arguments);

// Subcommands of ionosphere_commands.cpp.
int query_density(const QueryContext& context, std::span<const double> arguments);
int query_profile(const QueryContext& context, std::span<const double> arguments);
int query_ccir(const QueryContext& context, std::span<const double> arguments);
int query_vtec(const QueryContext& context, std::span<const double> arguments);

// Subcommands of phase_commands.cpp.
int query_screen(const QueryContext& context, std::span<const double> arguments);

// Subcommands of orbit_commands.cpp.
int query_orbit(const QueryContext& context, std::string_view almanac, std::span<const double> arguments);

}  // namespace tavo
