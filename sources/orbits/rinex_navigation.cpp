/*
 * Turns the text of a RINEX navigation file into a NavigationFile. The header is read first,
 * because its version picks one of three record loops and, in version 2, its system gives the
 * records their satellite letter. Each loop finds a record's first line, parses satellite and
 * epoch into a RecordStart, checks the epoch and hands over to read_kepler or read_glonass, which
 * read the further lines themselves. All share one TextInput and read it in order, so each turn of
 * a loop must leave it at the next record. Records that are not decoded are stepped over and
 * counted in Skipped.
 */
#include "orbits/rinex_navigation.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "orbits/gzip_text.h"
#include "orbits/text_columns.h"

namespace tavo {

namespace {

// Neighbouring numbers may touch when the second starts with a minus sign, so fields are cut by
// column and not split at spaces.
constexpr int field_width = 19;

// A real of the file: Fortran 'D' exponents read as 'E'. Nothing when blank.
std::optional<double> real_of(const std::string& text, bool& valid) {
    // A blank field returns nothing with valid left true, a malformed one returns nothing with
    // valid false. That lets RecordLine::real accept a blank optional field and still refuse
    // "1.2x".
    valid = true;
    std::string number = stripped(text);
    if (number.empty()) return std::nullopt;
    // strtod takes only 'E' or 'e' as a decimal exponent: "1.5D-03" would stop at the 'D' with 1.5
    // read.
    std::replace(number.begin(), number.end(), 'D', 'E');
    std::replace(number.begin(), number.end(), 'd', 'e');
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a leftover ERANGE
    // would reject a good number.
    errno = 0;
    const double value = std::strtod(number.c_str(), &end);
    // The end check refuses trailing characters, and isfinite refuses "nan" and "inf", which
    // strtod accepts. A NaN would slip through later range tests such as sqrt_a <= 0.0, since such
    // comparisons with it are false.
    if (end != number.c_str() + number.size() || errno == ERANGE || !std::isfinite(value)) {
        valid = false;
        return std::nullopt;
    }
    return value;
}

// The fields of a record's lines, read where the line was read so that an
// error names that line.
class RecordLine {
public:
    // The input and the line are held by reference, so a RecordLine must not outlive the line it
    // was made from; the readers make a new one for each line.
    RecordLine(const TextInput& input, const std::string& line, std::size_t first_column, std::string satellite)
        : input_(input), line_(line), first_(first_column), satellite_(std::move(satellite)) {}

    // The index-th field of the line; a blank or missing field is 0 unless required.
    double real(int index, std::string_view name, bool required = true) const {
        // With first_ 4 and index 1 the field starts at offset 23, which the messages give as
        // columns 24-42, counted from 1.
        const std::string text = columns(line_, first_ + static_cast<std::size_t>(index) * field_width, field_width);
        bool valid = true;
        const std::optional<double> value = real_of(text, valid);
        if (!valid) {
            input_.fail(std::string(name) + " of " + satellite_ + " (a number in columns " +
                        std::to_string(first_ + index * field_width + 1) + "-" +
                        std::to_string(first_ + (index + 1) * field_width) + "), found '" + stripped(text) + "'");
        }
        if (!value) {
            if (required) {
                input_.fail(std::string(name) + " of " + satellite_ + " in columns " +
                            std::to_string(first_ + index * field_width + 1) + "-" +
                            std::to_string(first_ + (index + 1) * field_width) + ", found the record cut short");
            }
            return 0.0;
        }
        return *value;
    }

private:
    const TextInput& input_;
    const std::string& line_;
    std::size_t first_;
    std::string satellite_;
};

// Base 10 is fixed so that "08" reads as 8 and not as a broken octal number. A blank field, or one
// with something left after the digits such as "12.5", goes to fail.
int integer_field(const TextInput& input, const std::string& line, std::size_t start, std::size_t width,
                  std::string_view name) {
    const std::string text = stripped(columns(line, start, width));
    char* end = nullptr;
    const long value = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end != text.c_str() + text.size()) {
        input.fail(std::string(name) + " (an integer in columns " + std::to_string(start + 1) + "-" +
                   std::to_string(start + width) + "), found '" + text + "'");
    }
    return static_cast<int>(value);
}

// Unlike RecordLine::real this has no optional form: a blank field is an error, as the header and
// epoch values read through it have no default.
double real_field(const TextInput& input, const std::string& line, std::size_t start, std::size_t width,
                  std::string_view name) {
    bool valid = true;
    const std::string text = columns(line, start, width);
    const std::optional<double> value = real_of(text, valid);
    if (!valid || !value) {
        input.fail(std::string(name) + " (a number in columns " + std::to_string(start + 1) + "-" +
                   std::to_string(start + width) + "), found '" + stripped(text) + "'");
    }
    return *value;
}

// The calendar of a record's first line, and where its fields begin.
struct RecordStart {
    SatelliteId satellite;
    CalendarTime epoch;
    std::size_t data_column = 0;   // of the first line's fields
    std::size_t orbit_column = 0;  // of the other lines'
};

// Version 2 records carry no system letter, so the caller passes the one found from the header.
RecordStart version2_start(const TextInput& input, const std::string& line, char system) {
    RecordStart start;
    start.satellite = {system, integer_field(input, line, 0, 2, "a satellite number")};
    const int year = integer_field(input, line, 2, 3, "the year of the epoch");
    // Two-digit years are split at 80: 98 gives 1998 and 5 gives 2005.
    start.epoch.year = year < 80 ? 2000 + year : year < 100 ? 1900 + year : year;
    start.epoch.month = integer_field(input, line, 5, 3, "the month of the epoch");
    start.epoch.day = integer_field(input, line, 8, 3, "the day of the epoch");
    start.epoch.hour = integer_field(input, line, 11, 3, "the hour of the epoch");
    start.epoch.minute = integer_field(input, line, 14, 3, "the minute of the epoch");
    start.epoch.second = real_field(input, line, 17, 5, "the second of the epoch");
    // The epoch ends at offset 22 (17 + 5), so the three clock fields fill columns 23-79. The
    // further lines are indented by three characters.
    start.data_column = 22;
    start.orbit_column = 3;
    return start;
}

// The system letter comes from the line itself, which must not be empty; both callers have made
// sure of that. A number padded with a space is accepted, "G 5" giving 5. The four-digit year and
// whole seconds put the fields one column further right than in version 2.
RecordStart version3_start(const TextInput& input, const std::string& line) {
    RecordStart start;
    start.satellite = {line[0], integer_field(input, line, 1, 2, "a satellite number")};
    start.epoch.year = integer_field(input, line, 3, 5, "the year of the epoch");
    start.epoch.month = integer_field(input, line, 8, 3, "the month of the epoch");
    start.epoch.day = integer_field(input, line, 11, 3, "the day of the epoch");
    start.epoch.hour = integer_field(input, line, 14, 3, "the hour of the epoch");
    start.epoch.minute = integer_field(input, line, 17, 3, "the minute of the epoch");
    start.epoch.second = integer_field(input, line, 20, 3, "the second of the epoch");
    start.data_column = 23;
    start.orbit_column = 4;
    return start;
}

// Runs before the epoch is converted to GPS time. Seconds below 61 pass, so that a leap second
// written as 23:59:60 is accepted.
void check_epoch(const TextInput& input, const CalendarTime& epoch) {
    if (epoch.month < 1 || epoch.month > 12 || epoch.day < 1 || epoch.day > 31 || epoch.hour < 0 ||
        epoch.hour > 23 || epoch.minute < 0 || epoch.minute > 59 || epoch.second < 0.0 || epoch.second >= 61.0) {
        input.fail("an epoch of year, month, day, hour, minute and second");
    }
}

// The scale in which a Keplerian record's epoch is written. QZSS takes the default, as its system
// time is kept aligned with GPS time.
TimeScale scale_of(char system) {
    switch (system) {
    case 'E': return TimeScale::galileo;
    case 'C': return TimeScale::beidou;
    case 'R': return TimeScale::glonass;
    default: return TimeScale::gps;
    }
}

std::string orbit_line_name(const SatelliteId& satellite, int line) {
    return "broadcast orbit " + std::to_string(line) + " of the " + satellite.name() + " record";
}

// Must be entered with the input still on first_line, since line_number() is stored as the
// record's line. It reads the seven broadcast orbit lines itself and leaves the input on the last
// of them. The four systems share this layout and differ in a few fields and in their time scale.
KeplerEphemeris read_kepler(TextInput& input, const std::string& first_line, const RecordStart& start) {
    const SatelliteId satellite = start.satellite;
    const char system = satellite.system;
    const std::string name = satellite.name();
    KeplerEphemeris record;
    record.satellite = satellite;
    record.line = input.line_number();
    record.clock_time = gps_time_from_calendar(start.epoch, scale_of(system));
    {
        const RecordLine fields(input, first_line, start.data_column, name);
        record.clock_bias = fields.real(0, "the clock bias");
        record.clock_drift = fields.real(1, "the clock drift");
        record.clock_drift_rate = fields.real(2, "the clock drift rate");
    }
    // The same columns hold differently named values in each system. These names serve the error
    // messages; the values go to the same members.
    const char* issue = system == 'E' ? "IODnav" : system == 'C' ? "AODE" : "IODE";
    const char* week_name = system == 'E' ? "the Galileo week" : system == 'C' ? "the BDT week" : "the GPS week";
    const char* health_name = system == 'C' ? "the health (SatH1)" : "the health";
    for (int orbit = 1; orbit <= 7; ++orbit) {
        // Naming the orbit line before it is read lets a file that ends inside a record be
        // reported with the line it lacks.
        const std::string line = input.read_line(orbit_line_name(satellite, orbit));
        const RecordLine fields(input, line, start.orbit_column, name);
        switch (orbit) {
        case 1:
            record.issue_of_data = fields.real(0, issue);
            record.crs = fields.real(1, "Crs");
            record.delta_n = fields.real(2, "Delta n");
            record.m0 = fields.real(3, "M0");
            break;
        case 2:
            record.cuc = fields.real(0, "Cuc");
            record.eccentricity = fields.real(1, "the eccentricity");
            record.cus = fields.real(2, "Cus");
            record.sqrt_a = fields.real(3, "sqrt(A)");
            break;
        case 3:
            record.toe_seconds = fields.real(0, "Toe");
            record.cic = fields.real(1, "Cic");
            record.omega0 = fields.real(2, "OMEGA0");
            record.cis = fields.real(3, "Cis");
            break;
        case 4:
            record.i0 = fields.real(0, "i0");
            record.crc = fields.real(1, "Crc");
            record.omega = fields.real(2, "omega");
            record.omega_dot = fields.real(3, "OMEGA DOT");
            break;
        case 5: {
            record.idot = fields.real(0, "IDOT");
            if (system == 'E') record.data_sources = fields.real(1, "the data sources", false);
            // The week is written as a real like its neighbours, so it is tested for being whole,
            // and the bound of 1e5 keeps the cast to int in range.
            const double week = fields.real(2, week_name);
            if (week != std::floor(week) || week < 0.0 || week > 1e5) input.fail(std::string(week_name) + " (a whole number)");
            record.week = static_cast<int>(week);
            break;
        }
        case 6: record.health = fields.real(1, health_name); break;
        case 7:
            // May be blank and is then 0. For Galileo and BeiDou it is not read, so their
            // fit_interval keeps its default.
            if (system == 'G' || system == 'J') record.fit_interval = fields.real(1, "the fit interval", false);
            break;
        }
    }
    // The input now stands on the record's last line, so the error is built by hand to name the
    // first one. It waits until the loop is done because the two values must both describe a
    // closed ellipse.
    if (record.sqrt_a <= 0.0 || record.eccentricity < 0.0 || record.eccentricity >= 1.0) {
        throw InputError(input.name() + ", line " + std::to_string(record.line) + ": expected an orbit of the " +
                         name + " record (sqrt(A) above 0, eccentricity in [0, 1))");
    }
    // Galileo and QZSS weeks are written aligned with GPS weeks; BeiDou's are its own.
    const TimeScale week_scale = system == 'C' ? TimeScale::beidou : TimeScale::gps;
    record.toe = gps_time_from_week(record.week, record.toe_seconds, week_scale);
    // A week written for the transmission rather than for toe, at a week's end.
    const double apart = seconds_between(record.toe, record.clock_time);
    // Toe and clock time lie close together, so a gap above half a week (302400 s) means the week
    // is off by one. If both are second 0 of week 2201 but the file writes week 2200, apart is
    // -604800 and a week is added.
    if (apart > 302400.0) record.toe = record.toe.plus(-604800.0);
    if (apart < -302400.0) record.toe = record.toe.plus(604800.0);
    return record;
}

// Like read_kepler, this must be entered with the input on first_line. Three further lines follow,
// one per axis, each with position, velocity, acceleration and one value of another kind. A fourth
// line, where the version has one, is left to the caller.
GlonassEphemeris read_glonass(TextInput& input, const std::string& first_line, const RecordStart& start) {
    const SatelliteId satellite = start.satellite;
    const std::string name = satellite.name();
    GlonassEphemeris record;
    record.satellite = satellite;
    record.line = input.line_number();
    record.reference_time = gps_time_from_calendar(start.epoch, TimeScale::utc);
    {
        const RecordLine fields(input, first_line, start.data_column, name);
        record.clock_bias = fields.real(0, "the clock bias (-TauN)");
        record.frequency_bias = fields.real(1, "the relative frequency bias (GammaN)");
        record.frame_time = fields.real(2, "the message frame time", false);
    }
    constexpr const char* axes[] = {"X", "Y", "Z"};
    for (int orbit = 1; orbit <= 3; ++orbit) {
        const std::string line = input.read_line(orbit_line_name(satellite, orbit));
        const RecordLine fields(input, line, start.orbit_column, name);
        const std::string axis = axes[orbit - 1];
        // The file's kilometres become metres in all three vectors: 12000.5 km is stored as
        // 12000500 m.
        record.position[orbit - 1] = 1000.0 * fields.real(0, "the position " + axis);
        record.velocity[orbit - 1] = 1000.0 * fields.real(1, "the velocity " + axis);
        record.acceleration[orbit - 1] = 1000.0 * fields.real(2, "the acceleration " + axis);
        // Health is required, because a missing value read as 0 would pass for healthy. The
        // channel and the age fall back to 0.
        if (orbit == 1) record.health = fields.real(3, "the health");
        if (orbit == 2) record.frequency_channel = static_cast<int>(fields.real(3, "the frequency number", false));
        if (orbit == 3) record.age = fields.real(3, "the age of operation", false);
    }
    // The position is in metres by now, so the limit is 1000 km from the centre. A vector of zeros
    // is refused here too.
    if (length(record.position) < 1.0e6) {
        throw InputError(input.name() + ", line " + std::to_string(record.line) + ": expected a position of the " +
                         name + " record (km from the Earth's centre), found one inside the Earth");
    }
    return record;
}

// Labels start at column 61, so a line of 60 characters or fewer has none. The whole trimmed label
// is compared, not just its beginning.
bool header_label(const std::string& line, std::string_view label) {
    return line.size() > 60 && stripped(line.substr(60)) == label;
}

// The kinds skipped, each named once with its count, in the order first met.
class Skipped {
public:
    // The map alone would list the kinds alphabetically, so order_ keeps the order of arrival. A
    // kind enters both together, which is why at() in texts finds each one.
    void add(const std::string& kind) {
        auto found = counts_.find(kind);
        if (found == counts_.end()) {
            order_.push_back(kind);
            counts_[kind] = 1;
        } else {
            ++found->second;
        }
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> texts;
        for (const std::string& kind : order_) texts.push_back(kind + ": " + std::to_string(counts_.at(kind)));
        return texts;
    }

private:
    std::vector<std::string> order_;
    std::map<std::string, int> counts_;
};

const char* system_name(char system) {
    switch (system) {
    case 'G': return "GPS";
    case 'R': return "Glonass";
    case 'E': return "Galileo";
    case 'C': return "BeiDou";
    case 'J': return "QZSS";
    case 'S': return "SBAS";
    case 'I': return "NavIC";
    }
    return "unknown";
}

// Returns only at END OF HEADER, so the next line read is the first after the header. Lines with
// other labels than those handled are passed over.
void read_header(TextInput& input, NavigationFile& file) {
    const std::string first = input.read_line("RINEX VERSION / TYPE");
    if (!header_label(first, "RINEX VERSION / TYPE")) input.fail("RINEX VERSION / TYPE in columns 61-80");
    file.version = real_field(input, first, 0, 9, "the RINEX version");
    const char type = first.size() > 20 ? first[20] : ' ';
    if (file.version < 2.0 || file.version >= 5.0) input.fail("a RINEX version 2, 3 or 4 (columns 1-9)");
    if (file.version < 3.0) {
        // In version 2 this letter names the file type and not the system: 'G' means Glonass and
        // 'N' GPS. It is mapped to the system letters that later versions write.
        if (type == 'N') file.system = 'G';
        else if (type == 'G') file.system = 'R';
        else if (type == 'H') file.system = 'S';
        else input.fail("a navigation file: N (GPS), G (Glonass) or H (SBAS) in column 21");
    } else {
        if (type != 'N') input.fail("a navigation file: N in column 21");
        const char system = first.size() > 40 ? first[40] : ' ';
        // A missing or blank system column counts as GPS. The loops for versions 3 and 4 go by the
        // letter of each record, so this value does not decide which records are read.
        file.system = system == ' ' ? 'G' : system;
        if (std::string_view("GRECJSIM").find(file.system) == std::string_view::npos) {
            input.fail("a satellite system G, R, E, C, J, S, I or M in column 41");
        }
    }
    for (;;) {
        const std::string line = input.read_line("END OF HEADER");
        if (header_label(line, "END OF HEADER")) return;
        if (header_label(line, "LEAP SECONDS")) {
            file.leap_seconds = integer_field(input, line, 0, 6, "the leap seconds");
        } else if (header_label(line, "TIME SYSTEM CORR")) {
            TimeCorrection correction;
            correction.kind = stripped(line.substr(0, 4));
            correction.a0 = real_field(input, line, 5, 17, "a0 of the time correction");
            correction.a1 = real_field(input, line, 22, 16, "a1 of the time correction");
            correction.reference_seconds = integer_field(input, line, 38, 7, "the reference time of the correction");
            correction.reference_week = integer_field(input, line, 45, 5, "the reference week of the correction");
            file.time_corrections.push_back(correction);
        } else if (header_label(line, "DELTA-UTC: A0,A1,T,W")) {
            TimeCorrection correction;
            // The older header lines are brought to the form of TIME SYSTEM CORR, with the kind
            // filled in here.
            correction.kind = "GPUT";
            correction.a0 = real_field(input, line, 3, 19, "A0 of DELTA-UTC");
            correction.a1 = real_field(input, line, 22, 19, "A1 of DELTA-UTC");
            correction.reference_seconds = integer_field(input, line, 41, 9, "T of DELTA-UTC");
            correction.reference_week = integer_field(input, line, 50, 9, "W of DELTA-UTC");
            file.time_corrections.push_back(correction);
        } else if (header_label(line, "CORR TO SYSTEM TIME")) {
            // This line gives an offset alone, so a1 and the reference time stay 0.
            TimeCorrection correction;
            correction.kind = "GLUT";
            correction.a0 = real_field(input, line, 21, 19, "the correction to system time");
            file.time_corrections.push_back(correction);
        }
    }
}

// An empty line counts as blank too, so the record loops can index the first character of a line
// that gets past this test.
bool blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

void read_version2_records(TextInput& input, NavigationFile& file, Skipped& skipped) {
    while (auto line = input.next_line()) {
        if (blank(*line)) continue;
        RecordStart start = version2_start(input, *line, file.system);
        check_epoch(input, start.epoch);
        if (file.system == 'G') {
            file.kepler.push_back(read_kepler(input, *line, start));
        } else if (file.system == 'R') {
            file.glonass.push_back(read_glonass(input, *line, start));
        } else {
            // Steps over the record's three remaining lines; otherwise the next turn would take
            // one of them for the start of a record.
            for (int orbit = 1; orbit <= 3; ++orbit) input.read_line(orbit_line_name(start.satellite, orbit));
            skipped.add("SBAS records (S)");
        }
    }
}

// The lines after a record's first one, of versions 3.0x.
int version3_orbit_lines(char system, double version) {
    if (system == 'R') return version >= 3.05 ? 4 : 3;
    if (system == 'S') return 3;
    return 7;
}

void read_version3_records(TextInput& input, NavigationFile& file, Skipped& skipped) {
    while (auto line = input.next_line()) {
        if (blank(*line)) continue;
        // In a mixed file the system changes from record to record, so column 1 decides and not
        // the header.
        const char system = (*line)[0];
        if (std::string_view("GRECJSI").find(system) == std::string_view::npos) {
            input.fail("a record of a satellite: G, R, E, C, J, S or I in column 1, found '" + line->substr(0, 1) + "'");
        }
        RecordStart start = version3_start(input, *line);
        check_epoch(input, start.epoch);
        if (system == 'G' || system == 'E' || system == 'C' || system == 'J') {
            file.kepler.push_back(read_kepler(input, *line, start));
        } else if (system == 'R') {
            file.glonass.push_back(read_glonass(input, *line, start));
            // read_glonass takes three orbit lines in every version, so the fourth is read and
            // dropped here to keep the loop in step. "3.05" in the header converts to the same
            // double as the literal, so that version is included.
            if (file.version >= 3.05) input.read_line(orbit_line_name(start.satellite, 4));
        } else {
            // An SBAS record has three further lines and a NavIC one seven.
            const int lines = version3_orbit_lines(system, file.version);
            for (int orbit = 1; orbit <= lines; ++orbit) input.read_line(orbit_line_name(start.satellite, orbit));
            skipped.add(std::string(system_name(system)) + " records (" + system + ")");
        }
    }
}

// Version 4: every record opens with a line "> TYPE SAT MESSAGE".
void read_version4_records(TextInput& input, NavigationFile& file, Skipped& skipped) {
    // The line is kept from turn to turn, unlike in the other loops: a record's end shows only
    // when the next '>' line has been read, and that line must then be handled.
    std::optional<std::string> line = input.next_line();
    while (line) {
        if (blank(*line)) {
            line = input.next_line();
            continue;
        }
        if ((*line)[0] != '>') input.fail("a record opening with '>'");
        // "> EPH G05 LNAV" gives "EPH", "G05" and "LNAV".
        const std::string type = stripped(columns(*line, 2, 3));
        const std::string satellite = stripped(columns(*line, 6, 3));
        const std::string message = stripped(columns(*line, 10, 4));
        const char system = satellite.empty() ? ' ' : satellite[0];
        // Lets in only the messages that read_kepler can take. A GPS record of another kind, such
        // as CNAV, is counted as "EPH CNAV records (G)".
        const bool kepler = type == "EPH" && ((system == 'G' && message == "LNAV") || (system == 'J' && message == "LNAV") ||
                                              (system == 'E' && (message == "INAV" || message == "FNAV")) ||
                                              (system == 'C' && (message == "D1" || message == "D2")));
        const bool glonass = type == "EPH" && system == 'R' && message == "FDMA";
        if (kepler || glonass) {
            const std::string first = input.read_line("the first line of the " + satellite + " " + message + " record");
            // read_kepler and read_glonass go by the satellite of the epoch line, so a mismatch
            // with the opening line would file the orbit under another satellite than the one
            // announced.
            if (first.substr(0, 3) != satellite) input.fail("the epoch line of " + satellite + " (its name in columns 1-3)");
            RecordStart start = version3_start(input, first);
            check_epoch(input, start.epoch);
            if (kepler) {
                file.kepler.push_back(read_kepler(input, first, start));
            } else {
                file.glonass.push_back(read_glonass(input, first, start));
            }
        } else {
            skipped.add(type == "EPH" ? type + " " + message + " records (" + std::string(1, system) + ")"
                                      : type + " records");
        }
        // What follows up to the next record: the lines of a skipped record,
        // or those a record of this message carries beyond the orbit.
        line = input.next_line();
        while (line && (line->empty() || (*line)[0] != '>')) line = input.next_line();
    }
}

}  // namespace

// read_header has refused versions below 2 and from 5 up, so the last branch means version 4. The
// skipped kinds are copied out after the last record; an error on the way raises, so no partly
// filled file is returned.
NavigationFile read_navigation(TextInput& input) {
    NavigationFile file;
    file.name = input.name();
    read_header(input, file);
    Skipped skipped;
    if (file.version < 3.0) {
        read_version2_records(input, file, skipped);
    } else if (file.version < 4.0) {
        read_version3_records(input, file, skipped);
    } else {
        read_version4_records(input, file, skipped);
    }
    file.skipped = skipped.texts();
    return file;
}

NavigationFile read_navigation_file(std::string_view path) {
    TextInput input = read_text_maybe_gzip(path);
    return read_navigation(input);
}

}  // namespace tavo
