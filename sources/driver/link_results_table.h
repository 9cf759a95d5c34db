// results.csv of a links run: one row per visible link and time step, in the
// order of the synthesis files, every value of the result records at its full
// computed precision; its columns are those of the result quantities
// (driver/result_quantities.h; names and units: docs/results.md).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/carrier_combinations.h"
#include "link/link_result.h"
#include "platform/text_file.h"

namespace tavo {

// What the rows of one run share, and which columns they have.
struct LinkTableKind {
    bool constellation = false;   // rows name a PRN; otherwise the number of the link
    bool scintillations = false;  // rows carry the scintillation columns
    // A run of several carriers: the rows name their carrier, and the pairs
    // of carriers ("L1_L2") have their combinations' columns, in this order.
    bool carriers = false;
    std::vector<std::string> carrier_pairs;
};

// The combinations of one pair of a link's carriers.
struct CarrierPairResult {
    std::string pair;  // "L1_L2": the first carrier's name, then the second's
    CarrierCombination combination;
};

// One visible link at one time step, as the record writers receive it.
struct LinkRow {
    std::string utc_instant;       // ISO 8601 UTC instant of the step
    std::string_view station;      // station name
    std::string_view transmitter;  // "gps", "glonass", "galileo", "fixed_point" or "trajectory"; of orbit files
                                   // the satellite's system ("gps", "galileo", "beidou", "qzss", "tle")
    std::string_view satellite;    // a satellite of orbit files as RINEX names it ("G05"); empty otherwise
    int link_number = 0;           // 1, 2, ... for a link that is not a constellation satellite
    float frequency_hz = 0;        // carrier (Hz)
    std::string_view carrier;      // its name in a run of several carriers ("L1", "1600" for Other 1600 MHz)
    std::span<const CarrierPairResult> carrier_pairs;  // the link's pairs of carriers, each row of the link the same
    float transmitter_altitude_km = 0;
    LinkSighting sighting;
    const MeanEffects* mean_effects = nullptr;
    const ScintillationEffects* scintillations = nullptr;  // required when the run has the columns
    const HigherOrderEffects* higher_order = nullptr;      // columns of 0 without them
    const PiercePoint* pierce_point = nullptr;             // likewise
};

struct LinkColumn;
// A column of the table of one run: a column of the registry of result
// quantities, and for a column of a pair of carriers, the pair.
struct LinkTableColumn {
    const LinkColumn* column = nullptr;
    std::string name;  // as the header writes it ("geometry_free_tec_tecu_L1_L2")
    std::string pair;  // "L1_L2"; empty for the other columns
};

// The column names, in order, of the runs of `kind`.
std::vector<std::string> link_table_columns(const LinkTableKind& kind);

// A value of a link's effects under its column's name.
struct NamedColumnValue {
    std::string_view name;
    double value;
};

// The mean effects columns of a row and their values, in the table's order;
// other tables of links (the Python module's) name them so.
std::vector<NamedColumnValue> mean_effect_columns(const MeanEffects& effects);
// The scintillation columns likewise, layer_active (1 or 0) first.
std::vector<NamedColumnValue> scintillation_effect_columns(const ScintillationEffects& effects);
// The higher-order and bending columns, and those of the pierce point, likewise.
std::vector<NamedColumnValue> higher_order_columns(const HigherOrderEffects& effects);
std::vector<NamedColumnValue> pierce_point_columns(const PiercePoint& pierce_point);

class LinkResultsTable {
public:
    // Creates (or overwrites) the file and writes its header line.
    static LinkResultsTable create(std::string_view path, const LinkTableKind& kind);

    void write(const LinkRow& row);
    void flush() { file_.flush(); }

private:
    LinkResultsTable(TextOutput file, const LinkTableKind& kind);

    TextOutput file_;
    LinkTableKind kind_;
    std::vector<LinkTableColumn> layout_;
};

}  // namespace tavo
