// The SP3 reader and its interpolation: tabulated epochs left out and
// found again, the span and the gaps it refuses, and the faults of a file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orbit_statistics.h"
#include "orbits/sp3_orbits.h"

namespace tavo {
namespace {

// TAVO_SOURCE_DIR is a string the build defines, so the tests find their files from whatever
// folder they run in. The path ends in a slash and file names are appended directly.
const std::string data = std::string(TAVO_SOURCE_DIR) + "/tests/orbits/data/";

// The fields are taken on the GPS time scale, the one the file's header names, so the times
// compare exactly with the file's epochs and no leap seconds come in.
GpsTime gps(int year, int month, int day, int hour, int minute, double second) {
    return gps_time_from_calendar({year, month, day, hour, minute, second}, TimeScale::gps);
}

// Binary mode keeps the bytes as they are, so the edits below act on the real text. A file that
// cannot be opened gives an empty string here, not an error.
std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(Sp3Orbits, ReadsHeaderEpochsAndMissingValues) {
    const Sp3Orbits orbits = read_sp3_file(data + "igs15904.sp3");
    EXPECT_EQ(orbits.version, 'c');
    EXPECT_EQ(orbits.time_system, "GPS");
    EXPECT_DOUBLE_EQ(orbits.interval, 900.0);
    ASSERT_EQ(orbits.epochs.size(), 96u);
    // 96 epochs at 900 s make a day without its closing midnight: the last lies 95 x 900 s = 85500
    // s after the first, at 23:45.
    EXPECT_EQ(orbits.epochs.front(), gps(2010, 7, 1, 0, 0, 0.0));
    EXPECT_EQ(orbits.epochs.back(), gps(2010, 7, 1, 23, 45, 0.0));
    ASSERT_EQ(orbits.satellites.size(), 32u);
    // A satellite's samples run parallel to the epochs, so front() belongs to the first epoch and
    // samples[k] to epochs[k].
    const Sp3Sample& g01 = orbits.samples.at({'G', 1}).front();
    ASSERT_TRUE(g01.position.has_value());
    // Coordinates are tabulated in kilometres and kept in metres: 18392.619117 km becomes
    // 18392619.117 m.
    EXPECT_DOUBLE_EQ((*g01.position)[0], 18392.619117e3);
    EXPECT_FALSE(g01.clock.has_value()) << "999999.999999 is a missing clock";
    const Sp3Sample& g02 = orbits.samples.at({'G', 2}).front();
    // Clocks are tabulated in microseconds and kept in seconds, hence the factor 1e-6.
    EXPECT_DOUBLE_EQ(*g02.clock, 269.108429e-6);

    const Sp3Orbits mixed = read_sp3_file(data + "esa15253.sp3");
    EXPECT_EQ(mixed.satellites.size(), 48u);
    // Looking at both ends of the list tests the order of the satellites as well as their count,
    // across two satellite systems.
    EXPECT_EQ(mixed.satellites.front().name(), "G32");
    EXPECT_EQ(mixed.satellites.back().name(), "R08");
}

// SP3-d as SP3-c where the files agree, and its longer comment block.
TEST(Sp3Orbits, VersionD) {
    std::string text = file_text(data + "igs15904.sp3");
    // Just the two version characters change, so the fixed columns of the first line stay where
    // they were.
    text.replace(0, 2, "#d");
    const std::string comment = "/* FINAL ORBIT COMBINATION";
    // The added line goes in whole, with its newline, ahead of the existing comment. If that
    // comment were not found, insert would get npos and throw std::out_of_range.
    text.insert(text.find(comment), "/* a fifth comment line, which SP3-d allows\n");
    TextInput input = TextInput::from_text("d.sp3", text);
    const Sp3Orbits orbits = read_sp3(input);
    EXPECT_EQ(orbits.version, 'd');
    EXPECT_EQ(orbits.epochs.size(), 96u);
    EXPECT_EQ(orbits.satellites.size(), 32u);
    EXPECT_DOUBLE_EQ((*orbits.samples.at({'G', 2}).front().position)[0], -14889.160729e3);
}

// Each interior epoch left out in turn, for every satellite, is found again
// by the polynomial through its neighbours.
TEST(Sp3Orbits, DroppedEpochsInterpolatedWithinFiveCentimetres) {
    for (const char* name : {"igs15904.sp3", "esa15253.sp3"}) {
        const Sp3Orbits orbits = read_sp3_file(data + name);
        std::vector<double> interior, edges;
        // The first and last epochs stay: without them the time asked for would lie outside the
        // span of the positions, which sp3_state refuses. With 96 epochs, 1 to 94 are dropped in
        // turn.
        for (std::size_t epoch = 1; epoch + 1 < orbits.epochs.size(); ++epoch) {
            // A fresh copy for each epoch keeps the gap to one missing position. The epoch itself
            // stays in the list, so the indices still match.
            Sp3Orbits dropped = orbits;
            for (auto& [satellite, samples] : dropped.samples) samples[epoch].position.reset();
            for (const auto& [satellite, samples] : orbits.samples) {
                // A satellite with no tabulated position at this epoch offers nothing to compare
                // with.
                if (!samples[epoch].position) continue;
                const Sp3State state = sp3_state(dropped, satellite, orbits.epochs[epoch]);
                // The error is in metres. It counts as interior if five epochs remain on both
                // sides, enough to centre ten points: of 96 epochs, 5 to 90 are interior, and
                // epoch 5 has 0 to 4 before it and 6 to 10 after.
                const double error = length(difference(state.position, *samples[epoch].position));
                (epoch >= 5 && epoch + 5 < orbits.epochs.size() ? interior : edges).push_back(error);
            }
        }
        std::printf("%s: epochs left out and interpolated (10 points): interior %zu, median %.4f m, largest %.4f m; "
                    "within 4 epochs of an end %zu, largest %.4f m\n",
                    name, interior.size(), quantile(interior, 0.5), quantile(interior, 1.0), edges.size(),
                    quantile(edges, 1.0));
        // The count keeps the limit below from passing on few or no errors. Full tables of 96
        // epochs and 32 satellites give 86 x 32 = 2752. Errors near the ends are printed but have
        // no limit.
        EXPECT_GT(interior.size(), 1000u) << name;
        EXPECT_LT(quantile(interior, 1.0), 0.05) << name;
    }
}

// The polynomial's derivative against the change of the interpolated
// position, and at a tabulated epoch the tabulated position itself.
TEST(Sp3Orbits, VelocityAndTabulatedEpochs) {
    const Sp3Orbits orbits = read_sp3_file(data + "igs15904.sp3");
    const SatelliteId g05{'G', 5};
    // Midway between the epochs 12:00 and 12:15, so the state has to be interpolated.
    const GpsTime time = gps(2010, 7, 1, 12, 7, 30.0);
    const Sp3State state = sp3_state(orbits, g05, time);
    // A central difference over one second, from half a second before to half a second after. The
    // factor 1.0 is the division by that second, which makes the result metres per second.
    const Vector3d rate = scaled(
        difference(sp3_state(orbits, g05, time.plus(0.5)).position, sp3_state(orbits, g05, time.plus(-0.5)).position), 1.0);
    EXPECT_LT(length(difference(rate, state.velocity)), 1e-4);
    // Inertial speed (Earth-fixed velocity plus the Earth's rotation) of a
    // near-circular orbit: sqrt(mu / r) within the eccentricity's 2 %.
    const double earth_rate = 7.2921151467e-5;
    const Vector3d& r = state.position;
    // The added vector is the cross product of the Earth's rotation about z with r. For r = 26560
    // km the circular speed below is about 3874 m/s.
    const Vector3d inertial = sum(state.velocity, Vector3d{-earth_rate * r[1], earth_rate * r[0], 0.0});
    EXPECT_NEAR(length(inertial) / std::sqrt(3.986004418e14 / length(r)), 1.0, 0.02);
    // Epoch 10 is 02:30, ten steps of 15 minutes. Position may differ by a micrometre, but the
    // clock must be the tabulated one.
    const Sp3State tabulated = sp3_state(orbits, g05, orbits.epochs[10]);
    EXPECT_LT(length(difference(tabulated.position, *orbits.samples.at(g05)[10].position)), 1e-6);
    ASSERT_TRUE(tabulated.clock.has_value());
    EXPECT_DOUBLE_EQ(*tabulated.clock, *orbits.samples.at(g05)[10].clock);
}

TEST(Sp3Orbits, OutsideTheSpanAndInGapsRefused) {
    const std::string path = data + "igs15904.sp3";
    Sp3Orbits orbits = read_sp3_file(path);
    // G07 without 01:00 to 01:30: a gap of three epochs.
    for (std::size_t epoch = 4; epoch <= 6; ++epoch) orbits.samples.at({'G', 7})[epoch].position.reset();
    struct Case {
        const char* name;
        SatelliteId satellite;
        GpsTime time;
        std::string message;
    };
    // The messages are compared whole, with file, satellite and times. The gap is named by the
    // positions still present around it, epochs 3 (00:45) and 7 (01:45), not by the missing ones.
    const std::vector<Case> cases = {
        {"before the first epoch", {'G', 5}, gps(2010, 6, 30, 23, 59, 59.0),
         path + ": G05 at 2010-06-30 23:59:59.000 GPST is outside the span of its positions, 2010-07-01 00:00:00.000 "
                "GPST to 2010-07-01 23:45:00.000 GPST (nothing is extrapolated)"},
        {"after the last epoch", {'G', 5}, gps(2010, 7, 1, 23, 45, 0.5),
         path + ": G05 at 2010-07-01 23:45:00.500 GPST is outside the span of its positions, 2010-07-01 00:00:00.000 "
                "GPST to 2010-07-01 23:45:00.000 GPST (nothing is extrapolated)"},
        {"inside a gap", {'G', 7}, gps(2010, 7, 1, 1, 10, 0.0),
         path + ": G07 at 2010-07-01 01:10:00.000 GPST falls in a gap of its positions, 2010-07-01 00:45:00.000 GPST "
                "to 2010-07-01 01:45:00.000 GPST"},
        {"a satellite not in the file", {'R', 7}, gps(2010, 7, 1, 1, 0, 0.0), path + ": no precise orbit of R07"},
    };
    // ADD_FAILURE records the missing error and lets the remaining cases run. An exception of
    // another type is not caught here and ends the test as failed.
    for (const Case& c : cases) {
        try {
            sp3_state(orbits, c.satellite, c.time);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const InputError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.name;
        }
    }
    // At the ends themselves, and next to the gap, positions are given.
    EXPECT_NO_THROW(sp3_state(orbits, {'G', 5}, gps(2010, 7, 1, 23, 45, 0.0)));
    // 00:40 lies between two tabulated positions, 00:30 and 00:45, so it is answered although the
    // gap starts right after them.
    EXPECT_NO_THROW(sp3_state(orbits, {'G', 7}, gps(2010, 7, 1, 0, 40, 0.0)));
}

TEST(Sp3Orbits, FaultsOfTheFileNamed) {
    const std::string text = file_text(data + "igs15904.sp3");
    // Changes the first occurrence in a copy and leaves the original text for the next case. A
    // text that is not found is reported, since the case would otherwise run on an unchanged file.
    // The replacements used below have the length of what they replace, so columns do not move.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string changed = text;
        const auto at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) changed.replace(at, from.size(), to);
        return changed;
    };
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a file cut after its first epochs", text.substr(0, text.find("*  2010  7  1  1  0")),
         "cut.sp3: expected 96 epochs (the header's count), found 4"},
        {"a letter in a coordinate", replaced("PG03  23137.793666", "PG03  23137.79x666"),
         "cut.sp3, line 26: expected the x of G03 (km) (a number in columns 5-18), found '23137.79x666'"},
        {"a satellite the header does not list", replaced("PG03  23137.793666", "PG33  23137.793666"),
         "cut.sp3, line 26: expected a satellite of the header's list, found G33"},
        {"not an SP3 file", "#aP2010  7  1\n", "cut.sp3, line 1: expected an SP3-c or SP3-d file: '#c' or '#d' in columns 1-2"},
        {"a bad epoch", replaced("*  2010  7  1  0 15", "*  2010 17  1  0 15"),
         "cut.sp3, line 56: expected an epoch of year, month, day, hour, minute and second"},
    };
    for (const Case& c : cases) {
        try {
            // The name passed here, not a file on disk, is what the messages start with.
            TextInput input = TextInput::from_text("cut.sp3", c.text);
            read_sp3(input);
            ADD_FAILURE() << c.name << ": read without an error";
        } catch (const InputError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.name;
        }
    }
}

}  // namespace
}  // namespace tavo
