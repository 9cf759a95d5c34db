// Every result quantity once: what it is, its unit, the record member it
// reads, the fixed-layout field that shows it, its column of results.csv and
// its variable of maps.nc. The CSV and NetCDF writers and the Python module
// take their names, units and order from here, so a new result is one entry
// and its computation; docs/results.md's tables are checked against it.
#pragma once

#include <optional>
#include <span>
#include <vector>
#include <string>
#include <string_view>

#include "driver/link_results_table.h"
#include "maps/map_point.h"

namespace tavo {

// The record of a link that a column reads; the scintillation columns exist
// only in runs with scintillations, and the module's tables of links hold
// the mean effects and scintillation columns, and the higher-order and
// pierce point columns.
enum class LinkRecord { row, sighting, mean_effects, scintillations, higher_order, pierce_point,
                        carrier,        // a row's column only in runs of several carriers
                        carrier_pair }; // a column per pair of carriers ("_L1_L2" after its name), likewise

// Runs whose tables have the column.
enum class LinkRuns { every, constellation, other };

// A column of the tables of links: one of its readings is set, a number
// (written as the shortest text of its 32-bit value) or a text.
struct LinkColumn {
    std::string_view name;  // results.csv's column, the name in the module's tables; empty when none
    std::string_view unit;  // as docs/results.md's column table writes it
    LinkRecord record = LinkRecord::row;
    LinkRuns runs = LinkRuns::every;
    float (*number)(const LinkRow&) = nullptr;
    std::string (*text)(const LinkRow&) = nullptr;
    float (*pair_number)(const CarrierCombination&) = nullptr;  // a carrier_pair column's reading
};

// A grid of maps.nc (and of the module's maps), from a map point's result.
struct MapVariable {
    std::string_view name;  // variable name, also in the module's maps; empty when maps hold no such grid
    std::string_view long_name;
    std::string_view units;  // UDUNITS
    bool scintillation = false;  // only in maps with scintillations
    float (*value)(const MapPointResult&) = nullptr;
};

struct ResultQuantity {
    std::string_view name;         // in words
    std::string_view description;  // what it is, shortly (docs/results.md defines it)
    std::string_view fixed_field;  // the fixed-layout files and fields that show it, empty when none
    LinkColumn link{};
    MapVariable map{};
};

// Every quantity, in the order of the columns of results.csv, then those
// only maps have.
std::span<const ResultQuantity> result_quantities();

// The CSV field of a column in one row.
std::string link_column_text(const LinkColumn& column, const LinkRow& row);

// Whether the table of `kind` has the column.
bool has_link_column(const LinkColumn& column, const LinkTableKind& kind);

// The columns of the table of `kind`, in order.
std::vector<LinkTableColumn> link_table_layout(const LinkTableKind& kind);

// The number of a column in one row; nothing for a pair the row's link has not
// (a satellite of orbit files on other carriers), whose field is empty.
std::optional<float> link_table_number(const LinkTableColumn& column, const LinkRow& row);

// The CSV field of a column of the layout in one row.
std::string link_table_text(const LinkTableColumn& column, const LinkRow& row);

}  // namespace tavo
