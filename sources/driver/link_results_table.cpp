#include "driver/link_results_table.h"

#include <stdexcept>

#include "platform/interchange_text.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

// A column and the value of the record it shows: the names and the values
// of a row cannot drift apart.
template <typename Record>
struct Column {
    std::string_view name;
    float Record::*value;
};

const Column<LinkSighting> sighting_columns[] = {{"azimuth_deg", &LinkSighting::azimuth_deg},
                                                 {"elevation_deg", &LinkSighting::elevation_deg},
                                                 {"transmitter_latitude_deg", &LinkSighting::latitude_deg},
                                                 {"transmitter_longitude_deg", &LinkSighting::longitude_deg}};
const Column<MeanEffects> mean_effects_columns[] = {{"tec_tecu", &MeanEffects::tec_units},
                                                    {"range_delay_m", &MeanEffects::range_delay_m},
                                                    {"phase_rad", &MeanEffects::phase_rad},
                                                    {"faraday_rotation_deg", &MeanEffects::faraday_rotation_deg},
                                                    {"pseudo_range_m", &MeanEffects::pseudo_range_m},
                                                    {"doppler_hz", &MeanEffects::doppler_hz},
                                                    {"received_power_dbw", &MeanEffects::received_power_db},
                                                    {"angular_deviation_mrad", &MeanEffects::angular_deviation_mrad}};
const Column<ScintillationEffects> scintillation_columns[] = {
    {"s4", &ScintillationEffects::s4},
    {"sigma_phi_rad", &ScintillationEffects::sigma_phi_rad},
    {"angular_spread_mrad", &ScintillationEffects::angular_spread_mrad},
    {"coherence_length_m", &ScintillationEffects::coherence_length_m},
    {"coherence_time_s", &ScintillationEffects::coherence_time_s},
    {"coherence_bandwidth", &ScintillationEffects::coherence_bandwidth},
    {"arrival_angle_mrad", &ScintillationEffects::arrival_angle_mrad},
    {"range_fluctuation_m", &ScintillationEffects::range_fluctuation_m},
    {"pll_jitter_deg", &ScintillationEffects::pll_jitter_deg},
    {"dll_jitter_m", &ScintillationEffects::dll_jitter_m},
    {"carrier_to_noise_db", &ScintillationEffects::carrier_to_noise_db},
    {"loss_of_lock_probability", &ScintillationEffects::loss_of_lock_probability}};

constexpr std::string_view layer_active_column = "layer_active";

template <typename Record, std::size_t n>
void add_names(const Column<Record> (&columns)[n], std::vector<std::string>& names) {
    for (const Column<Record>& column : columns) names.emplace_back(column.name);
}

template <typename Record, std::size_t n>
void add_values(const Column<Record> (&columns)[n], const Record& record, std::vector<std::string>& fields) {
    for (const Column<Record>& column : columns) fields.push_back(shortest_text(record.*column.value));
}

template <typename Record, std::size_t n>
void add_named_values(const Column<Record> (&columns)[n], const Record& record,
                      std::vector<NamedColumnValue>& values) {
    for (const Column<Record>& column : columns) values.push_back({column.name, record.*column.value});
}

}  // namespace

std::vector<NamedColumnValue> mean_effect_columns(const MeanEffects& effects) {
    std::vector<NamedColumnValue> values;
    add_named_values(mean_effects_columns, effects, values);
    return values;
}

std::vector<NamedColumnValue> scintillation_effect_columns(const ScintillationEffects& effects) {
    std::vector<NamedColumnValue> values{{layer_active_column, effects.layer_active ? 1.0 : 0.0}};
    add_named_values(scintillation_columns, effects, values);
    return values;
}

std::vector<std::string> link_table_columns(const LinkTableKind& kind) {
    std::vector<std::string> names{"time_utc",    "ut_h", "local_time_h", "station",
                                   "transmitter", kind.constellation ? "prn" : "link", "frequency_hz"};
    add_names(sighting_columns, names);
    names.emplace_back("transmitter_altitude_km");
    add_names(mean_effects_columns, names);
    if (kind.scintillations) {
        names.emplace_back(layer_active_column);
        add_names(scintillation_columns, names);
    }
    return names;
}

LinkResultsTable LinkResultsTable::create(std::string_view path, const LinkTableKind& kind) {
    LinkResultsTable table(TextOutput::create(path), kind);
    table.file_.write_text(csv_record(link_table_columns(kind)));
    return table;
}

void LinkResultsTable::write(const LinkRow& row) {
    if (!row.mean_effects || (kind_.scintillations && !row.scintillations))
        throw std::invalid_argument("LinkResultsTable::write: a row without the effects of its columns");
    const LinkSighting& sighting = row.sighting;
    std::vector<std::string> fields{row.utc_instant,
                                    shortest_text(sighting.ut_hours),
                                    shortest_text(sighting.local_time_hours),
                                    utf8_text(trimmed(row.station)),
                                    std::string(row.transmitter),
                                    std::to_string(kind_.constellation ? sighting.prn : row.link_number),
                                    shortest_text(row.frequency_hz)};
    add_values(sighting_columns, sighting, fields);
    fields.push_back(shortest_text(row.transmitter_altitude_km));
    add_values(mean_effects_columns, *row.mean_effects, fields);
    if (kind_.scintillations) {
        fields.emplace_back(row.scintillations->layer_active ? "1" : "0");
        add_values(scintillation_columns, *row.scintillations, fields);
    }
    file_.write_text(csv_record(fields));
}

}  // namespace tavo
