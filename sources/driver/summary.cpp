#include "driver/summary.h"

#include <array>
#include <limits>

#include "platform/layout.h"

namespace tavo {

namespace {

const Layout mean_title{R"~(/,/,35X,"mean errors averaging along the tracks during the simulation duration",/,/)~"};
const Layout mean_header_constellation{
    R"~(3X,"PRN n)~" "\xB0" R"~(",7X,"TEC",5X,"Range error",6X,"Faraday rotation",6X,"pseudo range",6X,"Doppler",6X,)~"
    R"~("Distance error",6X,"Angular error",/,27X,"(m.)",14X,"(deg)",16X,"(m.)",12X,"(Hz)",13X,"(m.)",15X,"(mr.)",/)~"};
const Layout mean_header_trajectory{
    R"~(16X,"TEC",5X,"Range error",6X,"Faraday rotation",6X,"pseudo range",6X,"Doppler",6X,"Distance error",6X,)~"
    R"~("Angular error",/,27X,"(m.)",14X,"(deg)",16X,"(m.)",12X,"(Hz)",13X,"(m.)",15X,"(mr.)",/)~"};
const Layout mean_line_constellation{R"~(2X,I4,8X,F6.2,5X,F7.2,11X,F7.2,13X,F11.1,6X,F7.2,9X,F7.2,12X,F7.2)~"};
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

constexpr int track_header_lines = 14;
constexpr int synthesis_header_lines = 15;

// Sums of the averaged quantities and the number of records summed.
template <std::size_t N>
struct Sums {
    std::array<float, N> values{};
    int count = 0;

    std::array<float, N> means() const {
        std::array<float, N> result{};
        for (std::size_t k = 0; k < N; ++k) result[k] = values[k] / static_cast<float>(count);
        return result;
    }
};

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

// Reads records of `layout` after `skip` lines until the end of the file (at
// most `limit`), adding the chosen fields; `first_field` is 1 when the record
// starts with a PRN. Overflowed fields take the value written into them.
template <std::size_t N, typename Written, typename Values>
void add_records(const std::string& path, int skip, const Layout& layout, std::size_t first_field,
                 const std::array<std::size_t, N>& fields, const std::vector<Written>& written, Values written_values,
                 std::size_t limit, Sums<N>& sums) {
    TextInput file = TextInput::open(path);
    for (int k = 0; k < skip && file.next_line(); ++k) {
    }
    for (std::size_t record = 0; record < limit && !file.at_end(); ++record) {
        const std::vector<ReadField> values = layout.read(file, 0, UnreadableField::marked);
        for (std::size_t k = 0; k < N; ++k) {
            const ReadField& field = values[first_field + fields[k]];
            const bool stand_in = !field.is_number && record < written.size();
            sums.values[k] += stand_in ? written_values(written[record])[k] : static_cast<float>(field.number);
        }
        ++sums.count;
    }
}

template <std::size_t N>
std::vector<FieldValue> line_values(int prn, bool with_prn, const std::array<float, N>& means) {
    std::vector<FieldValue> values;
    if (with_prn) values.emplace_back(prn);
    for (float mean : means) values.emplace_back(mean);
    return values;
}

}  // namespace

void write_results_summary(const SummaryRun& run, TrackFiles& tracks, const SynthesisReadBack& mean_effects,
                           const SynthesisReadBack& scintillations, TextOutput& summary) {
    tracks.flush_all();
    const std::size_t no_limit = std::numeric_limits<std::size_t>::max();
    summary.write(mean_title, {});
    if (run.constellation_run) {
        summary.write(mean_header_constellation, {});
        for (const int prn : run.prns) {
            Sums<6> sums;
            for (TrackPair* pair : tracks.files_of_prn(prn))
                add_records(pair->mean_effects.name(), track_header_lines, mean_effects_record_layout(true), 1, mean_fields,
                            pair->written.mean_effects, written_mean, no_limit, sums);
            if (sums.count == 0) continue;
            const auto m = sums.means();
            summary.write(mean_line_constellation, {prn, m[0], m[4], m[1], m[2], m[3], m[4], m[5]});
        }
    } else if (run.trajectory_run) {
        summary.write(mean_header_trajectory, {});
        Sums<6> sums;
        add_records(mean_effects.path, synthesis_header_lines, mean_effects_record_layout(false), 0, mean_fields,
                    mean_effects.written->mean_effects, written_mean, static_cast<std::size_t>(run.link_count), sums);
        if (sums.count > 0) {
            const auto m = sums.means();
            summary.write(mean_line_trajectory, {m[0], m[4], m[1], m[2], m[3], m[4], m[5]});
        }
    }

    summary.write(scintillation_title, {});
    if (run.constellation_run) {
        summary.write(scintillation_header_constellation, {});
        for (const int prn : run.prns) {
            Sums<7> sums;
            for (TrackPair* pair : tracks.files_of_prn(prn))
                if (pair->scintillations)
                    add_records(pair->scintillations->name(), track_header_lines, scintillation_record_layout(true), 1, scintillation_fields,
                                pair->written.scintillations, written_scintillation, no_limit, sums);
            if (sums.count == 0) continue;
            const std::vector<FieldValue> values = line_values(prn, true, sums.means());
            summary.write(scintillation_line_constellation, values);
        }
    } else if (run.trajectory_run) {
        summary.write(scintillation_header_trajectory, {});
        Sums<7> sums;
        if (!scintillations.written->scintillations.empty())
            add_records(scintillations.path, synthesis_header_lines, scintillation_record_layout(false), 0, scintillation_fields,
                        scintillations.written->scintillations, written_scintillation,
                        static_cast<std::size_t>(run.link_count), sums);
        if (sums.count > 0) summary.write(scintillation_line_trajectory, line_values(0, false, sums.means()));
    }
}

}  // namespace tavo
