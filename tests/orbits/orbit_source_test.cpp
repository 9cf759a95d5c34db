// The orbit sources against the readers' own functions (a source must add
// nothing wrong: the record valid at the time, no satellite lost or doubled,
// the time scales), their selections and their errors, on the shipped files.
#include "orbits/orbit_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "orbits/almanac_orbit.h"
#include "orbits/broadcast_orbits.h"
#include "orbits/sgp4.h"
#include "orbits/sp3_orbits.h"
#include "orbits/two_line_elements.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

// Full paths begin with this prefix, slash included, so the tests get a bare file name with
// file.substr(data.size()). It must stay first among these constants: they are initialised in the
// order written, and the ones below are built from it.
const std::string data = std::string(TAVO_SOURCE_DIR) + "/tests/orbits/data/";
const std::string gps_navigation = data + "brdc1820.10n";
const std::string glonass_navigation = data + "brdc0910.09g";
const std::string mixed_navigation = data + "VILL00ESP_R_20181700000_01D_MN.rnx.gz";
const std::string gps_precise = data + "igs15904.sp3";
const std::string glonass_precise = data + "esa15253.sp3";
const std::string element_sets = data + "three_satellites.tle";

// Builds the instant in the GPS time scale, so no leap seconds enter. Where a test means UTC it
// calls gps_time_from_calendar with TimeScale::utc itself.
GpsTime gps(int year, int month, int day, int hour, int minute, double second) {
    return gps_time_from_calendar({year, month, day, hour, minute, second}, TimeScale::gps);
}

// Turns a letter and digits into an id: "G05" gives {'G', 5}, as std::stoi drops the leading zero.
// A letter with no digits after it makes std::stoi throw.
SatelliteId id(std::string_view name) { return SatelliteId{name[0], std::stoi(std::string(name.substr(1)))}; }

// Linear search for the first match. The pointer leads into the caller's vector, so it holds only
// while that vector lives unchanged, and callers must allow for nullptr when the satellite is
// absent.
const SatelliteFix* find_fix(const std::vector<SatelliteFix>& fixes, const SatelliteId& satellite) {
    for (const SatelliteFix& fix : fixes) {
        if (fix.satellite == satellite) return &fix;
    }
    return nullptr;
}

// The message of the InputError `call` raises, or "" when it raises none.
template <class Call>
std::string error_of(Call call) {
    // Only InputError is turned into text. An exception of another type passes through and fails
    // the test in GoogleTest, so a wrong kind of error cannot be mistaken for a refusal.
    try {
        call();
    } catch (const InputError& error) {
        return error.what();
    }
    return "";
}

// Compares neighbours with a strict less-than, which catches a doubled satellite as well as a
// wrong order. Starting at 1 lets an empty or one-element list pass without the unsigned size
// being decremented.
void expect_sorted_and_unique(const std::vector<SatelliteFix>& fixes, const std::string& where) {
    for (std::size_t k = 1; k < fixes.size(); ++k) {
        EXPECT_LT(fixes[k - 1].satellite, fixes[k].satellite)
            << where << ": " << fixes[k - 1].label << " before " << fixes[k].label;
    }
}

struct NavigationCase {
    std::string file;
    const char* time_text;  // for the failure message
    GpsTime time;
    std::vector<std::string> satellites;  // checked one by one beside the whole list
};

// Computes the expected answer from BroadcastOrbits directly and compares it with the source in
// both directions: each satellite of the reader must be present or absent as its record says, and
// the final count rules out extra ones. A second pass over the named satellites checks the
// single-satellite call and the size of the orbit.
TEST(NavigationOrbitSource, GivesTheReadersRecordValidAtTheTime) {
    const std::vector<NavigationCase> cases = {
        {gps_navigation, "2010-07-01 02:00", gps(2010, 7, 1, 2, 0, 0), {"G05", "G17", "G30"}},
        {gps_navigation, "2010-07-01 12:30:15.5", gps(2010, 7, 1, 12, 30, 15.5), {"G02", "G24"}},
        {glonass_navigation, "2009-04-01 06:10", gps(2009, 4, 1, 6, 10, 0), {"R07", "R21"}},
        {mixed_navigation, "2018-06-19 09:15", gps(2018, 6, 19, 9, 15, 0), {"G02", "E12", "C13", "R01", "C05"}},
    };
    for (const NavigationCase& c : cases) {
        const std::string where = c.file.substr(data.size()) + " at " + c.time_text;
        const NavigationFile file = read_navigation_file(c.file);
        const BroadcastOrbits broadcast(file);
        const auto source = navigation_orbits(c.file, {});
        const std::vector<SatelliteFix> fixes = source->fixes_at(c.time);
        expect_sorted_and_unique(fixes, where);
        // Every satellite with a healthy record valid then, and no other.
        std::size_t expected_count = 0;
        for (const SatelliteId& satellite : broadcast.satellites()) {
            const KeplerEphemeris* kepler = broadcast.kepler_record(satellite, c.time);
            const GlonassEphemeris* glonass = broadcast.glonass_record(satellite, c.time);
            // A satellite may have a Kepler record, a Glonass record or neither at this time. It
            // is expected only when a valid record is also marked healthy, so an unhealthy
            // satellite must be missing from the list even though its position could be computed.
            const bool given = (kepler != nullptr && healthy(*kepler)) || (glonass != nullptr && healthy(*glonass));
            if (given) ++expected_count;
            const SatelliteFix* fix = find_fix(fixes, satellite);
            // Checks presence and absence alike. ASSERT ends the test on a mismatch, so below this
            // point a non-null fix always goes with a usable record and the state can be
            // dereferenced.
            ASSERT_EQ(fix != nullptr, given) << where << ", " << satellite.name();
            if (fix == nullptr) continue;
            const SatelliteState state = *broadcast.state(satellite, c.time);
            // Exact equality is intended: the same record through the same computation gives the
            // same bits, while a neighbouring record, even one differing by centimetres, would
            // show up.
            EXPECT_EQ(fix->position_m, state.position) << where << ", " << satellite.name();
            EXPECT_EQ(fix->velocity_m_s, state.velocity) << where << ", " << satellite.name();
            EXPECT_EQ(fix->label, satellite.name()) << where;
            // Satellites without a Glonass record must carry channel 0. Zero is also a channel
            // number a Glonass satellite can have, so it does not by itself tell the two apart.
            EXPECT_EQ(fix->glonass_channel, glonass != nullptr ? glonass->frequency_channel : 0)
                << where << ", " << satellite.name();
        }
        // The loop above looks only at satellites the reader knows. Comparing the totals catches a
        // fix for a satellite outside that list.
        EXPECT_EQ(fixes.size(), expected_count) << where;
        for (const std::string& name : c.satellites) {
            const SatelliteFix* fix = find_fix(fixes, id(name));
            ASSERT_NE(fix, nullptr) << where << ", " << name;
            // The single-satellite call is a separate entry to the source, and it has to agree
            // exactly with the entry in the whole list for the same instant.
            const std::optional<SatelliteFix> one = source->fix(id(name), c.time);
            ASSERT_TRUE(one.has_value()) << where << ", " << name;
            EXPECT_EQ(one->position_m, fix->position_m) << where << ", " << name;
            // A GNSS orbit: 19 000 to 21 600 km above the Earth (25 500 to
            // 28 000 km from its centre), or a geostationary 42 164 km.
            const double radius = length(fix->position_m);
            // The upper bound of 29.95e6 m leaves room for Galileo, whose orbits lie about 29 600
            // km from the centre. The second condition accepts the geostationary radius to within
            // 100 km.
            EXPECT_TRUE((radius > 25.4e6 && radius < 29.95e6) || std::abs(radius - 42.164e6) < 0.1e6)
                << where << ", " << name << ": radius " << radius;
        }
    }
}

TEST(NavigationOrbitSource, GlonassChannelsFromTheRecords) {
    // Glonass satellites on several channels: the fix carries each record's.
    const auto source = navigation_orbits(glonass_navigation, {});
    // Collects distinct channels. The limits in the loop alone would pass if no fix came back, or
    // if each carried the same default value.
    std::set<int> channels;
    for (const SatelliteFix& fix : source->fixes_at(gps(2009, 4, 1, 6, 10, 0))) {
        EXPECT_EQ(fix.satellite.system, 'R') << fix.label;
        EXPECT_GE(fix.glonass_channel, -7) << fix.label;
        EXPECT_LE(fix.glonass_channel, 13) << fix.label;
        channels.insert(fix.glonass_channel);
    }
    // More than five different channels can only come from the records themselves; a channel left
    // at a fixed value would give a set of size one.
    EXPECT_GT(channels.size(), 5u);
}

TEST(NavigationOrbitSource, SeveralFilesTogether) {
    const std::vector<std::string> files = {gps_navigation, glonass_navigation};
    // Uses the form taking a list of files, which merges them into one source. The two files are
    // of different years, so at a given instant only one of them contributes.
    const auto source = navigation_orbits(files, {});
    const std::vector<SatelliteId> satellites = source->satellites();
    EXPECT_TRUE(std::any_of(satellites.begin(), satellites.end(), [](auto& s) { return s.system == 'G'; }));
    EXPECT_TRUE(std::any_of(satellites.begin(), satellites.end(), [](auto& s) { return s.system == 'R'; }));
    // The Glonass file's day has no GPS record: only Glonass then.
    for (const SatelliteFix& fix : source->fixes_at(gps(2009, 4, 1, 6, 10, 0))) {
        EXPECT_EQ(fix.satellite.system, 'R') << fix.label;
    }
    // The description must name both files, so that a reader of it can tell where the merged
    // orbits come from.
    EXPECT_NE(source->description().find("brdc1820.10n"), std::string::npos) << source->description();
    EXPECT_NE(source->description().find("brdc0910.09g"), std::string::npos) << source->description();
}

// The expected result is the union of both sets: a satellite belongs if its system letter is in
// whole_systems or its full name is in satellites.
struct SelectionCase {
    std::string file;
    std::vector<std::string> selection;
    std::set<char> whole_systems;        // every satellite of these systems
    std::set<std::string> satellites;    // and these
};

// Text for failure messages: {"G", "E11"} becomes "{G E11}". The braces keep an empty selection
// visible as "{}".
std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
    return "{" + text + "}";
}

TEST(NavigationOrbitSource, SelectionBySystemsAndSatellites) {
    // An empty selection means no restriction. Letters and satellite names may be mixed, as in
    // {"G", "E11"}, and blanks around an item are ignored, so " R07 " selects R07.
    const std::vector<SelectionCase> cases = {
        {mixed_navigation, {}, {'G', 'E', 'C', 'R'}, {}},
        {mixed_navigation, {"G"}, {'G'}, {}},
        {mixed_navigation, {"E", "C"}, {'E', 'C'}, {}},
        {mixed_navigation, {"E11", "C21"}, {}, {"E11", "C21"}},
        {mixed_navigation, {"G", "E11"}, {'G'}, {"E11"}},
        {mixed_navigation, {" R07 "}, {}, {"R07"}},
        {gps_navigation, {"G"}, {'G'}, {}},
    };
    for (const SelectionCase& c : cases) {
        const std::string where = c.file.substr(data.size()) + " " + joined(c.selection);
        const std::vector<SatelliteId> all = BroadcastOrbits(read_navigation_file(c.file)).satellites();
        std::vector<SatelliteId> expected;
        // Filtering the reader's own list keeps its order, so the comparison below checks the
        // order of the source's satellites as well as which ones were chosen.
        for (const SatelliteId& satellite : all) {
            if (c.whole_systems.contains(satellite.system) || c.satellites.contains(satellite.name())) {
                expected.push_back(satellite);
            }
        }
        EXPECT_EQ(navigation_orbits(c.file, c.selection)->satellites(), expected) << where;
    }
}

struct RefusalCase {
    std::string file;
    std::vector<std::string> selection;
    std::string expected;  // in the message beside the file's name
};

TEST(OrbitSource, SelectionNamingNothingRefused) {
    // One unknown item refuses the whole selection even beside a valid one: {"G05", "G99"} must
    // fail and name G99. "GPS" is not accepted as a spelling of system G. The expected texts
    // include the quotation marks, so a lone letter such as E cannot match by chance elsewhere in
    // the message.
    const std::vector<RefusalCase> cases = {
        {gps_navigation, {"E"}, "\"E\""},
        {gps_navigation, {"G05", "G99"}, "\"G99\""},
        {gps_navigation, {"GPS"}, "\"GPS\""},
        {gps_navigation, {"X"}, "\"X\""},
        {gps_precise, {"R"}, "\"R\""},
        {gps_precise, {"G33"}, "\"G33\""},
        {glonass_precise, {"E01"}, "\"E01\""},
        {element_sets, {"ISS (ZARYA)"}, "\"ISS (ZARYA)\""},
        {element_sets, {"24208", "25544"}, "\"25544\""},
    };
    for (const RefusalCase& c : cases) {
        const std::string name = c.file.substr(data.size());
        const std::string where = name + " " + joined(c.selection);
        const std::string message = error_of([&] {
            // The extension picks the factory. Navigation files take the last branch because their
            // names end in different ways, such as .10n and .rnx.gz.
            if (c.file.ends_with(".sp3")) {
                precise_orbits(c.file, c.selection);
            } else if (c.file.ends_with(".tle")) {
                two_line_element_orbits(c.file, c.selection);
            } else {
                navigation_orbits(c.file, c.selection);
            }
        });
        // If nothing was refused the message is "", the search returns npos and this check fails,
        // so a missing error needs no check of its own.
        EXPECT_NE(message.find(name), std::string::npos) << where << ": " << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << where << ": " << message;
    }
}

TEST(OrbitSource, TimesOutsideTheFilesRefused) {
    // Both sources are built once, before the cases, and the lambdas hold them by reference; they
    // must therefore outlive the loop that makes the calls. Building them here also shows that
    // opening the files succeeds and that the error comes from the time or satellite asked for.
    const auto navigation = navigation_orbits(gps_navigation, {});
    const auto precise = precise_orbits(gps_precise, {});
    struct Case {
        const char* what;
        std::function<void()> call;
        std::vector<std::string> expected;
    };
    // Calls for one satellite must name it as well as the file. The SP3 case at 23:45:00.5 is only
    // half a second past the last epoch, while 23:45:00 itself is accepted in the interpolation
    // test: the end of the table is inclusive and nothing is extrapolated beyond it.
    const std::vector<Case> cases = {
        {"navigation, a day later", [&] { navigation->fixes_at(gps(2010, 7, 3, 0, 0, 0)); },
         {"brdc1820.10n", "2010-07-03 00:00:00"}},
        {"navigation, one satellite a day later", [&] { navigation->fix(id("G05"), gps(2010, 7, 3, 0, 0, 0)); },
         {"brdc1820.10n", "G05", "2010-07-03 00:00:00"}},
        {"navigation, a satellite it does not hold", [&] { navigation->fix(id("E11"), gps(2010, 7, 1, 2, 0, 0)); },
         {"brdc1820.10n", "E11"}},
        {"SP3, after its last epoch", [&] { precise->fixes_at(gps(2010, 7, 1, 23, 45, 0.5)); },
         {"igs15904.sp3", "2010-07-01 23:45:00.500"}},
        {"SP3, before its first epoch", [&] { precise->fixes_at(gps(2010, 6, 30, 23, 59, 59)); },
         {"igs15904.sp3", "2010-06-30 23:59:59"}},
        {"SP3, one satellite after its last epoch", [&] { precise->fix(id("G05"), gps(2010, 7, 2, 1, 0, 0)); },
         {"igs15904.sp3", "G05", "2010-07-02 01:00:00"}},
    };
    for (const Case& c : cases) {
        const std::string message = error_of(c.call);
        // ASSERT stops the whole test at the first case that raises nothing, so the cases after it
        // are not run.
        ASSERT_FALSE(message.empty()) << c.what << ": no error";
        for (const std::string& part : c.expected) {
            EXPECT_NE(message.find(part), std::string::npos) << c.what << ": " << message;
        }
    }
}

// The label says what is special about the time: between epochs, on a tabulated epoch, or on the
// last one, where no later sample exists to interpolate with.
struct PreciseCase {
    std::string file;
    const char* time_text;
    GpsTime time;
};

// Asks sp3_state for each satellite in the table and expects the source to give exactly those it
// can answer for, with identical positions and velocities. An instant inside the file must not
// fail as a whole because one satellite has no position then.
TEST(PreciseOrbitSource, GivesTheInterpolatedPositions) {
    const std::vector<PreciseCase> cases = {
        {gps_precise, "2010-07-01 03:07:30", gps(2010, 7, 1, 3, 7, 30)},
        {gps_precise, "2010-07-01 06:00 (tabulated)", gps(2010, 7, 1, 6, 0, 0)},
        {gps_precise, "2010-07-01 23:45 (the last epoch)", gps(2010, 7, 1, 23, 45, 0)},
        {glonass_precise, "2009-04-01 12:05", gps(2009, 4, 1, 12, 5, 0)},
    };
    for (const PreciseCase& c : cases) {
        const std::string where = c.file.substr(data.size()) + " at " + c.time_text;
        const Sp3Orbits orbits = read_sp3_file(c.file);
        const auto source = precise_orbits(c.file, {});
        const std::vector<SatelliteFix> fixes = source->fixes_at(c.time);
        expect_sorted_and_unique(fixes, where);
        std::size_t with_positions = 0;
        for (const auto& [satellite, samples] : orbits.samples) {
            const SatelliteFix* fix = find_fix(fixes, satellite);
            // Stays empty when sp3_state throws InputError, which here stands for a satellite
            // without a position at this time. The source has to leave such a satellite out of its
            // list.
            std::optional<Sp3State> state;
            try {
                state = sp3_state(orbits, satellite, c.time);
            } catch (const InputError&) {
            }
            ASSERT_EQ(fix != nullptr, state.has_value()) << where << ", " << satellite.name();
            if (!state) continue;
            ++with_positions;
            EXPECT_EQ(fix->position_m, state->position) << where << ", " << satellite.name();
            EXPECT_EQ(fix->velocity_m_s, state->velocity) << where << ", " << satellite.name();
            EXPECT_EQ(fix->label, satellite.name()) << where;
        }
        EXPECT_EQ(fixes.size(), with_positions) << where;
        // Keeps the test from passing on almost nothing: if sp3_state refused nearly all
        // satellites and the source left them out too, the checks above would still agree.
        EXPECT_GT(with_positions, 20u) << where;
    }
}

TEST(PreciseOrbitSource, BroadcastAndPreciseAgreeThroughTheSource) {
    // The two kinds of source of one day give the same satellites within the
    // metres of the broadcast orbits (a wrong record or time scale in either
    // would put them kilometres apart).
    const auto broadcast = navigation_orbits(gps_navigation, {});
    // Restricts the precise source to GPS, the one system compared here.
    const std::vector<std::string> gps_only = {"G"};
    const auto precise = precise_orbits(gps_precise, gps_only);
    const GpsTime time = gps(2010, 7, 1, 9, 20, 0);
    const std::vector<SatelliteFix> precise_fixes = precise->fixes_at(time);
    int compared = 0;
    for (const SatelliteFix& fix : broadcast->fixes_at(time)) {
        // A satellite may be in one list only, for example when its broadcast record is unhealthy.
        // Such satellites are skipped, and the count after the loop makes sure that more than 25
        // were really compared.
        const SatelliteFix* other = find_fix(precise_fixes, fix.satellite);
        if (other == nullptr) continue;
        ++compared;
        // A GPS satellite moves at roughly 3 km/s over the rotating Earth, so mistaking UTC for
        // GPS time, 15 s apart in 2010, would shift it by about 45 km, far beyond the 15 m
        // allowed.
        EXPECT_LT(length(difference(fix.position_m, other->position_m)), 15.0) << fix.label;
        EXPECT_LT(length(difference(fix.velocity_m_s, other->velocity_m_s)), 0.01) << fix.label;
    }
    EXPECT_GT(compared, 25);
}

// The Julian date of a UTC instant, from the calendar.
double julian_date(int year, int month, int day, int hour, int minute, double second) {
    // Days are counted from 1970-01-01, whose midnight is Julian date 2440587.5. For 2006-06-26
    // 00:00 that is 13325 + 2440587.5 = 2453912.5; the time of day is added as a fraction of 86400
    // s.
    return static_cast<double>(days_from_civil(year, month, day)) + 2440587.5 +
           (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

TEST(TwoLineElementOrbitSource, PropagatesToTheUtcInstantOfTheGpsTime) {
    // 2006-06-26 00:00:00 UTC is 00:00:14 GPS time (14 leap seconds then):
    // a source that took GPS time for UTC would be 14 s (100 km for the low
    // orbit) late.
    const GpsTime time = gps_time_from_calendar({2006, 6, 26, 0, 0, 0.0}, TimeScale::utc);
    // Confirms the conversion first, so that a failure further down points to the propagation and
    // not to the leap seconds.
    ASSERT_EQ(time, gps(2006, 6, 26, 0, 0, 14));
    const double jd = julian_date(2006, 6, 26, 0, 0, 0);
    TextInput input = TextInput::open(element_sets);
    const std::vector<TwoLineElements> sets = read_two_line_elements(input);
    const auto source = two_line_element_orbits(element_sets, {});
    const std::vector<SatelliteFix> fixes = source->fixes_at(time);
    ASSERT_EQ(fixes.size(), sets.size());
    expect_sorted_and_unique(fixes, "three_satellites.tle");
    for (const TwoLineElements& set : sets) {
        // Satellites from element sets use the system letter 'T' with the catalogue number as
        // their number.
        const SatelliteFix* fix = find_fix(fixes, SatelliteId{'T', set.catalogue_number});
        ASSERT_NE(fix, nullptr) << set.name;
        EXPECT_EQ(fix->label, set.name);
        // Repeats the computation by hand: SGP4 takes minutes since the set's own epoch, hence the
        // difference in days times 1440.
        const Sgp4Result result = Sgp4(set).propagate((jd - set.epoch_julian_date()) * 1440.0);
        ASSERT_EQ(result.error, Sgp4Error::none) << set.name;
        // SGP4 gives its state in the TEME frame, in kilometres and km/s. It has to be turned to
        // the rotating Earth at the same Julian date before it can be compared with a fix, and the
        // factor 1000 below brings it to metres.
        const TemeState fixed = teme_to_earth_fixed(result.state, jd);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(fix->position_m[axis], fixed.position[axis] * 1000.0, 1e-3) << set.name << ", axis " << axis;
            EXPECT_NEAR(fix->velocity_m_s[axis], fixed.velocity[axis] * 1000.0, 1e-6) << set.name << ", axis " << axis;
        }
    }
    // The orbits as their kinds are. The geostationary satellite (1.00778
    // revolutions a day: a = 42 016 km, e = 0.0027, inclined 3.9 degrees)
    // within a(1 +- e) of the centre and all but still over the rotating
    // Earth (its inclination swings it north and south at up to 210 m/s);
    // the GPS one at 26 560 km.
    const SatelliteFix& geostationary = *find_fix(fixes, SatelliteId{'T', 24208});
    // The tolerance follows from the eccentricity: 0.0027 x 42 016 km is about 113 km, rounded up
    // to 120 km.
    EXPECT_NEAR(length(geostationary.position_m), 42.016e6, 0.12e6);
    EXPECT_LT(length(geostationary.velocity_m_s), 300.0);
    EXPECT_NEAR(length(find_fix(fixes, SatelliteId{'T', 28129})->position_m), 26.56e6, 0.2e6);
    const double low = length(find_fix(fixes, SatelliteId{'T', 6251})->position_m);
    // With an equatorial radius of 6378 km, these limits put the satellite between about 120 and
    // 720 km above the Earth.
    EXPECT_GT(low, 6.5e6);
    EXPECT_LT(low, 7.1e6);
}

TEST(TwoLineElementOrbitSource, SelectionByNumberOrName) {
    struct Case {
        std::vector<std::string> selection;
        std::vector<SatelliteId> expected;
    };
    // Numbers are compared by value, so "06251" finds 6251, and a name may contain blanks and
    // brackets. The result is ordered by number and not by the selection: naming NAVSTAR 53 before
    // 24208 still lists 24208 first.
    const std::vector<Case> cases = {
        {{}, {{'T', 6251}, {'T', 24208}, {'T', 28129}}},
        {{"24208"}, {{'T', 24208}}},
        {{"06251"}, {{'T', 6251}}},
        {{"DELTA 1 DEB"}, {{'T', 6251}}},
        {{"NAVSTAR 53 (USA 175)", "24208"}, {{'T', 24208}, {'T', 28129}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(two_line_element_orbits(element_sets, c.selection)->satellites(), c.expected) << joined(c.selection);
    }
}

TEST(TwoLineElementOrbitSource, OfSeveralSetsOfOneSatelliteTheNearestEpoch) {
    // The GPS satellite's set, and a copy ten days later (its checksum redone).
    TextInput input = TextInput::open(element_sets);
    const TwoLineElements navstar = read_two_line_elements(input)[2];
    const std::string first_line_1 = "1 28129U 03058A   06175.57071136 -.00000104  00000-0  10000-3 0   459";
    std::string line_1 = first_line_1;
    const std::string line_2 = "2 28129  54.7298 324.8098 0048506 266.2640  93.1663  2.00562768 18443";
    ASSERT_EQ(line_1.size(), 69u);
    // Replaces the 14 characters of the epoch field: year 06 and day 175.57 become day 185.57,
    // exactly ten days later. The replacement has the same length, so the fixed columns after it
    // do not move.
    line_1.replace(18, 14, "06185.57071136");
    // The last column holds the sum of the digits modulo 10. Changing 175 to 185 raises the sum by
    // one, so the old 9 becomes 0. This must follow the epoch change, or the digit would belong to
    // the old line.
    line_1[68] = static_cast<char>('0' + tle_checksum(line_1));
    const std::filesystem::path folder = std::filesystem::path(TAVO_TEST_WORK_DIR) / "orbit_source";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "two_epochs.tle").string();
    // The later set is written first, so a source that simply took the first or the last set in
    // the file would fail some case. The stream is a temporary, closed at the end of this
    // statement, which puts the text on disk before the source opens the file.
    std::ofstream(path, std::ios::binary) << "NAVSTAR 53\n" << line_1 << '\n' << line_2 << '\n'
                                          << "NAVSTAR 53\n" << first_line_1 << '\n' << line_2 << '\n';
    const TwoLineElements later = parse_two_line_elements(line_1, line_2, "later, line 1", "later, line 2");
    const auto source = two_line_element_orbits(path, {});
    // Two sets with one catalogue number count as a single satellite.
    ASSERT_EQ(source->satellites().size(), 1u);
    struct Case {
        const char* what;
        double julian_date;
        const TwoLineElements* expected;
    };
    const double first_epoch = navstar.epoch_julian_date();
    // The epochs are ten days apart, so the choice changes five days after the first. At four days
    // the later set is six days away and the first is used; at six days the later one is only four
    // days away.
    const std::vector<Case> cases = {
        {"a day after the first epoch", first_epoch + 1.0, &navstar},
        {"four days after the first epoch", first_epoch + 4.0, &navstar},
        {"six days after the first epoch", first_epoch + 6.0, &later},
        {"a day after the second epoch", first_epoch + 11.0, &later},
    };
    for (const Case& c : cases) {
        // The instant of GPS time of that Julian date of UTC (14 leap seconds in 2006).
        const double days = c.julian_date - 2444244.5;
        // 2444244.5 is the Julian date of the GPS epoch, 1980-01-06 00:00, so days counts from
        // there. The first case, one day after the epoch on day 175.57, gives about 9667.57 days.
        const GpsTime time = GpsTime::from_seconds(0, 0.0).plus(days * 86400.0 + 14.0);
        // at(0) throws if the list is empty, so a missing fix fails the test instead of reading
        // past the end.
        const SatelliteFix fix = source->fixes_at(time).at(0);
        const Sgp4Result result = Sgp4(*c.expected).propagate((c.julian_date - c.expected->epoch_julian_date()) * 1440.0);
        const TemeState fixed = teme_to_earth_fixed(result.state, c.julian_date);
        // Half a metre allows for rounding: near 2.45 million, neighbouring doubles are about 40
        // microseconds apart when read as days, and a GPS satellite moves some 0.16 m in that
        // time. A wrongly chosen set has to differ by more than this.
        EXPECT_NEAR(fix.position_m[0], fixed.position[0] * 1000.0, 0.5) << c.what;
        EXPECT_NEAR(fix.position_m[1], fixed.position[1] * 1000.0, 0.5) << c.what;
    }
}

TEST(TwoLineElementOrbitSource, PropagationStopNamesTheSatelliteAndTheTime) {
    // The low orbit with drag decays within years of its epoch.
    const std::vector<std::string> low_orbit = {"06251"};
    const auto source = two_line_element_orbits(element_sets, low_orbit);
    const std::string message = error_of([&] { source->fixes_at(gps(2016, 1, 1, 0, 0, 0)); });
    EXPECT_NE(message.find("three_satellites.tle, line 2"), std::string::npos) << message;
    EXPECT_NE(message.find("DELTA 1 DEB"), std::string::npos) << message;
    EXPECT_NE(message.find("2015-12-31 23:59:43"), std::string::npos) << message;  // UTC, 17 leap seconds
}

// Compares the source with satellite_positions called directly. Only the seconds of the week go
// into the almanac; the week number plays no part.
TEST(AlmanacOrbitSource, GivesTheAlmanacOrbitAtTheWeekSeconds) {
    const Constellation galileo = build_galileo_constellation();
    const auto source = almanac_orbits(galileo, 'E');
    for (const GpsTime& time : {gps(2010, 7, 1, 12, 0, 0), gps(2024, 3, 3, 23, 59, 30)}) {
        const WeekTime week = week_time(time, TimeScale::gps);
        // The function takes a float. Both instants fall on whole seconds, 388800 and 86370 of
        // their weeks, which a float holds exactly, so the comparisons below can ask for equality.
        const SlotPositions positions = satellite_positions(static_cast<float>(week.seconds), galileo);
        const std::vector<SatelliteFix> fixes = source->fixes_at(time);
        ASSERT_EQ(fixes.size(), 30u) << time_text(time);
        expect_sorted_and_unique(fixes, time_text(time));
        for (const SatellitePosition& position : positions) {
            // Slots with a PRN of zero or less have no counterpart in the source, which must give
            // exactly 30 fixes.
            if (position.prn <= 0) continue;
            const SatelliteFix* fix = find_fix(fixes, SatelliteId{'E', position.prn});
            ASSERT_NE(fix, nullptr) << time_text(time) << ", PRN " << position.prn;
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_EQ(fix->position_m[axis], position.position_m[axis]) << fix->label;
                EXPECT_EQ(fix->velocity_m_s[axis], position.velocity_m_s[axis]) << fix->label;
            }
        }
    }
    EXPECT_EQ(source->satellites().front(), (SatelliteId{'E', 1}));
}

// G05 is offered by both sources, and the combination must take it from the one listed first,
// while G06 can only come from the precise file.
TEST(CombinedOrbitSource, FirstSourceWinsAndOrderIsKept) {
    std::vector<std::unique_ptr<OrbitSource>> sources;
    const std::vector<std::string> one = {"G05"};
    // The order of insertion sets the priority: swapping these two lines would make the precise
    // position of G05 win.
    sources.push_back(navigation_orbits(gps_navigation, one));
    sources.push_back(precise_orbits(gps_precise, {}));
    const auto combined = combined_orbits(std::move(sources));
    const GpsTime time = gps(2010, 7, 1, 9, 20, 0);
    const std::vector<SatelliteFix> fixes = combined->fixes_at(time);
    expect_sorted_and_unique(fixes, "combined");
    // The source here is a temporary that ends with the statement; auto makes the fixes a vector
    // of their own, so they remain usable afterwards.
    const auto broadcast = navigation_orbits(gps_navigation, one)->fixes_at(time);
    const auto precise = precise_orbits(gps_precise, {})->fixes_at(time);
    // G05 is in the precise list too, so an equal count shows that it was replaced and not added a
    // second time.
    EXPECT_EQ(fixes.size(), precise.size());
    ASSERT_NE(find_fix(fixes, id("G05")), nullptr);
    EXPECT_EQ(find_fix(fixes, id("G05"))->position_m, broadcast.front().position_m);
    EXPECT_EQ(find_fix(fixes, id("G06"))->position_m, find_fix(precise, id("G06"))->position_m);
    // The single-satellite call must follow the same priority as the list.
    EXPECT_EQ(combined->fix(id("G05"), time)->position_m, broadcast.front().position_m);
}

}  // namespace
}  // namespace tavo
