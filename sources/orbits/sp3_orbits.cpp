/*
 * Reads precise orbit tables into memory and interpolates a satellite's position, velocity and
 * clock between the tabulated epochs. read_sp3 takes the header first, since its satellite list
 * and time system decide how the records below are read, then adds one sample per satellite at
 * every epoch line and fills it from the position records. Index i of a satellite's samples
 * therefore belongs to index i of the epochs, and sp3_state depends on that pairing. Metres and
 * seconds are stored in place of the file's kilometres and microseconds. Malformed or missing data
 * ends in an error, not in a guessed value.
 */
#include "orbits/sp3_orbits.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "orbits/gzip_text.h"
#include "orbits/text_columns.h"

namespace tavo {

namespace {

// Converts a 0-based start to the 1-based, inclusive columns used in messages: start 24 and width
// 14 give "columns 25-38".
std::string column_text(std::size_t start, std::size_t width) {
    return "columns " + std::to_string(start + 1) + "-" + std::to_string(start + width);
}

// Accepts a field when strtod consumes all of its stripped text, so "12.5x" and a blank field are
// refused rather than read as 12.5 and 0. The blank case is tested first because end is still null
// then.
double real_field(const TextInput& input, const std::string& line, std::size_t start, std::size_t width,
                  std::string_view name) {
    const std::string text = stripped(columns(line, start, width));
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would otherwise reject a good number.
    errno = 0;
    const double value = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) {
        input.fail(std::string(name) + " (a number in " + column_text(start, width) + "), found '" + text + "'");
    }
    return value;
}

// Works as real_field does, in base 10: "12" passes, while "12.0", "1 2" and a blank field fail
// because strtol stops before the end or there is nothing to read.
int integer_field(const TextInput& input, const std::string& line, std::size_t start, std::size_t width,
                  std::string_view name) {
    const std::string text = stripped(columns(line, start, width));
    char* end = nullptr;
    const long value = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end != text.c_str() + text.size()) {
        input.fail(std::string(name) + " (an integer in " + column_text(start, width) + "), found '" + text + "'");
    }
    return static_cast<int>(value);
}

// "G01", or " 1" of the oldest files (GPS).
SatelliteId satellite_of(const TextInput& input, const std::string& text) {
    // A blank or absent letter reads as G, so " 1" becomes G1. The number is stripped before it is
    // parsed, which makes "G 1" and "G01" the same satellite and the same map key.
    const char system = text.empty() || text[0] == ' ' ? 'G' : text[0];
    const std::string number = stripped(text.substr(std::min<std::size_t>(1, text.size())));
    char* end = nullptr;
    const long value = number.empty() ? 0 : std::strtol(number.c_str(), &end, 10);
    // Zero is refused as a satellite number, so the header reader has to stop before the unused
    // slots that are filled with zeros.
    if (number.empty() || end != number.c_str() + number.size() || value <= 0 ||
        std::string_view("GRECJSIL").find(system) == std::string_view::npos) {
        input.fail("a satellite (a system letter and a number), found '" + text + "'");
    }
    return {system, static_cast<int>(value)};
}

// The fields sit at fixed distances from offset. With offset 3 the year is in columns 4-7, the
// month in 9-10 and the second in 21-31. The time system comes from the header, so that must have
// been read before the first epoch is converted.
GpsTime epoch_of(const TextInput& input, const std::string& line, std::size_t offset, const std::string& system) {
    CalendarTime calendar;
    calendar.year = integer_field(input, line, offset, 4, "the year of the epoch");
    calendar.month = integer_field(input, line, offset + 5, 2, "the month of the epoch");
    calendar.day = integer_field(input, line, offset + 8, 2, "the day of the epoch");
    calendar.hour = integer_field(input, line, offset + 11, 2, "the hour of the epoch");
    calendar.minute = integer_field(input, line, offset + 14, 2, "the minute of the epoch");
    calendar.second = real_field(input, line, offset + 17, 11, "the second of the epoch");
    // Seconds up to just below 61 are let through so that a leap second, 23:59:60, can be read.
    // The day is held to 31 whatever the month.
    if (calendar.month < 1 || calendar.month > 12 || calendar.day < 1 || calendar.day > 31 || calendar.hour > 23 ||
        calendar.minute > 59 || calendar.second < 0.0 || calendar.second >= 61.0) {
        input.fail("an epoch of year, month, day, hour, minute and second");
    }
    if (system == "UTC") return gps_time_from_calendar(calendar, TimeScale::utc);
    if (system == "GLO") return gps_time_from_calendar(calendar, TimeScale::glonass);
    if (system == "BDT") return gps_time_from_calendar(calendar, TimeScale::beidou);
    // TAI runs 19 s ahead of GPS time, so the calendar reading is taken as if it were GPS time and
    // then moved back by 19 s.
    if (system == "TAI") return gps_time_from_calendar(calendar, TimeScale::gps).plus(-19.0);
    return gps_time_from_calendar(calendar, TimeScale::gps);  // GPS, GAL, QZS, IRN
}

}  // namespace

// Works in three passes over one stream: the two fixed first lines, the header up to the first
// '*', then the records. The line that ends the header loop is the first epoch, and it is handed
// on to the record loop in `line`, not read again.
Sp3Orbits read_sp3(TextInput& input) {
    Sp3Orbits orbits;
    orbits.name = input.name();
    const std::string first = input.read_line("the first line of an SP3 file (#c or #d)");
    if (first.size() < 2 || first[0] != '#' || (first[1] != 'c' && first[1] != 'd')) {
        input.fail("an SP3-c or SP3-d file: '#c' or '#d' in columns 1-2");
    }
    orbits.version = first[1];
    const int epoch_count = integer_field(input, first, 32, 7, "the number of epochs");
    const std::string second = input.read_line("the line '##' of the SP3 header");
    if (!second.starts_with("##")) input.fail("the line '##' of the SP3 header");
    orbits.interval = real_field(input, second, 24, 14, "the epoch interval");
    if (orbits.interval <= 0.0) input.fail("an epoch interval above 0 s (columns 25-38)");

    // The header up to the first epoch: satellites, time system, comments.
    int satellite_count = -1;
    std::string line;
    bool time_system_seen = false;
    for (;;) {
        line = input.read_line("the first epoch ('*')");
        if (line.starts_with("*")) break;
        // This test has to come before the one for "+", which would match these lines too and take
        // their numbers for satellites.
        if (line.starts_with("++")) continue;
        if (line.starts_with("+")) {
            // The count is taken from the first '+' line; -1 means that none has been seen yet.
            // Later '+' lines only continue the list.
            if (satellite_count < 0) satellite_count = integer_field(input, line, 1, 5, "the number of satellites");
            for (std::size_t slot = 0; slot < 17; ++slot) {
                const std::string id = columns(line, 9 + 3 * slot, 3);
                // Stops at the announced count, before the padding slots. With 32 satellites the
                // first line gives 17 and the second 15, and its last two slots are not parsed.
                if (static_cast<int>(orbits.satellites.size()) >= satellite_count) break;
                orbits.satellites.push_back(satellite_of(input, id));
            }
        } else if (line.starts_with("%c") && !time_system_seen) {
            orbits.time_system = stripped(columns(line, 9, 3));
            time_system_seen = true;
        }
    }
    if (satellite_count < 0 || static_cast<int>(orbits.satellites.size()) != satellite_count) {
        throw InputError(orbits.name + ": expected " + std::to_string(std::max(satellite_count, 0)) +
                         " satellites in the '+' lines of the header, found " + std::to_string(orbits.satellites.size()));
    }
    // Creates an empty sample list for each listed satellite. The record loop adds samples to the
    // entries of this map and refuses a satellite that is not in it.
    for (const SatelliteId& satellite : orbits.satellites) orbits.samples[satellite];

    // Epochs: "*" lines, each followed by its P (and V, EP, EV) lines.
    for (;;) {
        if (line.starts_with("EOF")) break;
        if (line.starts_with("*")) {
            orbits.epochs.push_back(epoch_of(input, line, 3, orbits.time_system));
            // Every satellite gets an empty sample at each epoch, even if no position record
            // follows. This keeps the lists as long as orbits.epochs; without it a satellite
            // missing from one epoch would have its later positions paired with the wrong times.
            for (auto& [satellite, samples] : orbits.samples) samples.emplace_back();
        } else if (line.starts_with("P")) {
            if (orbits.epochs.empty()) input.fail("an epoch ('*') before the positions");
            const SatelliteId satellite = satellite_of(input, columns(line, 1, 3));
            const auto found = orbits.samples.find(satellite);
            if (found == orbits.samples.end()) input.fail("a satellite of the header's list, found " + satellite.name());
            Vector3d position;
            const char* axes[] = {"x", "y", "z"};
            for (std::size_t axis = 0; axis < 3; ++axis) {
                position[axis] = real_field(input, line, 4 + 14 * axis, 14,
                                            std::string("the ") + axes[axis] + " of " + satellite.name() + " (km)");
            }
            Sp3Sample& sample = found->second.back();
            // The position counts as missing when all three coordinates are exactly zero; a single
            // zero coordinate is a real value. The sample then keeps its empty optional, which
            // sp3_state skips.
            if (position[0] != 0.0 || position[1] != 0.0 || position[2] != 0.0) sample.position = scaled(position, 1000.0);
            if (!stripped(columns(line, 46, 14)).empty()) {
                const double clock = real_field(input, line, 46, 14, "the clock of " + satellite.name() + " (us)");
                // The limit lies just under the missing-value mark, so 999999.999999 leaves the
                // clock empty. A real clock of 250 us is stored as 0.00025 s.
                if (clock < 999999.0) sample.clock = clock * 1e-6;
            }
        } else if (!line.starts_with("V") && !line.starts_with("EP") && !line.starts_with("EV") &&
                   line.find_first_not_of(' ') != std::string::npos) {
            input.fail("an epoch ('*'), a position ('P'), a velocity ('V') or 'EOF'");
        }
        const std::optional<std::string> next = input.next_line();
        // A file may end without "EOF"; the epoch count checked below tells whether records are
        // absent.
        if (!next) break;
        line = *next;
    }
    if (static_cast<int>(orbits.epochs.size()) != epoch_count) {
        throw InputError(orbits.name + ": expected " + std::to_string(epoch_count) +
                         " epochs (the header's count), found " + std::to_string(orbits.epochs.size()));
    }
    return orbits;
}

Sp3Orbits read_sp3_file(std::string_view path) {
    TextInput input = read_text_maybe_gzip(path);
    return read_sp3(input);
}

Sp3State sp3_state(const Sp3Orbits& orbits, const SatelliteId& satellite, const GpsTime& time, int points) {
    const auto found = orbits.samples.find(satellite);
    if (found == orbits.samples.end()) throw InputError(orbits.name + ": no precise orbit of " + satellite.name());
    const std::vector<Sp3Sample>& samples = found->second;
    // Indexes of the epochs that have a position for this satellite. The search and the window
    // below step through this list, so a missing epoch is passed over instead of entering the
    // polynomial as zeros.
    std::vector<std::size_t> valid;
    for (std::size_t index = 0; index < samples.size(); ++index) {
        if (samples[index].position) valid.push_back(index);
    }
    if (valid.empty()) throw InputError(orbits.name + ": no position of " + satellite.name());
    const GpsTime& start = orbits.epochs[valid.front()];
    const GpsTime& end = orbits.epochs[valid.back()];
    // Besides refusing extrapolation, this bounds the search below: the time is not after the last
    // valid epoch, so `after` stops at an index inside the list.
    if (time < start || time > end) {
        throw InputError(orbits.name + ": " + satellite.name() + " at " + time_text(time) +
                         " is outside the span of its positions, " + time_text(start) + " to " + time_text(end) +
                         " (nothing is extrapolated)");
    }
    // The first position at or after the time, and the one before it.
    std::size_t after = 0;
    while (after < valid.size() && orbits.epochs[valid[after]] < time) ++after;
    const std::size_t before = after == 0 ? 0 : after - 1;
    if (after > 0) {
        const double gap = seconds_between(orbits.epochs[valid[after]], orbits.epochs[valid[before]]);
        // Two intervals, one missing epoch, are still bridged. At 900 s a gap of 1800 s passes and
        // one of 2700 s is refused; the extra millisecond absorbs rounding in the epochs.
        if (gap > 2.0 * orbits.interval + 1e-3) {
            throw InputError(orbits.name + ": " + satellite.name() + " at " + time_text(time) +
                             " falls in a gap of its positions, " + time_text(orbits.epochs[valid[before]]) + " to " +
                             time_text(orbits.epochs[valid[after]]));
        }
    }
    // The window of positions around the time, moved inward at the ends.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(points, 2)), valid.size());
    // Puts half of the points before the time. With 10 points and after = 50 the window is 45 to
    // 54. Near the start it begins at 0, and near the end of 96 positions, after = 94 gives 89,
    // which the next line lowers to 86 so that ten remain.
    std::size_t first = after >= count / 2 ? after - count / 2 : 0;
    first = std::min(first, valid.size() - count);

    // Lagrange's polynomial and its derivative, in units of the interval
    // from the time (well conditioned whatever the epochs' dates).
    std::vector<double> x(count);
    for (std::size_t k = 0; k < count; ++k) {
        x[k] = seconds_between(orbits.epochs[valid[first + k]], time) / orbits.interval;
    }
    Sp3State state;
    for (std::size_t i = 0; i < count; ++i) {
        // The polynomial is evaluated at x = 0, the requested time. For two points at x = -0.25
        // and 0.75 the weights are 0.75 and 0.25 and the slopes -1 and 1.
        double weight = 1.0;  // L_i(0)
        double slope = 0.0;   // L_i'(0)
        for (std::size_t m = 0; m < count; ++m) {
            if (m == i) continue;
            weight *= (0.0 - x[m]) / (x[i] - x[m]);
            // The product rule: each term differentiates the factor of point m and keeps the other
            // factors at x = 0, and the slope is the sum of these terms.
            double term = 1.0 / (x[i] - x[m]);
            for (std::size_t k = 0; k < count; ++k) {
                if (k != i && k != m) term *= (0.0 - x[k]) / (x[i] - x[k]);
            }
            slope += term;
        }
        const Vector3d& position = *samples[valid[first + i]].position;
        for (int axis = 0; axis < 3; ++axis) {
            state.position[axis] += weight * position[axis];
            // The slope is per interval, because x was scaled by it; dividing by the interval in
            // seconds gives m/s.
            state.velocity[axis] += slope * position[axis] / orbits.interval;
        }
    }
    // The clock between the two epochs around the time, when both give it.
    const Sp3Sample& low = samples[valid[before]];
    const Sp3Sample& high = samples[valid[after]];
    if (low.clock && high.clock) {
        const double span = seconds_between(orbits.epochs[valid[after]], orbits.epochs[valid[before]]);
        // At the first position before and after are the same epoch, so the span is 0 and the
        // share is set to 0 instead of dividing by it. Otherwise 300 s into a 900 s span gives a
        // share of 1/3.
        const double share = span > 0.0 ? seconds_between(time, orbits.epochs[valid[before]]) / span : 0.0;
        state.clock = *low.clock + share * (*high.clock - *low.clock);
    }
    return state;
}

}  // namespace tavo
