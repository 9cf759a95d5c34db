// tavo-query: the models on the command line. Each subcommand prints one
// header line starting with "#" that names its columns, then one line of
// whitespace-separated numbers.
//
// A subcommand lives in its own file of this folder: declare its function
// below and give it one line in the table of main.cpp.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "ionosphere/electron_density_model.h"
#include "magnetic_field/magnetic_field.h"
#include "magnetic_field/util_mag.h"

namespace tavo {

// The models of the subcommands, loaded on first use and kept: the lines of
// a stream (tavo-query SUBCOMMAND -) that take the same tables share one load.
class QueryModels {
public:
    explicit QueryModels(std::string program_folder) : program_folder_(std::move(program_folder)) {}

    // The density model with the dip latitudes of the decimal year `table_year`
    // (those of the latest epoch without it).
    ElectronDensityModel& density(std::optional<double> table_year);
    // The corrected geomagnetic table of `table_year` (the latest epoch's without it).
    const CorrectedGeomagneticTable& corrected_geomagnetic(std::optional<double> table_year);
    // The IGRF coefficient file of the program folder.
    const IgrfCoefficientFile& field_coefficients();

private:
    // A table with the year it was loaded for.
    template <class Table>
    struct Loaded {
        std::optional<double> year;
        Table table;
    };

    std::string program_folder_;
    std::optional<Loaded<std::unique_ptr<ElectronDensityModel>>> density_;
    std::optional<Loaded<CorrectedGeomagneticTable>> corrected_geomagnetic_;
    std::optional<IgrfCoefficientFile> field_coefficients_;
};

struct QueryContext {
    std::string program_folder;  // folder holding "geophysical data/" and "CCIR/", ending with "/"
    std::ostream& output;        // header and values
    std::ostream& errors;        // messages about arguments out of range
    QueryModels& models;         // the models the subcommands compute with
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

// A subcommand whose arguments are two texts (a source and a time).
using TwoTextQueryFunction = int (*)(const QueryContext& context, std::string_view first, std::string_view second);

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
int query_orbit_at_time(const QueryContext& context, std::string_view source, std::string_view time);
// What `tavo-query orbit -h` says below its usage lines.
extern const char* const orbit_help;

}  // namespace tavo
