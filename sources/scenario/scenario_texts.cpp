/*
 * Turns short pieces of scenario text into values, checks them, and writes the echo records. The
 * functions keep no state of their own and share only the constant tables and layouts below, so
 * they can be called in any order. A raw line is first cut to its keyword, which is then compared
 * with literals; a line of satellite names is split into words, the words are checked for one kind
 * of orbit file, and they can be joined into a line again. The checks whose names end in fault
 * return the text of the first problem they meet, and an empty optional means the input passed.
 */
#include "scenario/scenario_texts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "platform/layout.h"
#include "utilities/calendar.h"
#include "platform/text_file.h"

namespace tavo {

namespace {

// The position in this table is the weekday index used both by weekday_at_start and by
// weekday_name, so the order is part of the meaning. The names must stay in lower case and none
// may begin another, as the search stops at the first match.
constexpr std::array<std::string_view, 7> weekday_names{"sunday",   "monday", "tuesday", "wednesday",
                                                        "thursday", "friday", "saturday"};

// The carriers of the current interface documents (GPS, Galileo, BeiDou,
// Glonass L3). E2 is an old name of the band BeiDou calls B1I.
constexpr std::array<NamedBand, 15> bands{{{"L1", 1.57542e9f},
                                           {"L2", 1.2276e9f},
                                           {"L5", 1.17645e9f},
                                           {"L3", 1.202025e9f},
                                           {"E1", 1.57542e9f},
                                           {"E5a", 1.17645e9f},
                                           {"E5b", 1.20714e9f},
                                           {"E5", 1.191795e9f},
                                           {"E6", 1.27875e9f},
                                           {"B1I", 1.561098e9f},
                                           {"B1C", 1.57542e9f},
                                           {"B2a", 1.17645e9f},
                                           {"B2b", 1.20714e9f},
                                           {"B3I", 1.26852e9f},
                                           {"E2", 1.561098e9f}}};

const Layout echo_station_name{R"~("ground station name : ",30X,A50)~"};
const Layout echo_mask{R"~("The mask elevation angle is ",F6.2," degrees")~"};
// Nine numeric fields, filled by position from the list in write_station_records: a field added,
// dropped or moved here needs the same change there.
const Layout echo_receiver{
    R"~(/,"Receiver Characteristics",/,/,5X,"bandwidth_PLL = ",F6.3,"Hz",/,5X,"bandwidth_DLL = ",F6.3," Hz",/,)~"
    R"~(5X,"integration time = ",F7.3," s.",/,5X,"PLL order = ",F2.0,/,5X,"phase oscillator noise = ",F7.3,"rad.",/,)~"
    R"~(5X,"loop natural frequency = ",F7.3," Hz",/,5X,"correlator spacing = ",F7.3,/,5X,"chip length = ",F9.4," m.",/,)~"
    R"~(5X,"insertion loss = ",F7.3," dB")~"};
const Layout echo_universal_time{
    R"~(/,"time of analysis : start = ",F7.3," hours  UT  end = ",F7.3," hours UT  time step = ",F7.3," mn.")~"};
const Layout echo_local_time{
    R"~(/,"time of analysis : start = ",F7.3," hours  LT  end = ",F7.3," hours LT  time step = ",F7.3," mn.")~"};
const Layout echo_gps_time{
    R"~(/,"time of analysis : start = ",F7.3," hours  gps time ;  end = ",F7.3," hours gps time ; time step = ",F7.3," mn.")~"};

}  // namespace

std::string keyword_of(std::string_view line) {
    constexpr std::size_t keyword_line_width = 80;
    constexpr std::size_t keyword_width = 30;
    // The smallest of the three widths wins, so a line shorter than 30 characters is taken whole.
    // The result is a copy and stays valid after the line is gone.
    return std::string(line.substr(0, std::min({line.size(), keyword_line_width, keyword_width})));
}

namespace {
// What the line's trimming takes for a blank: spaces, tabs and other control characters.
bool is_blank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

bool keyword_matches(std::string_view keyword, std::string_view literal) {
    // The size comparison must come before the index: when the keyword is exactly the literal,
    // there is no character after it to look at. "#gps" followed by a tab matches "#gps", while
    // "#gpsx" does not.
    return keyword.starts_with(literal) && (keyword.size() == literal.size() || is_blank(keyword[literal.size()]));
}

bool keyword_resembles(std::string_view keyword, std::string_view literal) {
    return keyword.starts_with(literal) && !keyword_matches(keyword, literal);
}

std::string_view keyword_word(std::string_view keyword) {
    const auto blank = std::find_if(keyword.begin(), keyword.end(), is_blank);
    // Without a blank the search ends at end() and the whole keyword is returned; a leading blank
    // gives an empty word. The view points into the caller's text and must not outlive it.
    return keyword.substr(0, static_cast<std::size_t>(blank - keyword.begin()));
}

float degrees_minutes_seconds(int degrees, int minutes, int seconds) {
    // The parts are simply added, so a negative angle needs the minus on every part: -33 -51 0
    // gives -33.85, but -33 51 0 gives -32.15.
    return static_cast<float>(degrees) + static_cast<float>(minutes) / 60.0f + static_cast<float>(seconds) / 3600.0f;
}

std::optional<Weekday> weekday_at_start(std::string_view text) {
    const auto same_letters = [](char a, char b) {
        // The casts matter because tolower is undefined for negative values, which a plain char
        // above 127 can be.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    for (std::size_t index = 0; index < weekday_names.size(); ++index) {
        const std::string_view name = weekday_names[index];
        // The length test guards std::equal, which reads name.size() characters of the text
        // without checking. Only the start is compared, so "Mondays" gives index 1 and length 6,
        // and the caller decides about the rest.
        if (text.size() >= name.size() && std::equal(name.begin(), name.end(), text.begin(), same_letters))
            return Weekday{static_cast<int>(index), name.size()};
    }
    return std::nullopt;
}

std::optional<std::string> dated_values_fault(const std::array<int, 6>& values) {
    // The line gives day, month, year, while the date is built in the reverse order.
    const CalendarDate date{values[2], values[1], values[0]};
    if (!is_calendar_date(date))
        return "a date that exists (day month year), found " + std::to_string(values[0]) + " " +
               std::to_string(values[1]) + " " + std::to_string(values[2]);
    const int hours = values[3], minutes = values[4], seconds = values[5];
    // Hours have no upper limit of their own; the sum sets it. 24 0 0 makes exactly 24 and passes,
    // 24 0 1 goes over and is refused. The sign tests come first so that a negative part cannot
    // offset a large one.
    if (hours < 0 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 ||
        degrees_minutes_seconds(hours, minutes, seconds) > 24.0f)
        return "a clock time from 0 to 24 h (minutes and seconds 0 to 59), found " + std::to_string(hours) + " " +
               std::to_string(minutes) + " " + std::to_string(seconds);
    return std::nullopt;
}

// An index outside the table, negative ones included since the cast makes them huge, throws
// std::out_of_range.
std::string_view weekday_name(int index) { return weekday_names.at(static_cast<std::size_t>(index)); }

std::optional<NamedBand> named_band(std::string_view band) {
    // For a text that is empty or all blanks the search returns npos, and adding 1 wraps to 0,
    // which leaves an empty name that matches no band.
    band = band.substr(0, band.find_last_not_of(' ') + 1);
    for (const NamedBand& named : bands)
        if (band == named.name) return named;
    return std::nullopt;
}

std::vector<std::string_view> band_names() {
    std::vector<std::string_view> names;
    for (const NamedBand& named : bands) names.push_back(named.name);
    return names;
}

std::string_view band_names_listed() {
    // Written by hand in the order of the bands table, plus "Other", which named_band does not
    // find. A band added to the table has to be added here as well.
    return "L1, L2, L5, L3, E1, E5a, E5b, E5, E6, B1I, B1C, B2a, B2b, B3I, E2 or Other";
}

std::string other_carrier_name(float frequency_hz) {
    char text[32];
    // Three decimals hide the rounding of a float, whose steps are 128 Hz near 1.2 GHz: 1.2345e9
    // is held as 1234499968 and still prints as "1234.500". Carriers that round to the same kHz
    // get the same name.
    std::snprintf(text, sizeof text, "%.3f", frequency_hz / 1e6);
    std::string name = text;
    while (name.back() == '0') name.pop_back();
    // The decimal point stops the removal of zeros, so those of the whole part survive: "1600.000"
    // becomes "1600." and then "1600".
    if (name.back() == '.') name.pop_back();
    return name;
}

std::optional<std::string_view> current_name_of_old_band(std::string_view name) {
    if (name == "E2") return "B1I";
    return std::nullopt;
}

std::optional<std::string> station_name_fault(std::string_view name) {
    name = name.substr(0, name.find_last_not_of(' ') + 1);
    const auto is_control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; };
    std::string shown(name);
    // The message quotes this copy, with control characters replaced so that they cannot disturb
    // the output. The tests below look at the name itself, which is why the code reported for a
    // tab is 9 and not that of the question mark.
    std::replace_if(shown.begin(), shown.end(), is_control, '?');
    shown = "\"" + shown + "\"";
    if (name.find_first_not_of(' ') == std::string_view::npos) return shown + " is empty";
    if (name.find_first_of("/\\") != std::string_view::npos) return shown + " holds a folder separator";
    if (name.find("..") != std::string_view::npos) return shown + " holds \"..\"";
    if (const auto control = std::find_if(name.begin(), name.end(), is_control); control != name.end())
        return shown + " holds a control character (code " +
               std::to_string(static_cast<unsigned char>(*control)) + ")";
    return std::nullopt;
}

void write_station_records(std::string_view station_name, const Receiver& receiver, TextOutput& output) {
    output.write(echo_station_name, {station_name});
    output.write(echo_mask, {receiver.mask_angle});
    output.write(echo_receiver, {receiver.bandwidth_pll_hz, receiver.bandwidth_dll_hz, receiver.integration_time_s,
                                 receiver.loop_order, receiver.oscillator_noise, receiver.loop_natural_frequency_hz,
                                 receiver.correlator_spacing, receiver.chip_length_m, receiver.insertion_loss_db});
}

void write_time_span_records(const TimeReference& reference, const TimeSpan& span, float time_step_hours,
                             TextOutput& output) {
    // The layouts print the step in minutes: 0.25 hours is written as 15.
    const float step_minutes = time_step_hours * 60.0f;
    // The three tests are independent, so several references give several records, in this order,
    // and none gives no record. The start and end are the same numbers each time; only the label
    // differs.
    if (reference.universal_time) output.write(echo_universal_time, {span.start_hours, span.end_hours, step_minutes});
    if (reference.solar_local_time) output.write(echo_local_time, {span.start_hours, span.end_hours, step_minutes});
    if (reference.gps_time) output.write(echo_gps_time, {span.start_hours, span.end_hours, step_minutes});
}

std::optional<std::vector<std::string>> selection_words(std::string_view line) {
    std::vector<std::string> words;
    std::size_t k = 0;
    const auto blank = [&](char c) { return c == ' ' || c == '\t'; };
    while (k < line.size()) {
        if (blank(line[k])) {
            ++k;
        } else if (line[k] == '"') {
            // A quote opens a quoted word only at the start of a word; within an unquoted word it
            // is an ordinary character. The closing quote ends the word even without a blank after
            // it, and "" yields an empty word. So G05 "ISS (ZARYA)" gives two words.
            const std::size_t close = line.find('"', k + 1);
            if (close == std::string_view::npos) return std::nullopt;
            words.emplace_back(line.substr(k + 1, close - k - 1));
            k = close + 1;
        } else {
            const std::size_t start = k;
            while (k < line.size() && !blank(line[k])) ++k;
            words.emplace_back(line.substr(start, k - start));
        }
    }
    // A line that is empty or blank gives an empty list, which differs from the empty optional of
    // an open quote.
    return words;
}

std::string selection_line(std::span<const std::string> words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        // An empty word or one holding a blank needs quotes, or selection_words would lose it or
        // split it.
        const bool quoted = word.empty() || word.find_first_of(" \t\"") != std::string::npos;
        line += quoted ? "\"" + word + "\"" : word;
    }
    return line;
}

bool is_system_letter(std::string_view word) {
    return word.size() == 1 && std::string_view("GECRJ").find(word[0]) != std::string_view::npos;
}

bool is_satellite_name(std::string_view word) {
    // The length test comes first and makes the later indexing valid. "G5" fails on length and
    // "G00" on the last test, while any number from 01 to 99 passes, whatever the system.
    return word.size() == 3 && is_system_letter(word.substr(0, 1)) && std::isdigit(static_cast<unsigned char>(word[1])) &&
           std::isdigit(static_cast<unsigned char>(word[2])) && word.substr(1) != "00";
}

std::string_view orbit_file_noun(OrbitFileKind kind) {
    switch (kind) {
    case OrbitFileKind::navigation: return "navigation file";
    case OrbitFileKind::precise: return "SP3 file";
    case OrbitFileKind::two_line_elements: break;
    }
    return "TLE file";
}

std::optional<std::string> orbit_selection_fault(OrbitFileKind kind, std::span<const std::string> selection) {
    for (std::size_t k = 0; k < selection.size(); ++k) {
        const std::string& word = selection[k];
        if (kind == OrbitFileKind::two_line_elements) {
            if (word.empty()) return "an empty satellite name (\"\")";
        } else if (!is_system_letter(word) && !is_satellite_name(word)) {
            return "\"" + word + "\", which is neither a system letter (G, E, C, R, J) nor a satellite (G05, E11)";
        }
        // Searches only the words before this one, so a repeat is reported at its second place:
        // G05 E11 G05 fails at the third word. Words are compared whole, so G and G05 may stand
        // together.
        if (std::find(selection.begin(), selection.begin() + static_cast<std::ptrdiff_t>(k), word) !=
            selection.begin() + static_cast<std::ptrdiff_t>(k))
            return "\"" + word + "\" twice";
    }
    return std::nullopt;
}

}  // namespace tavo
