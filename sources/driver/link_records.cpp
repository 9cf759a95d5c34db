/*
 * Formats the results of a link as console blocks and as one-record table entries, and keeps the
 * track files that follow a satellite through the run. A record is built in two steps: the
 * sighting and the effects are laid out as lines, then the lines are written and handed back to
 * the caller. One flag, true for a constellation, picks the layout with a PRN column and also
 * decides whether the PRN is put among the values, so the two must come from the same flag. Track
 * files are opened on first request, with their title and column header, and are then found again
 * by station, PRN and carrier.
 */
#include "driver/link_records.h"

#include <cctype>

#include "platform/free_format.h"
#include "platform/layout.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

// Column headings are plain text, spaced by hand to stand over the fields of the matching record
// layout below. Moving or widening a field there means shifting the heading here. The ~ delimiter
// is needed because units such as "(deg)" hold a parenthesis followed by a quote, which would
// close a plain raw string.
const Layout mean_effects_header_without_prn{
    R"~(4X,"UT",7X,"LT",5X,"azimuth",4X,"elevation",4X,"sat._lat",8X,"sat._long",10X,"TEC",8X,"Power Received",)~"
    R"~(5X,"Faraday rotation",5X,"Pseudo range",5X,"Doppler shift",3X,"Iono Range delay",3X,"Angular deviation",/,)~"
    R"~(21X,"(deg)",7X,"(deg)",7X,"(deg)",12X,"(deg)",27X,"(dB)",16X,"(deg)",16X,"(m.)",13X,"(Hz)",13X,"(m.)",16X,"(mr.)",/)~"};
const Layout mean_effects_header_with_prn{
    R"~(2X,"PRN",2X,"UT",7X,"LT",5X,"azimuth",4X,"elevation",4X,"sat._lat",8X,"sat._long",11X,"TEC",8X,)~"
    R"~("Power Received",5X,"Faraday rotation",5X,"Pseudo range",5X,"Doppler shift",3X,"Iono Range delay",3X,)~"
    R"~("Angular deviation",5X,/,24X,"(deg)",8X,"(deg)",6X,"(deg)",12X,"(deg)",29X,"(dB)",14X,"(deg)",16X,"(m.)",)~"
    R"~(13X,"(Hz)",13X,"(m.)",16X,"(mr.)",/)~"};
const Layout scintillation_header_without_prn{
    R"~(10X,"UT",8X,"LT",9X,"azimuth",4X,"elevation",6X,"sat.lat",6X,"sat.long",6X,"S4",5X,"sigma_phi",1X,)~"
    R"~("Angular deviation",2X,"Coh. length",7X,"PLL",9X,"DLL",6X,"C / N",5X,"Proba of LoL",/,32X,"(deg)",9X,)~"
    R"~("(deg)",7X,"(deg)",8X,"(deg)",17X,"(rad)",9X,"(mr)",13X,"(km)",9X,"(deg)",7X,"( m.)",/)~"};
const Layout scintillation_header_with_prn{
    R"~(2X,"PRN",5X,"UT",8X,"LT",9X,"azimuth",5X,"elevation",5X,"sat.lat",6X,"sat.long",6X,"S4",5X,"sigma_phi",)~"
    R"~(1X,"Angular deviation",2X,"Coh. length",7X,"PLL",9X,"DLL",6X,"C / N",5X,"Proba of LoL",/,32X,"(deg)",9X,)~"
    R"~("(deg)",7X,"(deg)",8X,"(deg)",17X,"(rad)",9X,"(mr)",13X,"(km)",9X,"(deg)",7X,"( m.)",/)~"};

const Layout console_tec{R"~(/,5X,"T.E.C. = ",F7.3," tec units")~"};
const Layout console_mean_effects{
    R"~(5X,"mean effects   :",/,25X,"distance     = ",F13.6," m.",/,25X,"phase        = ",F13.6," r.",/,)~"
    R"~(25X,"angular      = ",F13.6," mr.",/,25X,"Faraday rot. =",F14.6," degrees")~"};
const Layout console_scintillation_start{R"~(/,5X," starting scintillations calculation",/)~"};
const Layout console_scintillation_ratio{R"~(/,5X,"scintillation ratio = ",F5.3)~"};
// Labels ending in "= " go with F12.6 and those ending in "=" with F13.6, which keeps the numbers
// aligned. The "%f" is literal text of the label, not a conversion.
const Layout console_scintillation_effects{
    R"~(5X,"scintillations effects (R.M.S.) :",/,/,25X,"distance        =",F13.6," m.",/,)~"
    R"~(25X,"phase           = ",F12.6," r.",/,25X,"angular         =",F13.6," mr.",/,)~"
    R"~(25X,"coh. length     =",F13.6," km.",/,25X,"coh. time       = ",F12.6," s.",/,)~"
    R"~(25X,"coh. band. (%f) = ",F12.6,/,25X,"arrival angle   =",F13.6," mr.",/)~"};

// Takes 14 values: the PRN, six for the sighting and seven effects. The group 5(F7.2,10X) runs
// across both, covering latitude, longitude, TEC, received power and Faraday rotation.
const Layout mean_effects_record_with_prn{
    R"~(I4,2X,F6.2,1X,F6.2,3X,2(F7.2,5X),5(F7.2,10X),3X,F11.1,7X,F7.2,10X,F7.2,12X,F7.2)~"};
// Takes 13 values, the same list without the PRN; the Doppler shift is in exponent form here.
const Layout mean_effects_record_without_prn{
    R"~(1X,F6.2,4X,F6.2,3X,F7.2,4X,F7.2,5X,F7.2,10X,F7.2,10X,F7.2,9X,F7.2,12X,F7.2,11X,F11.1,8X,E9.2,8X,F7.2,)~"
    R"~(13X,F7.2)~"};
// Takes 15 values: the PRN, six for the sighting and eight effects. The group 4(F8.3,5X) covers
// azimuth, elevation, latitude and longitude.
const Layout scintillation_record_with_prn{
    R"~(I4,4X,F6.3,3X,F7.3,6X,4(F8.3,5X),1X,2(F5.2,5X),3X,F7.2,8X,F6.2,7X,F8.2,4X,F8.2,5X,F5.2,8X,F6.3)~"};
const Layout scintillation_record_without_prn{
    R"~(8X,4X,F6.3,3X,F7.3,6X,4(F8.3,5X),1X,2(F5.2,5X),3X,F7.2,8X,F6.2,7X,F8.2,4X,F8.2,5X,F5.2,8X,F6.3)~"};

// The degree sign is a single Latin-1 byte. It stands in an ordinary literal between two raw ones
// because a raw string would keep the escape as four characters.
const Layout mean_track_title{
    R"~(/,/,/,50X,"satellite track for PRN n)~" "\xB0" R"~(",I4,/,/,45X," mean effects along the trajectory",/,/,)~"
    R"~(50X," operating frequency = ",F8.3," MHz",/,/,/)~"};
const Layout scintillation_track_title{
    R"~(/,/,/,50X,"satellite track for PRN n)~" "\xB0" R"~(",I4,/,/,45X," scintillation effects along the trajectory",)~"
    R"~(/,/,50X," operating frequency = ",F8.3," MHz",/,/,/)~"};

// The track of a satellite of orbit files: its name instead of the PRN.
const Layout named_mean_track_title{
    R"~(/,/,/,50X,"satellite track for ",A,/,/,45X," mean effects along the trajectory",/,/,)~"
    R"~(50X," operating frequency = ",F8.3," MHz",/,/,/)~"};
const Layout named_scintillation_track_title{
    R"~(/,/,/,50X,"satellite track for ",A,/,/,45X," scintillation effects along the trajectory",)~"
    R"~(/,/,50X," operating frequency = ",F8.3," MHz",/,/,/)~"};

// Makes a satellite name usable inside a file name: "SAT 12/B" becomes "SAT_12_B". The cast to
// unsigned char matters, since isalnum is undefined for the negative values that a char beyond
// ASCII can have.
std::string file_name_part(std::string_view name) {
    std::string part(name);
    for (char& c : part)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return part;
}

}  // namespace

const Layout& mean_effects_record_layout(bool constellation) { return constellation ? mean_effects_record_with_prn : mean_effects_record_without_prn; }
const Layout& scintillation_record_layout(bool constellation) { return constellation ? scintillation_record_with_prn : scintillation_record_without_prn; }

// Ten characters are enough for 2147483647, the largest 32-bit int.
std::string integer_to_text(int value) { return fixed_text(std::to_string(value), 10); }

void write_mean_effects_header(bool constellation, TextOutput& out) {
    out.write(constellation ? mean_effects_header_with_prn : mean_effects_header_without_prn, {});
}

void write_scintillation_header(bool constellation, TextOutput& out) {
    out.write(constellation ? scintillation_header_with_prn : scintillation_header_without_prn, {});
}

void write_mean_effects_start(TextOutput& console) { console.write_line("     starting mean effects calculation"); }

void write_mean_effects_console(const MeanEffects& effects, TextOutput& console) {
    console.write(console_tec, {effects.tec_units});
    // The order follows the labels of the console block, which differs from the column order of
    // the records.
    console.write(console_mean_effects, {effects.range_delay_m, effects.phase_rad, effects.angular_deviation_mrad,
                                         effects.faraday_rotation_deg});
}

void write_scintillation_console(const ScintillationEffects& effects, TextOutput& console) {
    console.write(console_scintillation_start, {});
    // Without an active layer there are no effects to show, so the console gets the starting line
    // alone.
    if (!effects.layer_active) return;
    console.write(console_scintillation_ratio, {effects.s4});
    console.write(console_scintillation_effects,
                  {effects.range_fluctuation_m, effects.sigma_phi_rad, effects.angular_spread_mrad,
                   effects.coherence_length_m / 1000.0f, effects.coherence_time_s, effects.coherence_bandwidth,
                   effects.arrival_angle_mrad});
}

namespace {

// A link record: the PRN (constellation records only), where and when the
// link was seen, then its effects.
std::vector<std::string> link_record_lines(const Layout& layout, bool constellation, const LinkSighting& sighting,
                                           std::initializer_list<FieldValue> effects) {
    // Values are collected in the order of the layout's fields. The PRN comes first and is left
    // out when the layout has no field for it; adding it regardless would shift each later value
    // by one column.
    std::vector<FieldValue> values;
    if (constellation) values.emplace_back(sighting.prn);
    for (const float value : {sighting.ut_hours, sighting.local_time_hours, sighting.azimuth_deg,
                              sighting.elevation_deg, sighting.latitude_deg, sighting.longitude_deg})
        values.emplace_back(value);
    values.insert(values.end(), effects.begin(), effects.end());
    return layout.format(values);
}

// Lets a caller reuse the exact lines that went to the file without formatting them a second time.
std::vector<std::string> written(std::vector<std::string> lines, TextOutput& out) {
    out.write_lines(lines);
    return lines;
}

}  // namespace

std::vector<std::string> mean_effects_record_lines(bool constellation, const LinkSighting& sighting,
                                                   const MeanEffects& effects) {
    // The effects are listed in column order, from TEC to angular deviation; swapping two would
    // still format but put numbers under the wrong headings.
    return link_record_lines(mean_effects_record_layout(constellation), constellation, sighting,
                      {effects.tec_units, effects.received_power_db, effects.faraday_rotation_deg,
                       effects.pseudo_range_m, effects.doppler_hz, effects.range_delay_m,
                       effects.angular_deviation_mrad});
}

std::vector<std::string> scintillation_record_lines(bool constellation, const LinkSighting& sighting,
                                                    const ScintillationEffects& effects) {
    // The coherence length is held in metres and its column is in kilometres, so 2500 m is written
    // as 2.50.
    return link_record_lines(scintillation_record_layout(constellation), constellation, sighting,
                      {effects.s4, effects.sigma_phi_rad, effects.angular_spread_mrad,
                       effects.coherence_length_m / 1000.0f, effects.pll_jitter_deg, effects.dll_jitter_m,
                       effects.carrier_to_noise_db, effects.loss_of_lock_probability});
}

std::vector<std::string> write_mean_effects_record(bool constellation, const LinkSighting& sighting,
                                                   const MeanEffects& effects, TextOutput& out) {
    return written(mean_effects_record_lines(constellation, sighting, effects), out);
}

std::vector<std::string> write_scintillation_record(bool constellation, const LinkSighting& sighting,
                                                    const ScintillationEffects& effects, TextOutput& out) {
    return written(scintillation_record_lines(constellation, sighting, effects), out);
}

// Nothing is inserted between folder and station name, so the project folder must end with a
// separator. The carrier is cut to whole megahertz, not rounded: 1575.42 MHz gives 1575.
std::string track_file_name(const TrackNaming& naming, int prn, float frequency_hz, std::string_view suffix) {
    std::string name = fixed_text(naming.project_folder, 256);
    for (const std::string& part :
         {std::string(trimmed(naming.station_name)), std::string("_"), integer_to_text(naming.day_of_month),
          std::string("_"), integer_to_text(naming.month), std::string("_"), integer_to_text(naming.year),
          std::string("_prn_"), integer_to_text(prn), std::string("_freq_"),
          integer_to_text(static_cast<int>(frequency_hz / 1e6f)), std::string(suffix)})
        ADDTXT(part, name);
    // The name is built up in a text of fixed width, so it is trimmed before it can serve as a
    // path.
    return std::string(trimmed(name));
}

// Same pattern with "_sat_" and the cleaned name in place of "_prn_" and the number. On 5 March
// 2014, satellite "SAT 12" at 1575.42 MHz gives "5_3_2014_sat_SAT_12_freq_1575" after the station
// name and its underscore.
std::string named_track_file_name(const TrackNaming& naming, std::string_view satellite, float frequency_hz,
                                  std::string_view suffix) {
    return std::string(trimmed(naming.project_folder)) + std::string(trimmed(naming.station_name)) + "_" +
           std::to_string(naming.day_of_month) + "_" + std::to_string(naming.month) + "_" +
           std::to_string(naming.year) + "_sat_" + file_name_part(satellite) + "_freq_" +
           std::to_string(static_cast<int>(frequency_hz / 1e6f)) + std::string(suffix);
}

// A non-empty satellite name selects the naming and title by name, an empty one those by PRN. Both
// kinds get the column header with the PRN, so records written to either file need the
// constellation layout.
TrackPair& TrackFiles::files_for(int station, int prn, float frequency_hz, bool scintillations,
                                 const TrackNaming& naming, std::string_view satellite) {
    // The satellite name is not part of the key, so satellites known by name need distinct prn
    // values within a station and carrier. The frequency is compared exactly, so pass the same
    // float at each step of a pass.
    const auto key = std::make_tuple(station, prn, frequency_hz);
    // Returning the open pair keeps the title and header from being written again at each step.
    // The scintillations flag counts only when the pair is first opened; later calls get the pair
    // as it was made then.
    if (auto found = files_.find(key); found != files_.end()) return found->second;
    if (!satellite.empty()) {
        const std::string name(satellite);
        TrackPair pair{TextOutput::create(named_track_file_name(naming, name, frequency_hz, "_mean_effects.txt")),
                       std::nullopt};
        pair.mean_effects.write(named_mean_track_title, {name, frequency_hz / 1e6f});
        write_mean_effects_header(true, pair.mean_effects);
        if (scintillations) {
            pair.scintillations =
                TextOutput::create(named_track_file_name(naming, name, frequency_hz, "_scintillations.txt"));
            pair.scintillations->write(named_scintillation_track_title, {name, frequency_hz / 1e6f});
            write_scintillation_header(true, *pair.scintillations);
        }
        // The pair is stored only once its files have their titles and headers, so an exception on
        // the way leaves no half-made entry to be found later.
        return files_.emplace(key, std::move(pair)).first->second;
    }
    TrackPair pair{TextOutput::create(track_file_name(naming, prn, frequency_hz, "_mean_effects.txt")), std::nullopt};
    pair.mean_effects.write(mean_track_title, {prn, frequency_hz / 1e6f});
    write_mean_effects_header(true, pair.mean_effects);
    if (scintillations) {
        pair.scintillations = TextOutput::create(track_file_name(naming, prn, frequency_hz, "_scintillations.txt"));
        pair.scintillations->write(scintillation_track_title, {prn, frequency_hz / 1e6f});
        write_scintillation_header(true, *pair.scintillations);
    }
    return files_.emplace(key, std::move(pair)).first->second;
}

// Pairs stay open in files_ after the flush, so this can be called during a run as well as at its
// end.
void TrackFiles::flush_all() {
    for (auto& [key, pair] : files_) {
        pair.mean_effects.flush();
        // The second file is absent when the pair was opened without scintillations.
        if (pair.scintillations) pair.scintillations->flush();
    }
}

}  // namespace tavo
