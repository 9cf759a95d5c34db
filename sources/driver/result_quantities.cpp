/*
 * Holds one table of the result quantities and derives from it the columns of a links table and
 * the value of each field. A caller first builds the layout for its kind of table with
 * link_table_layout, which keeps the entries that has_link_column admits, then hands a layout
 * column and a row to link_table_text or link_table_number. These go through the function pointers
 * stored in the entry, so adding a quantity means adding an entry and leaving the functions alone.
 * The functions share only this constant table, and layouts point into it rather than copy it. The
 * map half of an entry is not used by them; it is handed out through result_quantities.
 */
#include "driver/result_quantities.h"

#include "platform/interchange_text.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

// Readings of the record members of a row.
template <float LinkSighting::*member>
float read_sighting(const LinkRow& row) {
    // The member is a template argument, not a captured value, so each instantiation is a plain
    // function that fits the pointer LinkColumn::number.
    return row.sighting.*member;
}
// Needs a row whose mean_effects is set: the pointer is followed without a test, unlike in
// read_higher_order and read_pierce_point.
template <float MeanEffects::*member>
float read_mean_effect(const LinkRow& row) {
    return row.mean_effects->*member;
}
// Follows row.scintillations without a test. A layout built for a table without scintillations has
// none of these columns, because has_link_column drops them, so the reading is not reached through
// such a layout.
template <float ScintillationEffects::*member>
float read_scintillation(const LinkRow& row) {
    return row.scintillations->*member;
}
// A row without the record reads 0, as the record's own zeros.
template <double HigherOrderEffects::*member>
float read_higher_order(const LinkRow& row) {
    // The record holds doubles and the columns carry 32-bit floats, so the value is narrowed here,
    // before any text is made of it. The test on the pointer is needed because has_link_column
    // does not drop these columns when a row lacks the record.
    return row.higher_order ? static_cast<float>(row.higher_order->*member) : 0.0f;
}
// Works as read_higher_order does: a row without a pierce point gives 0 in all of these columns,
// the latitude and the mapping factor included, so a mapping factor of 0 marks a row without the
// record, since 1 / cos of a zenith angle is not 0.
template <double PiercePoint::*member>
float read_pierce_point(const LinkRow& row) {
    return row.pierce_point ? static_cast<float>(row.pierce_point->*member) : 0.0f;
}
// The counterpart for maps: it fits MapVariable::value and reads a whole map point's result, not a
// links row.
template <float MapPointResult::*member>
float read_map_point(const MapPointResult& result) {
    return result.*member;
}

using enum LinkRecord;

// These two names serve as the fixed_field text of the entries below. They only describe where a
// quantity is shown; nothing here opens a file by them.
constexpr std::string_view mean_synthesis = "mean_effects_link_budget_synthesis.txt";
constexpr std::string_view scintillation_synthesis = "scintillations_synthesis.txt";

// Entry order is column order, so moving an entry moves its column in the links tables. The
// initialisers are positional: name, unit, record, runs, number, text, pair_number. A text column
// therefore passes nullptr for number first, and a carrier_pair column passes nullptr for both
// number and text. The record must name the part of the row that the reading uses, since
// has_link_column decides by it whether the column exists. An entry without a second brace group
// keeps an empty map name, which means that maps hold no such grid.
const ResultQuantity quantities[] = {
    {"time of the step", "ISO 8601 UTC instant of the step", "",
     {"time_utc", "ISO 8601", row, LinkRuns::every, nullptr, [](const LinkRow& r) { return r.utc_instant; }}},
    {"universal time", "universal time that the models used (hours)", "synthesis files: UT",
     {"ut_h", "hour", sighting, LinkRuns::every, read_sighting<&LinkSighting::ut_hours>}},
    {"local time", "solar local time at the station (hours)", "synthesis files: LT",
     {"local_time_h", "hour", sighting, LinkRuns::every, read_sighting<&LinkSighting::local_time_hours>}},
    {"station", "the station name of the scenario", "",
     {"station", "", row, LinkRuns::every, nullptr,
      [](const LinkRow& r) { return utf8_text(trimmed(r.station)); }}},
    {"transmitter", "kind of transmitter of the link", "",
     {"transmitter", "", row, LinkRuns::every, nullptr, [](const LinkRow& r) { return std::string(r.transmitter); }}},
    {"PRN", "PRN of the constellation satellite; a satellite of orbit files as RINEX names it (G05, E11, C21, R07; "
            "a TLE satellite by its name or catalogue number)",
     "track files: PRN or satellite in the file name",
     {"prn", "", sighting, LinkRuns::constellation, nullptr,
      [](const LinkRow& r) { return r.satellite.empty() ? std::to_string(r.sighting.prn) : utf8_text(r.satellite); }}},
    {"link number", "number of a link that is not a constellation satellite", "",
     {"link", "", row, LinkRuns::other, nullptr, [](const LinkRow& r) { return std::to_string(r.link_number); }}},
    {"carrier", "carrier of the link (Hz)", "",
     {"frequency_hz", "Hz", row, LinkRuns::every, [](const LinkRow& r) { return r.frequency_hz; }}},
    {"carrier name", "the carrier of the row in a run of several carriers: its band, or an Other carrier's frequency "
                     "in MHz",
     "",
     {"carrier", "", carrier, LinkRuns::every, nullptr, [](const LinkRow& r) { return std::string(r.carrier); }}},
    {"azimuth", "direction of the transmitter from the station (degrees from north through east)",
     "mean effects synthesis: azimuth",
     {"azimuth_deg", "degree", sighting, LinkRuns::every, read_sighting<&LinkSighting::azimuth_deg>}},
    {"elevation", "elevation of the transmitter above the station's horizon (degrees)",
     "mean effects synthesis: elevation",
     {"elevation_deg", "degree", sighting, LinkRuns::every, read_sighting<&LinkSighting::elevation_deg>}},
    {"transmitter latitude", "geodetic latitude of the transmitter (degrees)", "synthesis files: latitude",
     {"transmitter_latitude_deg", "degree", sighting, LinkRuns::every, read_sighting<&LinkSighting::latitude_deg>}},
    {"transmitter longitude", "east longitude of the transmitter (degrees)", "synthesis files: longitude",
     {"transmitter_longitude_deg", "degree", sighting, LinkRuns::every, read_sighting<&LinkSighting::longitude_deg>}},
    {"transmitter altitude", "altitude of the transmitter above the ellipsoid (km)", "",
     {"transmitter_altitude_km", "km", row, LinkRuns::every, [](const LinkRow& r) { return r.transmitter_altitude_km; }}},
    {"TEC", "total electron content along the ray: slant for a link, vertical for a map point", mean_synthesis,
     {"tec_tecu", "TECU (1e16 m⁻²)", mean_effects, LinkRuns::every, read_mean_effect<&MeanEffects::tec_units>},
     {"tec", "vertical total electron content from the ground to 20000 km (TECU)", "1e16 m-2", false,
      read_map_point<&MapPointResult::tec_units>}},
    {"range delay", "ionospheric group delay (m)", mean_synthesis,
     {"range_delay_m", "m", mean_effects, LinkRuns::every, read_mean_effect<&MeanEffects::range_delay_m>}},
    {"phase", "ionospheric phase advance (rad)", "",
     {"phase_rad", "rad", mean_effects, LinkRuns::every, read_mean_effect<&MeanEffects::phase_rad>}},
    {"Faraday rotation", "Faraday rotation along the whole ray (degrees)", mean_synthesis,
     {"faraday_rotation_deg", "degree", mean_effects, LinkRuns::every, read_mean_effect<&MeanEffects::faraday_rotation_deg>},
     {"faraday_rotation", "Faraday rotation of the vertical path from the ground to 20000 km", "degree", false,
      read_map_point<&MapPointResult::faraday_rotation_deg>}},
    {"pseudo range", "straight distance from the station to the ray's end (m)", mean_synthesis,
     {"pseudo_range_m", "m", mean_effects, LinkRuns::every, read_mean_effect<&MeanEffects::pseudo_range_m>}},
    {"Doppler shift", "Doppler shift of the carrier (Hz)", mean_synthesis,
     {"doppler_hz", "Hz", mean_effects, LinkRuns::every, read_mean_effect<&MeanEffects::doppler_hz>}},
    {"received power", "received power (dBW)", mean_synthesis,
     {"received_power_dbw", "dBW", mean_effects, LinkRuns::every, read_mean_effect<&MeanEffects::received_power_db>}},
    {"angular deviation", "angle between the ray's end and the transmitter seen from the station (mrad)",
     mean_synthesis,
     {"angular_deviation_mrad", "mrad", mean_effects, LinkRuns::every,
      read_mean_effect<&MeanEffects::angular_deviation_mrad>}},
#ifdef TAVO_TEST_QUANTITY
    // A quantity of test builds only: the TEC in electrons per square metre.
    {"TEC in electrons", "the TEC in electrons/m^2", "",
     {"tec_electrons_m2", "m⁻²", mean_effects, LinkRuns::every,
      [](const LinkRow& r) { return r.mean_effects->tec_units * 1e16f; }},
     {"tec_electrons", "vertical total electron content in electrons", "m-2", false,
      [](const MapPointResult& r) { return r.tec_units * 1e16f; }}},
#endif
    {"layer active", "1 when the link crosses irregularities", "",
     {"layer_active", "0 or 1", scintillations, LinkRuns::every,
      [](const LinkRow& r) { return r.scintillations->layer_active ? 1.0f : 0.0f; }}},
    {"S4", "intensity scintillation index", scintillation_synthesis,
     {"s4", "1", scintillations, LinkRuns::every, read_scintillation<&ScintillationEffects::s4>},
     {"s4", "intensity scintillation index S4", "1", true, read_map_point<&MapPointResult::s4>}},
    {"sigma-phi", "phase scintillation index (rad)", scintillation_synthesis,
     {"sigma_phi_rad", "rad", scintillations, LinkRuns::every, read_scintillation<&ScintillationEffects::sigma_phi_rad>},
     {"sigma_phi", "phase scintillation index (standard deviation of the phase)", "rad", true,
      read_map_point<&MapPointResult::sigma_phi_rad>}},
    {"angular spread", "r.m.s. width of the received field's angular spectrum (mrad)", scintillation_synthesis,
     {"angular_spread_mrad", "mrad", scintillations, LinkRuns::every,
      read_scintillation<&ScintillationEffects::angular_spread_mrad>}},
    {"coherence length", "first lag where the field's correlation falls below 0.5 (m; km in the text files)",
     scintillation_synthesis,
     {"coherence_length_m", "m", scintillations, LinkRuns::every,
      read_scintillation<&ScintillationEffects::coherence_length_m>}},
    {"coherence time", "coherence length over the screen's drift speed (s)", "",
     {"coherence_time_s", "s", scintillations, LinkRuns::every,
      read_scintillation<&ScintillationEffects::coherence_time_s>}},
    {"coherence bandwidth", "coherence bandwidth as a fraction of the carrier", "",
     {"coherence_bandwidth", "1", scintillations, LinkRuns::every,
      read_scintillation<&ScintillationEffects::coherence_bandwidth>}},
    {"arrival angle", "r.m.s. fluctuation of the angle of arrival (mrad)", "",
     {"arrival_angle_mrad", "mrad", scintillations, LinkRuns::every,
      read_scintillation<&ScintillationEffects::arrival_angle_mrad>}},
    {"range fluctuation", "r.m.s. range fluctuation (m)", "",
     {"range_fluctuation_m", "m", scintillations, LinkRuns::every,
      read_scintillation<&ScintillationEffects::range_fluctuation_m>}},
    {"PLL jitter", "phase-locked loop jitter (degrees)", scintillation_synthesis,
     {"pll_jitter_deg", "degree", scintillations, LinkRuns::every,
      read_scintillation<&ScintillationEffects::pll_jitter_deg>}},
    {"DLL jitter", "delay-locked loop jitter (m)", scintillation_synthesis,
     {"dll_jitter_m", "m", scintillations, LinkRuns::every, read_scintillation<&ScintillationEffects::dll_jitter_m>}},
    {"C/N", "carrier to noise ratio in the PLL bandwidth (dB)", scintillation_synthesis,
     {"carrier_to_noise_db", "dB", scintillations, LinkRuns::every,
      read_scintillation<&ScintillationEffects::carrier_to_noise_db>}},
    {"probability of loss of lock", "probability of loss of lock of the PLL", scintillation_synthesis,
     {"loss_of_lock_probability", "1", scintillations, LinkRuns::every,
      read_scintillation<&ScintillationEffects::loss_of_lock_probability>}},
    {"S4 spread", "standard deviation of S4 over the screen's realisations", "",
     {"s4_spread", "1", scintillations, LinkRuns::every, read_scintillation<&ScintillationEffects::s4_spread>}},
    {"sigma-phi spread", "standard deviation of sigma-phi over the screen's realisations (rad)", "",
     {"sigma_phi_spread_rad", "rad", scintillations, LinkRuns::every,
      read_scintillation<&ScintillationEffects::sigma_phi_spread_rad>}},
    {"station latitude", "geodetic latitude of the station (degrees)", "",
     {"station_latitude_deg", "degree", sighting, LinkRuns::every,
      read_sighting<&LinkSighting::station_latitude_deg>}},
    {"station longitude", "east longitude of the station (degrees)", "",
     {"station_longitude_deg", "degree", sighting, LinkRuns::every,
      read_sighting<&LinkSighting::station_longitude_deg>}},
    {"station altitude", "altitude of the station above the ellipsoid (km)", "",
     {"station_altitude_km", "km", sighting, LinkRuns::every, read_sighting<&LinkSighting::station_altitude_km>}},
    {"second-order delay", "group delay of the field term of the refractive index, along the ray (m)", "",
     {"second_order_delay_m", "m", higher_order, LinkRuns::every,
      read_higher_order<&HigherOrderEffects::second_order_delay_m>}},
    {"third-order delay", "group delay of the 1/f^4 terms of the refractive index, along the ray (m)", "",
     {"third_order_delay_m", "m", higher_order, LinkRuns::every,
      read_higher_order<&HigherOrderEffects::third_order_delay_m>}},
    {"bending excess", "length of the ray minus the straight distance to its end (m)", "",
     {"bending_excess_m", "m", higher_order, LinkRuns::every,
      read_higher_order<&HigherOrderEffects::bending_excess_m>}},
    {"bending delay change", "first-order group delay along the ray minus along the straight line (m)", "",
     {"bending_delay_change_m", "m", higher_order, LinkRuns::every,
      read_higher_order<&HigherOrderEffects::bending_delay_change_m>}},
    {"pierce point latitude", "geodetic latitude where the straight line crosses the shell (degrees)", "",
     {"pierce_latitude_deg", "degree", pierce_point, LinkRuns::every,
      read_pierce_point<&PiercePoint::latitude_deg>}},
    {"pierce point longitude", "east longitude where the straight line crosses the shell (degrees)", "",
     {"pierce_longitude_deg", "degree", pierce_point, LinkRuns::every,
      read_pierce_point<&PiercePoint::longitude_deg>}},
    {"shell height", "height of the thin shell of the pierce point (km)", "",
     {"shell_height_km", "km", pierce_point, LinkRuns::every, read_pierce_point<&PiercePoint::shell_height_km>}},
    {"pierce point vertical TEC", "vertical TEC of the model at the pierce point (TECU)", "",
     {"pierce_vertical_tec_tecu", "TECU (1e16 m⁻²)", pierce_point, LinkRuns::every,
      read_pierce_point<&PiercePoint::vertical_tec_units>}},
    {"mapping factor", "slant over vertical of the shell: 1 / cos of the zenith angle at the pierce point", "",
     {"mapping_factor", "1", pierce_point, LinkRuns::every, read_pierce_point<&PiercePoint::mapping_factor>}},
    {"geometry-free TEC", "TEC from the group delays of a pair of carriers of the link (TECU)", "summary: carrier pairs",
     {"geometry_free_tec_tecu", "TECU (1e16 m⁻²)", carrier_pair, LinkRuns::every, nullptr, nullptr,
      [](const CarrierCombination& c) { return static_cast<float>(c.geometry_free_tec_units); }}},
    {"ionosphere-free residual", "range error that the ionosphere-free combination of a pair of carriers keeps (m)",
     "summary: carrier pairs",
     {"ionosphere_free_residual_m", "m", carrier_pair, LinkRuns::every, nullptr, nullptr,
      [](const CarrierCombination& c) { return static_cast<float>(c.ionosphere_free_residual_m); }}},
};

}  // namespace

// The span covers the static table, so it and pointers to its entries stay valid as long as the
// program runs.
std::span<const ResultQuantity> result_quantities() { return quantities; }

// Walks the table once, in order. One entry gives no column, one column, or one column per carrier
// pair, so the layout can be longer or shorter than the table.
std::vector<LinkTableColumn> link_table_layout(const LinkTableKind& kind) {
    std::vector<LinkTableColumn> layout;
    for (const ResultQuantity& quantity : quantities) {
        const LinkColumn& column = quantity.link;
        // This test comes first so that a carrier_pair entry is not expanded for a table without
        // several carriers, whatever kind.carrier_pairs holds.
        if (!has_link_column(column, kind)) continue;
        if (column.record != LinkRecord::carrier_pair) {
            // Stores the address of the table's own column, not of a copy; the pair stays empty
            // because the column belongs to the whole row.
            layout.push_back({&column, std::string(column.name), {}});
            continue;
        }
        // With the pairs L1_L2 and L1_L5, the entry geometry_free_tec_tecu gives
        // geometry_free_tec_tecu_L1_L2 and geometry_free_tec_tecu_L1_L5, and only then does the
        // next entry give its own two. Columns are thus grouped by quantity, not by pair. An empty
        // list of pairs gives no column.
        for (const std::string& pair : kind.carrier_pairs)
            layout.push_back({&column, std::string(column.name) + "_" + pair, pair});
    }
    return layout;
}

// Meant for columns that hold a number: a text column such as station has a null number reading,
// which would be called here. Check the column's text reading first, as link_table_text does.
std::optional<float> link_table_number(const LinkTableColumn& column, const LinkRow& row) {
    if (column.column->record != LinkRecord::carrier_pair) return column.column->number(row);
    // Pairs are matched by name, not by position, because a row may hold fewer pairs than the
    // layout has columns. The pair text must be the same string that link_table_layout took from
    // kind.carrier_pairs.
    for (const CarrierPairResult& pair : row.carrier_pairs)
        if (pair.pair == column.pair) return column.column->pair_number(pair.combination);
    // No value is kept apart from a value of 0: a residual of 0 m is a result, while a missing
    // pair has none.
    return std::nullopt;
}

// Gives one field for every column of the layout, an empty one included, so that the fields of a
// row stay under their titles.
std::string link_table_text(const LinkTableColumn& column, const LinkRow& row) {
    // Text columns must leave here, before link_table_number would call their null number reading.
    if (column.column->text) return column.column->text(row);
    const std::optional<float> number = link_table_number(column, row);
    // For a row that has only L1_L2, the column of L1_L5 gets an empty string and not "0".
    return number ? shortest_text(*number) : std::string();
}

// Takes a bare column without its pair, so it cannot serve a carrier_pair column, whose text and
// number readings are both null; those go through link_table_text.
std::string link_column_text(const LinkColumn& column, const LinkRow& row) {
    return column.text ? column.text(row) : shortest_text(column.number(row));
}

// Each test can only rule a column out, so their order does not change the answer. The
// higher_order and pierce_point records are not tested: their columns stay in the table and read 0
// where a row lacks the record.
bool has_link_column(const LinkColumn& column, const LinkTableKind& kind) {
    // An entry without a links part has a default LinkColumn, whose name is empty.
    if (column.name.empty()) return false;
    if (column.record == LinkRecord::scintillations && !kind.scintillations) return false;
    // Covers both the column that names a row's carrier and the columns that combine two carriers;
    // the frequency_hz column belongs to the record row and so stays in runs of one carrier.
    if ((column.record == LinkRecord::carrier || column.record == LinkRecord::carrier_pair) && !kind.carriers)
        return false;
    // The prn and link columns exclude each other: a constellation table has prn and no link,
    // another table has link and no prn. The switch names each value of LinkRuns and has no
    // default, so a new value needs a case here or its columns appear in every table.
    switch (column.runs) {
        case LinkRuns::constellation: return kind.constellation;
        case LinkRuns::other: return !kind.constellation;
        case LinkRuns::every: break;
    }
    // Reached by the columns of LinkRuns::every that passed the tests above.
    return true;
}

}  // namespace tavo
