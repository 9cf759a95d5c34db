/*
 * Checks character by character the fixed-column text that the geometry record writers produce.
 * Each test passes known values to one or more writers, which append to the string stream behind
 * the fixture's output, and compares the whole text with expected lines built from counted blanks.
 * The order of the calls within a test therefore matters, as do blank lines and trailing blanks.
 */
#include "driver/geometry_records.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/text_file.h"

namespace tavo {
namespace {

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// Each line gets its own newline, so "" stands for a blank line, and a last record written without
// its newline does not match.
std::string lines(std::initializer_list<std::string> all) {
    std::string text;
    for (const std::string& line : all) text += line + "\n";
    return text;
}

class Records : public ::testing::Test {
protected:
    std::string written() const { return text_.str(); }
    std::ostringstream text_;
    // Declared after text_ because members are initialised in declaration order and this one needs
    // a finished stream. Googletest builds a new fixture for each test, so the text starts empty.
    TextOutput out_{text_};
};

TEST_F(Records, StationTitlesOfTheSynthesisFiles) {
    std::string name = "Toulouse";
    // The padding to 50 characters is part of the expected line: a writer that trimmed the name
    // would fail.
    name.resize(50, ' ');
    write_station_titles(name, 43.6f, 1.4333f, 0.15f, out_);
    EXPECT_EQ(written(), lines({"ground station name : " + blanks(30) + name,
                                "ground station coordinates :" + blanks(10) + "latitude =    43.60 longitude = " +
                                    "    1.43 altitude =     0.15",
                                ""}));
}

TEST_F(Records, StationCoordinatesOnTheConsole) {
    // The float nearest to -12.345 is slightly larger in magnitude, so it prints as -12.35. The
    // altitude has no decimals but keeps its point: 1.4 becomes "1.".
    write_station_coordinates(-12.345f, 301.5f, 1.4f, out_);
    EXPECT_EQ(written(), lines({"", blanks(22) + "ground station coordinates", "",
                                blanks(17) + "latitude" + blanks(5) + "longitude" + blanks(5) + "altitude",
                                blanks(17) + "degrees N" + blanks(4) + "degrees E" + blanks(8) + "km", "",
                                blanks(17) + " -12.35" + blanks(6) + " 301.50" + blanks(5) + "      1."}));
}

TEST_F(Records, AlmanacWeekFrequencyAndSatellitesInView) {
    write_almanac_week(38, out_);
    // Floats are 128 Hz apart here, so this is really 1575420032 Hz; the extra 32 Hz vanish in the
    // three decimals of the MHz value.
    write_operating_frequency(1.57542e9f, out_);
    write_satellites_in_view(9, out_);
    EXPECT_EQ(written(), lines({"", "", blanks(30) + "yuma file for week number   38", "",
                                "operating frequency = 1575.420 MHz", "", "  9 satellites in view", ""}));
}

TEST_F(Records, LinkHeadingsBySatelliteAndByLink) {
    write_satellite_heading(12, 1.598062e9f, out_);
    write_link_heading(3, 1.2276e9f, out_);
    const std::string rule = blanks(6) + std::string(17, '-');
    EXPECT_EQ(written(), lines({"", blanks(5) + " PRN number    12", rule,
                                blanks(5) + " operating frequency = 1598.062MHz", "",
                                blanks(5) + " link number     3", rule,
                                blanks(5) + " operating frequency = 1227.600MHz"}));
}

TEST_F(Records, SatelliteLocationAndNotVisible) {
    // Five different values, so that two swapped fields would show. 359.994 rounds down to 359.99
    // and does not reach 360.00.
    write_satellite_location({13.5f, 12.25f, -45.678f, 359.994f, 20182.4f}, out_);
    write_not_visible(out_);
    EXPECT_EQ(written(),
              lines({"", blanks(25) + "satellite location", "",
                     blanks(5) + " local time" + blanks(3) + "universal time" + blanks(5) + "latitude" + blanks(7) +
                         "longitude" + blanks(5) + "altitude",
                     blanks(5) + " at  ground  station (hours)" + blanks(5) + "degrees N" + blanks(6) + "degrees E" +
                         blanks(8) + "km",
                     "", blanks(7) + " 13.50" + blanks(8) + " 12.25" + blanks(12) + "-45.68" + blanks(8) + " 359.99" +
                             blanks(6) + "  20182.",
                     "", blanks(5) + " the satellite is not visible"}));
}

TEST_F(Records, HistoryAlmanacTableListsTheSatellitesEverVisible) {
    Constellation c;
    for (int slot = 0; slot < 3; ++slot) {
        AlmanacRecord& r = c.slots[slot];
        r.prn = static_cast<float>(10 + slot);
        r.sqrt_semi_major_axis = 5153.5f;
        r.eccentricity = 0.925e-2f;
        r.inclination = 0.9785563f;             // 56.0672 degrees
        r.argument_of_perigee = -1.0f;          // -57.2958 degrees
        r.right_ascension_at_week = 3.0f;       // 171.8873 degrees
        r.mean_anomaly = 0.5f;                  // 28.6479 degrees
    }
    c.satellite_count = 3;
    SlotPositions positions{};
    // The satellites stand 26000 km from the centre, while the table expects 26558.562 km, which
    // comes from the almanac's square root and not from these positions.
    for (int slot = 0; slot < 3; ++slot) positions[slot] = {10 + slot, {26000e3f, 0.0f, 0.0f}};
    SatelliteList list;
    list.update(positions);
    // Marked in the order 2, 0, yet the rows come out as PRN 10, then PRN 12. PRN 11 is in the
    // list but never marked, so it gets no row.
    list.mark_visible(2);
    list.mark_visible(0);
    write_history_almanac_table(c, list, out_);
    // 5153.5^2 = 26558562.25 m: 26558.562 km.
    const std::string record_tail = blanks(5) + "26558.562" + blanks(8) + " 0.925E-02" + blanks(8) + "  56.067" +
                                    blanks(11) + " -57.296" + blanks(7) + " 171.887" + blanks(6) + "  28.648";
    EXPECT_EQ(written(), lines({"", "",
                                " PRN" + blanks(4) + "Semi-major axis" + blanks(4) + "Eccentricity" + blanks(6) +
                                    "Inclination" + blanks(4) + "Argument of perigee" + blanks(4) + "RAAN" +
                                    blanks(6) + "Mean anomaly",
                                "", "  10" + record_tail, "  12" + record_tail}));
}

}  // namespace
}  // namespace tavo
