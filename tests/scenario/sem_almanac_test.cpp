/*
 * Checks the SEM almanac reader in two ways. The first test reads one set of satellites from a SEM
 * and a YUMA file, compares the records slot by slot, then propagates both constellations through
 * a day and compares positions and velocities, so a wrong unit or offset shows up in the orbit
 * too. The second feeds malformed almanacs built in memory to the reader and compares the start of
 * each error message, line number included.
 */
#include "scenario/sem_almanac.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "orbits/almanac_orbit.h"
#include "platform/text_file.h"
#include "scenario/almanac.h"

namespace tavo {
namespace {

// TAVO_SOURCE_DIR comes from the build as a string literal, so the fixtures are found without
// relying on the directory the tests run in.
const std::string folder = std::string(TAVO_SOURCE_DIR) + "/tests/scenario/";

Constellation read_yuma(const std::string& path) {
    Constellation c;
    read_almanac(path, c);
    return c;
}

// sem_week0377_2006.txt holds the first five records of the YUMA almanac
// yuma_week0377_2006.txt (PRN 1 to 5, PRN 5 unhealthy), its radians written
// as semicircles with 15 digits and the inclination as its offset from 0.3
// semicircles; YUMA carries no SVN, URA or configuration, written as 0.
TEST(SemAlmanac, SameSatellitesAsTheYumaAlmanac) {
    Constellation sem;
    read_sem_almanac(folder + "sem_week0377_2006.txt", sem);
    Constellation yuma = read_yuma(folder + "yuma_week0377_2006.txt");
    // Fatal on purpose: the loops below index slots 0 to 4, which mean nothing if fewer records
    // were read.
    ASSERT_EQ(sem.satellite_count, 5);
    EXPECT_TRUE(sem.dated);
    for (int k = 0; k < 5; ++k) {
        const AlmanacRecord& s = sem.slots[k];
        const AlmanacRecord& y = yuma.slots[k];
        SCOPED_TRACE("PRN " + std::to_string(k + 1));
        EXPECT_EQ(s.prn, y.prn);
        // YUMA keeps columns 29-30 of its health line ("06" of "063"), SEM
        // the whole word: the same satellites are healthy.
        EXPECT_EQ(s.health == 0, y.health == 0);
        EXPECT_EQ(s.week, y.week);
        EXPECT_EQ(sem.almanac_weeks[k], yuma.almanac_weeks[k]);
        // Weeks and times are whole numbers that both files can state exactly, so they compare
        // with ==. The fields below pass through different unit conversions and may differ by
        // rounding, hence EXPECT_FLOAT_EQ, which accepts 4 units in the last place.
        EXPECT_EQ(s.time_of_applicability, y.time_of_applicability);
        EXPECT_FLOAT_EQ(s.eccentricity, y.eccentricity);
        EXPECT_FLOAT_EQ(s.inclination, y.inclination);
        EXPECT_FLOAT_EQ(s.rate_of_right_ascension, y.rate_of_right_ascension);
        EXPECT_FLOAT_EQ(s.sqrt_semi_major_axis, y.sqrt_semi_major_axis);
        EXPECT_FLOAT_EQ(s.right_ascension_at_week, y.right_ascension_at_week);
        EXPECT_FLOAT_EQ(s.argument_of_perigee, y.argument_of_perigee);
        EXPECT_FLOAT_EQ(s.mean_anomaly, y.mean_anomaly);
        EXPECT_FLOAT_EQ(s.af0, y.af0);
        EXPECT_FLOAT_EQ(s.af1, y.af1);
    }
    // PRN 5 is the unhealthy one; the full word 63 must survive, not just its being nonzero.
    EXPECT_EQ(sem.slots[4].health, 63.0f);

    // Over a day from the time of applicability (GPS week 1401).
    yuma.satellite_count = 5;
    for (int hour = 0; hour <= 24; hour += 3) {
        // The last step, 319488 + 24 * 3600 = 405888, stays below the 604800 s of a week, so week
        // 1401 (377 + 1024) holds throughout. These whole seconds are exact in a float.
        const float t = 319488.0f + 3600.0f * static_cast<float>(hour);
        SlotPositions from_sem = satellite_positions(t, sem, 1401);
        SlotPositions from_yuma = satellite_positions(t, yuma, 1401);
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(from_sem[k].prn, from_yuma[k].prn);
            for (int axis = 0; axis < 3; ++axis) {
                // The tolerance scales with the coordinate: near 20,000,000 m adjacent floats are
                // 2 m apart, so 8 m passes, while close to zero almost nothing does.
                EXPECT_FLOAT_EQ(from_sem[k].position_m[axis], from_yuma[k].position_m[axis])
                    << "PRN " << k + 1 << " at hour " << hour << ", axis " << axis;
                EXPECT_FLOAT_EQ(from_sem[k].velocity_m_s[axis], from_yuma[k].velocity_m_s[axis])
                    << "PRN " << k + 1 << " at hour " << hour << ", axis " << axis;
            }
        }
    }
}

// A record with the orbit of the fixture's PRN 1 under the PRN given (the first
// line of its orbit replaced when one is given).
std::string record(int prn,
                   const std::string& orbit_1 = "  6.59799575800000E-03  1.49059295671426E-02 -2.39015207634250E-09") {
    // Each record takes nine lines, the closing blank one included, and orbit_1 is the fourth of
    // them. The line numbers expected below depend on this layout.
    return std::to_string(prn) + "\n0\n0\n" + orbit_1 +
           "\n  5.15368359400000E+03 -1.79664492611746E-01 -5.67040204898761E-01\n"
           "  1.48601293572084E-01  8.96453857400000E-05  3.63797880700000E-12\n0\n0\n\n";
}

TEST(SemAlmanac, MalformedAlmanacsNamed) {
    const std::string header = "2 TEST\n377 319488\n\n";
    const struct {
        std::string text;
        std::string message;  // the start of the error
    } cases[] = {
        {"", "sem.al3, after line 0: end of file, expected the number of records"},
        {"X TEST\n", "sem.al3, line 1: expected the number of records (a whole number above 0)"},
        {"32 TEST\n", "sem.al3, line 1: expected at most 31 records"},
        {"2 TEST\n377\n",
         "sem.al3, line 2: expected the week number and the time of applicability (s) (2 values), found 1"},
        {"2 TEST\n377 604800\n", "sem.al3, line 2: expected the time of applicability (s) from 0 to below 604800"},
        {header + record(1), "sem.al3, after line 12: end of file, expected the PRN of record 2 of 2"},
        {header + record(1) + record(2) + record(3),
         "sem.al3, line 22: expected the end of the file after the 2 records"},
        {header + record(1) + record(1),
         "sem.al3, line 13: expected a PRN that no other record holds (record 2 of 2 repeats the PRN 1 of record 1)"},
        {header + record(64), "sem.al3, line 4: expected the PRN from 1 to 63, found \"64\""},
        {header + record(1, "  1.0E+00  1.49E-02 -2.39E-09"),
         "sem.al3, line 7: expected the eccentricity from 0 to below 1"},
        {header + record(1, "  6.5E-03  1.49E-02"),
         "sem.al3, line 7: expected the eccentricity, the inclination offset and the rate of right ascension (3 "
         "values), found 2"},
        {header + record(1, "  6.5E-03  1.49E-02 -2.3x9E-09"),
         "sem.al3, line 7: expected a number for the rate of right ascension (semicircles/s), found \"-2.3x9E-09\""},
        {header + record(1, "  6.5E-03  0.8 -2.39E-09"),
         "sem.al3, line 7: expected the inclination offset (semicircles) from -0.3 to 0.7"},
        {header + record(1, "  0.9  0.01 -2.39E-09"),
         "sem.al3, line 7: expected an orbit whose perigee is above the Earth"},
    };
    // Each case gets a fresh input and constellation, so nothing left by a failed read reaches the
    // next. In the last case, an eccentricity of 0.9 with a semi-major axis of 5153.68² m, about
    // 26,560 km, puts the perigee some 2,656 km from the Earth's centre, well inside it.
    for (const auto& c : cases) {
        TextInput input = TextInput::from_text("sem.al3", c.text);
        Constellation constellation;
        try {
            read_sem_almanac(input, constellation);
            // Reached only when the reader accepted the text; the failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << c.message << ": no error";
        } catch (const InputError& error) {
            // rfind with position 0 can match only at the start, so 0 means the error begins with
            // the expected text and may continue after it.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what() << "\nexpected: " << c.message;
        }
    }
    Constellation constellation;
    // The overload taking a path must report a file that cannot be opened with the same exception
    // type as bad content.
    EXPECT_THROW(read_sem_almanac(folder + "no_such_almanac.al3", constellation), InputError);
}

}  // namespace
}  // namespace tavo
