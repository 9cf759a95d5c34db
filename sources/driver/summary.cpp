/*
 * Averages the records of a run and lays the averages out as tables. While the run goes on, the
 * add functions read each written record back from its text into a RecordSums; at the end
 * write_results_summary merges a satellite's track files with sums_of_prn and divides the sums by
 * their counts. The field indices, the written values and the columns of the line layouts have to
 * stay in step with one another. Pairs of carriers take a path of their own, from
 * CarrierPairSums::add to write_carrier_pairs_summary, with values added directly and not read
 * from text.
 */
#include "driver/summary.h"

#include <array>
#include <cmath>

#include "platform/layout.h"

namespace tavo {

namespace {

const Layout mean_title{R"~(/,/,35X,"mean errors averaging along the tracks during the simulation duration",/,/)~"};
// The raw literals are interrupted for \xB0 because an escape is not interpreted inside a raw
// literal.
const Layout mean_header_constellation{
    R"~(3X,"PRN n)~" "\xB0" R"~(",7X,"TEC",5X,"Range error",6X,"Faraday rotation",6X,"pseudo range",6X,"Doppler",6X,)~"
    R"~("Distance error",6X,"Angular error",/,27X,"(m.)",14X,"(deg)",16X,"(m.)",12X,"(Hz)",13X,"(m.)",15X,"(mr.)",/)~"};
const Layout mean_header_trajectory{
    R"~(16X,"TEC",5X,"Range error",6X,"Faraday rotation",6X,"pseudo range",6X,"Doppler",6X,"Distance error",6X,)~"
    R"~("Angular error",/,27X,"(m.)",14X,"(deg)",16X,"(m.)",12X,"(Hz)",13X,"(m.)",15X,"(mr.)",/)~"};
const Layout mean_line_constellation{R"~(2X,I4,8X,F6.2,5X,F7.2,11X,F7.2,13X,F11.1,6X,F7.2,9X,F7.2,12X,F7.2)~"};
// A satellite of orbit files by its name, right-aligned in the PRN's columns.
const Layout mean_line_named{R"~(2X,A,8X,F6.2,5X,F7.2,11X,F7.2,13X,F11.1,6X,F7.2,9X,F7.2,12X,F7.2)~"};
const Layout scintillation_line_named{R"~(2X,A,7X,F6.2,5X,F7.2,9X,F7.2,14X,F7.2,8X,F7.2,7X,F7.2,6X,F7.2)~"};
// Pads to the four columns of I4: "G07" becomes " G07". A name of four characters or more is left
// whole, and a longer one shifts the rest of its line to the right.
std::string in_prn_columns(const std::string& label) {
    return label.size() >= 4 ? label : std::string(4 - label.size(), ' ') + label;
}
// Lines up with the constellation line: 14X replaces 2X,I4,8X, and the Doppler in E9.2 takes its
// two extra columns from the blanks behind it, 9 + 7 instead of 7 + 9.
const Layout mean_line_trajectory{R"~(14X,F6.2,5X,F7.2,11X,F7.2,13X,F11.1,6X,E9.2,7X,F7.2,12X,F7.2)~"};

const Layout scintillation_title{
    R"~(/,/,30X,"scintillations errors averaging along the tracks during the simulation duration",/,/)~"};
const Layout scintillation_header_constellation{
    R"~(3X,"PRN n)~" "\xB0" R"~(",7X,"s4",7X,"sigmaphi",6X,"Angular error",12X,"PLL",12X,"DLL",10X,"C / N",5X,)~"
    R"~("Proba of LoL",/,43X,"(mr.)",15X,"(deg)",10X,"( m.)",10X,"dB",/)~"};
const Layout scintillation_header_trajectory{
    R"~(16X,"s4",7X,"sigmaphi",6X,"Angular error",12X,"PLL",12X,"DLL",10X,"C / N",5X,"Proba of LoL",/,)~"
    R"~(43X,"(mr.)",15X,"(deg)",10X,"( m.)",10X,"dB",/)~"};
const Layout scintillation_line_constellation{R"~(2X,I4,7X,F6.2,5X,F7.2,9X,F7.2,14X,F7.2,8X,F7.2,7X,F7.2,6X,F7.2)~"};
const Layout scintillation_line_trajectory{R"~(13X,F6.2,5X,F7.2,9X,F7.2,14X,F7.2,8X,F7.2,7X,F7.2,6X,F7.2)~"};

// The quantities averaged, by their field of the record (without a PRN column).
constexpr std::array<std::size_t, 6> mean_fields{6, 8, 9, 10, 11, 12};  // TEC, Faraday, pseudo range, Doppler, delay, angle
constexpr std::array<std::size_t, 7> scintillation_fields{6, 7, 8, 10, 11, 12, 13};  // S4 .. loss of lock

std::array<float, 6> written_mean(const MeanEffects& e) {
    return {e.tec_units, e.faraday_rotation_deg, e.pseudo_range_m, e.doppler_hz, e.range_delay_m,
            e.angular_deviation_mrad};
}
std::array<float, 7> written_scintillation(const ScintillationEffects& e) {
    return {e.s4, e.sigma_phi_rad, e.angular_spread_mrad, e.pll_jitter_deg, e.dll_jitter_m, e.carrier_to_noise_db,
            e.loss_of_lock_probability};
}

// Reads the record back with its layout and adds the chosen fields; the
// first field is the PRN in a constellation record.
template <std::size_t N>
void add_record(const std::vector<std::string>& record, const Layout& layout, bool constellation,
                const std::array<std::size_t, N>& fields, const std::array<float, N>& written,
                std::array<float, N>& sums, int& count) {
    std::string text;
    for (const std::string& line : record) text += line + "\n";
    TextInput lines = TextInput::from_text("record", text);
    const std::vector<ReadField> values = layout.read(lines, 0, UnreadableField::marked);
    const std::size_t first_field = constellation ? 1 : 0;
    for (std::size_t k = 0; k < N; ++k) {
        const ReadField& field = values[first_field + fields[k]];
        // The sum takes the printed number, rounding included: 1.2345 written with two decimals
        // adds 1.23. The unrounded value is added only where the text holds no number.
        sums[k] += field.is_number ? static_cast<float>(field.number) : written[k];
    }
    ++count;
}

template <std::size_t N>
std::array<float, N> means(const std::array<float, N>& sums, int count) {
    std::array<float, N> result{};
    // A count of 0 would give NaN or infinity here, so the callers test for it first.
    for (std::size_t k = 0; k < N; ++k) result[k] = sums[k] / static_cast<float>(count);
    return result;
}

// The sums of every track file of a PRN.
RecordSums sums_of_prn(const TrackSums& tracks, int prn) {
    RecordSums total;
    // Keys start with the station, so a PRN's entries are scattered over the map and the whole of
    // it is scanned. Adding sums and counts, not means, weights each file by its records: 10
    // records averaging 1 and 30 averaging 2 give 70 / 40 = 1.75.
    for (const auto& [key, sums] : tracks) {
        if (std::get<1>(key) != prn) continue;
        for (std::size_t k = 0; k < total.mean_effects.size(); ++k) total.mean_effects[k] += sums.mean_effects[k];
        for (std::size_t k = 0; k < total.scintillations.size(); ++k) total.scintillations[k] += sums.scintillations[k];
        total.mean_effects_records += sums.mean_effects_records;
        total.scintillation_records += sums.scintillation_records;
    }
    return total;
}

template <std::size_t N>
std::vector<FieldValue> line_values(int prn, bool with_prn, const std::array<float, N>& means) {
    std::vector<FieldValue> values;
    if (with_prn) values.emplace_back(prn);
    for (float mean : means) values.emplace_back(mean);
    return values;
}

}  // namespace

void add_mean_effects_record(const std::vector<std::string>& record, bool constellation, const MeanEffects& written,
                             RecordSums& sums) {
    // The same flag picks the layout and the PRN offset; if the two disagreed, each field would be
    // taken one place off.
    add_record(record, mean_effects_record_layout(constellation), constellation, mean_fields, written_mean(written),
               sums.mean_effects, sums.mean_effects_records);
}

void add_scintillation_record(const std::vector<std::string>& record, bool constellation,
                              const ScintillationEffects& written, RecordSums& sums) {
    add_record(record, scintillation_record_layout(constellation), constellation, scintillation_fields,
               written_scintillation(written), sums.scintillations, sums.scintillation_records);
}

void write_results_summary(const SummaryRun& run, const TrackSums& tracks, const RecordSums& synthesis,
                           TextOutput& summary) {
    summary.write(mean_title, {});
    // Names are used only when there is one for each PRN, since run.labels is read below with the
    // index of run.prns; otherwise the number is printed.
    const bool named = run.labels.size() == run.prns.size() && run.transmitter == TransmitterKind::orbit_files;
    if (has_satellites(run.transmitter)) {
        summary.write(mean_header_constellation, {});
        for (std::size_t k = 0; k < run.prns.size(); ++k) {
            const int prn = run.prns[k];
            const RecordSums sums = sums_of_prn(tracks, prn);
            // Each table tests its own count: a satellite with mean effects but no scintillation
            // records appears in the first table only.
            if (sums.mean_effects_records == 0) continue;
            const auto m = means(sums.mean_effects, sums.mean_effects_records);
            if (named) {
                const std::string label = in_prn_columns(run.labels[k]);
                // m[4], the range delay, is printed twice, under "Range error" and under "Distance
                // error"; the other values keep the order of mean_fields.
                summary.write(mean_line_named, {label, m[0], m[4], m[1], m[2], m[3], m[4], m[5]});
            }
            else
                summary.write(mean_line_constellation, {prn, m[0], m[4], m[1], m[2], m[3], m[4], m[5]});
        }
    } else if (run.transmitter == TransmitterKind::trajectory) {
        summary.write(mean_header_trajectory, {});
        if (synthesis.mean_effects_records > 0) {
            const auto m = means(synthesis.mean_effects, synthesis.mean_effects_records);
            summary.write(mean_line_trajectory, {m[0], m[4], m[1], m[2], m[3], m[4], m[5]});
        }
    }

    summary.write(scintillation_title, {});
    if (has_satellites(run.transmitter)) {
        summary.write(scintillation_header_constellation, {});
        for (std::size_t k = 0; k < run.prns.size(); ++k) {
            const int prn = run.prns[k];
            const RecordSums sums = sums_of_prn(tracks, prn);
            if (sums.scintillation_records == 0) continue;
            std::vector<FieldValue> values = line_values(prn, true, means(sums.scintillations, sums.scintillation_records));
            // The field refers to the text: it lives until the line is written.
            const std::string label = named ? in_prn_columns(run.labels[k]) : std::string();
            // line_values put the PRN first as a number; the name takes its place, as the named
            // layout starts with A and not I4.
            if (named) values.front() = FieldValue(label);
            summary.write(named ? scintillation_line_named : scintillation_line_constellation, values);
        }
    } else if (run.transmitter == TransmitterKind::trajectory) {
        summary.write(scintillation_header_trajectory, {});
        if (synthesis.scintillation_records > 0)
            summary.write(scintillation_line_trajectory,
                          line_values(0, false, means(synthesis.scintillations, synthesis.scintillation_records)));
    }
}

namespace {

const Layout carrier_pairs_title{R"~(/,/,35X,"carrier pairs: means over the links traced at both carriers",/,/)~"};
const Layout carrier_pairs_header{
    R"~(3X,"pair",12X,"geometry-free TEC",5X,"slant TEC",5X,"iono-free residual",5X,"largest residual",5X,)~"
    R"~("links",/,23X,"(TECU)",11X,"(TECU)",13X,"(m.)",18X,"(m.)",/)~"};
const Layout carrier_pairs_line{R"~(2X,A12,7X,F10.3,5X,F10.3,7X,F12.4,9X,F12.4,3X,I8)~"};

}  // namespace

void CarrierPairSums::add(const CarrierCombination& combination, float slant_tec) {
    ++count;
    geometry_free_tec_units += combination.geometry_free_tec_units;
    slant_tec_units += static_cast<double>(slant_tec);
    ionosphere_free_residual_m += combination.ionosphere_free_residual_m;
    // Sizes are compared but the signed value is kept: residuals 0.02, -0.05 and 0.03 leave -0.05.
    // A tie keeps the earlier one.
    if (std::abs(combination.ionosphere_free_residual_m) > std::abs(largest_residual_m))
        largest_residual_m = combination.ionosphere_free_residual_m;
}

void write_carrier_pairs_summary(const CarrierPairTable& pairs, TextOutput& summary) {
    summary.write(carrier_pairs_title, {});
    summary.write(carrier_pairs_header, {});
    for (const auto& [name, sums] : pairs) {
        // A pair without links would divide by 0, so it gets no line; the title and header are
        // written even when no pair has any.
        if (sums.count == 0) continue;
        const double n = sums.count;
        // The means are divided in double and narrowed to float only for printing; the largest
        // residual is not a mean and stays undivided.
        summary.write(carrier_pairs_line,
                      {name, static_cast<float>(sums.geometry_free_tec_units / n),
                       static_cast<float>(sums.slant_tec_units / n), static_cast<float>(sums.ionosphere_free_residual_m / n),
                       static_cast<float>(sums.largest_residual_m), sums.count});
    }
}

}  // namespace tavo
