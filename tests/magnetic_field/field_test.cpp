// The geomagnetic field model: block selection, the synthesis against an
// independent double-precision evaluation of the same coefficients (potential
// differentiated numerically in an Earth-fixed frame), the grid variation and
// the remembered point.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "magnetic_field/magnetic_field.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

const std::string program_folder = std::string(TAVO_SOURCE_DIR) + "/data/";

// Builds a complete block: 65 lines (2 + 3 + ... + 11) with degree 1 to 10 outside and order 0 to
// degree inside, all zero except those given. The block runs for five years from first_year, and
// its epoch is that first year, so yearly rates count from there.
IgrfBlock block_with(float first_year, std::vector<IgrfCoefficientLine> nonzero) {
    IgrfBlock block;
    block.name = "TEST" + std::to_string(static_cast<int>(first_year));
    block.epoch = first_year;
    block.max_degrees = {10, 10, 0};
    block.first_year = first_year;
    block.last_year = first_year + 5.0f;
    block.min_altitude_km = -1.0f;
    block.max_altitude_km = 600.0f;
    for (int n = 1; n <= 10; ++n)
        for (int m = 0; m <= n; ++m) {
            IgrfCoefficientLine line{n, m};
            // The search does not stop at the first match, so of two given lines with the same
            // degree and order the later one wins. The single-harmonic test relies on this when
            // its harmonic is (1, 1), which is also in its tilted dipole.
            for (const IgrfCoefficientLine& given : nonzero)
                if (given.degree == n && given.order == m) line = given;
            block.lines.push_back(line);
        }
    return block;
}

// Writes the blocks as text and reads them back, so tests that use it exercise the writer and the
// reader as well. The prefix goes out as a line of its own even when empty, so the reader meets a
// line that belongs to no block before the first one.
IgrfCoefficientFile file_of(const std::vector<IgrfBlock>& blocks, const std::string& prefix = "") {
    std::ostringstream text;
    TextOutput output(text, "igrf");
    output.write_line(prefix);
    for (const IgrfBlock& block : blocks) write_igrf_block(output, block);
    TextInput input = TextInput::from_text("igrf", text.str());
    return IgrfCoefficientFile::read(input);
}

// ---------------------------------------------------------------------------
// Independent evaluation: Schmidt semi-normalised functions from the classic
// unnormalised recurrence, the potential in double, B = -grad V by central
// differences in Earth-fixed Cartesian coordinates, then the geodetic frame.

constexpr double semi_major = 6378.137;
// With the semi-major axis above, the WGS 84 ellipsoid in km.
constexpr double semi_minor = 6356.7523142;
// The radius in km to which the IGRF coefficients refer; at this distance every power of a/r in
// the potential is 1.
constexpr double reference_radius = 6371.2;
constexpr double radians = 3.14159265358979323846 / 180.0;

// Starts from P(m,m) = (2m - 1)!! s^m, without the alternating sign some definitions carry, climbs
// in degree at fixed order, and normalises at the end. Degree 2, order 0 at x = 0.5 runs 1, 0.5,
// (3 x 0.5 x 0.5 - 1 x 1) / 2 = -0.125; the factor there is 1. Degree 1, order 1 gives s itself,
// as sqrt(2 x 1/2) = 1.
double schmidt_legendre(int n, int m, double x) {
    // Rounding can put x a hair outside -1 to 1 near the poles; without the clamp the root would
    // be NaN.
    const double s = std::sqrt(std::max(0.0, 1.0 - x * x));
    double p_mm = 1.0;
    for (int k = 1; k <= m; ++k) p_mm *= (2.0 * k - 1.0) * s;
    // The function of degree m - 1 and order m is 0, which lets the first pass use the same
    // recurrence as the later ones.
    double previous = 0.0, current = p_mm;
    for (int degree = m + 1; degree <= n; ++degree) {
        const double next = ((2.0 * degree - 1.0) * x * current - (degree + m - 1.0) * previous) / (degree - m);
        previous = current;
        current = next;
    }
    double factorial_ratio = 1.0;  // (n - m)! / (n + m)!
    // Divides only by the factors the two factorials do not share: n = 2, m = 1 gives 1 / (2 x 3)
    // = 1!/3!.
    for (int k = n - m + 1; k <= n + m; ++k) factorial_ratio /= k;
    return std::sqrt((m == 0 ? 1.0 : 2.0) * factorial_ratio) * current;
}

struct Cartesian {
    double x, y, z;
};

// Potential in nT km at an Earth-fixed point in km, so its gradient per km comes out in nT. The
// coefficients are moved linearly from the block's epoch: g = -2300 with a rate of 5 is -2285
// three years later.
double potential(const IgrfBlock& block, double time, const Cartesian& p) {
    const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    const double cos_theta = p.z / r;
    const double phi = std::atan2(p.y, p.x);
    double sum = 0.0;
    for (const IgrfCoefficientLine& line : block.lines) {
        const double g = line.g + (time - block.epoch) * line.g_rate;
        const double h = line.h + (time - block.epoch) * line.h_rate;
        sum += std::pow(reference_radius / r, line.degree + 1) *
               (g * std::cos(line.order * phi) + h * std::sin(line.order * phi)) *
               schmidt_legendre(line.degree, line.order, cos_theta);
    }
    return reference_radius * sum;
}

// Declination and inclination in degrees, positive to the east and downwards; intensity in nT.
struct Reference {
    double declination, inclination, intensity;
};

// Takes a geodetic latitude and an altitude above the ellipsoid, both turned into Earth-fixed
// Cartesian coordinates. The field is then split along the ellipsoid's own north, east and down,
// not along the radius, as the two directions differ away from the equator and the poles.
Reference reference_field(const IgrfBlock& block, double altitude, double latitude, double longitude, double time) {
    const double lat = latitude * radians, lon = longitude * radians;
    const double e2 = 1.0 - (semi_minor * semi_minor) / (semi_major * semi_major);
    const double normal = semi_major / std::sqrt(1.0 - e2 * std::sin(lat) * std::sin(lat));
    const Cartesian p{(normal + altitude) * std::cos(lat) * std::cos(lon),
                      (normal + altitude) * std::cos(lat) * std::sin(lon),
                      (normal * (1.0 - e2) + altitude) * std::sin(lat)};
    // Short enough that the curvature of the potential does not matter, long enough that rounding
    // does not either: doubles near 2e8 nT km are 3e-8 apart, which over 0.02 km is about 1e-6 nT.
    constexpr double step = 0.01;  // km
    auto derivative = [&](double dx, double dy, double dz) {
        return (potential(block, time, {p.x + dx, p.y + dy, p.z + dz}) -
                potential(block, time, {p.x - dx, p.y - dy, p.z - dz})) / (2.0 * step);
    };
    const Cartesian field{-derivative(step, 0, 0), -derivative(0, step, 0), -derivative(0, 0, step)};
    const double north = -std::sin(lat) * std::cos(lon) * field.x - std::sin(lat) * std::sin(lon) * field.y +
                         std::cos(lat) * field.z;
    const double east = -std::sin(lon) * field.x + std::cos(lon) * field.y;
    const double down = -(std::cos(lat) * std::cos(lon) * field.x + std::cos(lat) * std::sin(lon) * field.y +
                          std::sin(lat) * field.z);
    const double horizontal = std::hypot(north, east);
    // The horizontal part is never negative, so the inclination stays within -90 to 90 degrees,
    // while the declination can take the full circle.
    return {std::atan2(east, north) / radians, std::atan2(down, horizontal) / radians, std::hypot(horizontal, down)};
}

// ---------------------------------------------------------------------------

TEST(IgrfBlockSelection, FirstBlockWhoseValidityPlusFiveReachesTheTime) {
    // Neighbouring blocks share a year, and that year belongs to the earlier one: 2000 gives the
    // block of 1995, and 2010 still gives that of 2005. There is no lower limit, so 1990 gets the
    // first block.
    const IgrfCoefficientFile file = file_of({block_with(1995, {}), block_with(2000, {}), block_with(2005, {})});
    struct Case {
        float time, expected_first_year;
    };
    for (const Case c : {Case{2004, 2000}, Case{2001, 2000}, Case{2000, 1995}, Case{1990, 1995},
                         Case{2005.5f, 2005}, Case{2010, 2005}}) {
        const IgrfBlock* block = file.block_for(c.time);
        ASSERT_NE(block, nullptr) << c.time;
        EXPECT_EQ(block->first_year, c.expected_first_year) << c.time;
    }
    // Past the end of the last block there is no block at all, not the nearest one.
    EXPECT_EQ(file.block_for(2010.01f), nullptr);
}

TEST(IgrfBlockSelection, LinesBeforeAndBetweenBlocksAreSkipped) {
    const IgrfCoefficientFile file = file_of({block_with(1995, {}), block_with(2000, {})}, "comment line");
    ASSERT_EQ(file.blocks().size(), 2u);
    EXPECT_EQ(file.blocks()[1].name, "TEST2000");
    EXPECT_EQ(file.blocks()[1].lines.size(), static_cast<std::size_t>(igrf_block_lines));
}

TEST(IgrfBlockSelection, CutOrMalformedBlocksAreReadErrors) {
    std::ostringstream text;
    TextOutput output(text, "igrf");
    write_igrf_block(output, block_with(2000, {}));
    const std::string whole = text.str();
    // The search starts before the final newline, so it finds the one that ends the last line but
    // one; the text loses exactly its last coefficient line and still ends in a newline.
    const std::string cut = whole.substr(0, whole.rfind('\n', whole.size() - 2) + 1);
    std::string malformed = whole;
    // Overwrites the fifth to seventh characters of the second line, leaving its length and the
    // number of lines unchanged.
    malformed.replace(malformed.find('\n') + 5, 3, "abc");
    for (const std::string& bad : {cut, malformed}) {
        TextInput input = TextInput::from_text("igrf", bad);
        EXPECT_THROW(IgrfCoefficientFile::read(input), InputError);
    }
}

// The only block ends in 2005, so initialising for 2020 finds nothing and must leave the model as
// it was: zero in a fresh one, the block of 2000 in one already initialised for 2003.
TEST(GeomagneticFieldModel, ZeroFieldBeforeAnyBlockAndPreviousBlockWhenNoneSuits) {
    const IgrfCoefficientFile file = file_of({block_with(2000, {{1, 0, -30000.0f}})});
    GeomagneticField field;
    field.init_geomagnetic_field(file, 2020.0f);
    EXPECT_EQ(field.geomagnetic_field(0, 30, 10, 2020).total_intensity_nt, 0.0f);
    field.init_geomagnetic_field(file, 2003.0f);
    const float intensity = field.geomagnetic_field(0, 30, 10, 2003).total_intensity_nt;
    // A dipole has g10 x sqrt(1 + 3 sin^2 latitude) at the surface, about 39700 nT at 30 degrees.
    EXPECT_GT(intensity, 30000.0f);
    field.init_geomagnetic_field(file, 2020.0f);
    EXPECT_EQ(field.geomagnetic_field(0, 30, 10, 2003).total_intensity_nt, intensity);
}

// For g10 alone at the reference radius the radial part is 2 g10 sin(latitude) and the southward
// part g10 cos(latitude). At 45 degrees that is -42426 and -21213 nT, and longitude plays no part.
// The first argument here is the distance from the Earth's centre, not an altitude.
TEST(GeomagneticFieldModel, AxialDipoleOnTheReferenceSphere) {
    const float g10 = -30000.0f;
    GeomagneticField field;
    field.init_geomagnetic_field(file_of({block_with(2000, {{1, 0, g10}})}), 2000.0f);
    struct Case {
        float latitude, radial, theta;
    };
    const float c45 = std::sqrt(0.5f);
    for (const Case c : {Case{0, 0, g10}, Case{90, 2 * g10, 0}, Case{-90, -2 * g10, 0},
                         Case{45, 2 * g10 * c45, g10 * c45}}) {
        const SphericalFieldComponents b = field.spherical_field(6371.2f, c.latitude, 33.0f, 2000.0f);
        EXPECT_NEAR(b.radial_nt, c.radial, 0.05) << c.latitude;
        EXPECT_NEAR(b.theta_nt, c.theta, 0.05) << c.latitude;
        EXPECT_NEAR(b.phi_nt, 0.0f, 0.05) << c.latitude;
    }
}

TEST(GeomagneticFieldModel, SingleHarmonicsAgreeWithTheIndependentEvaluation) {
    // Degree, order, g, h, then the yearly rates of g and h; what is left out is 0. At 2003 the
    // last entry amounts to g = 180 and h = -120.
    const std::vector<IgrfCoefficientLine> harmonics = {
        {1, 1, -2000.0f, 5000.0f}, {2, 0, -2500.0f}, {2, 2, 1700.0f, -700.0f},
        {3, 1, -2300.0f, -100.0f, 5.0f, 3.0f}, {6, 4, 120.0f, -80.0f}, {10, 10, 20.0f, 30.0f},
        // Only a yearly variation at the highest degree: the synthesis must still reach it.
        {8, 5, 0.0f, 0.0f, 60.0f, -40.0f}};
    for (const IgrfCoefficientLine& harmonic : harmonics) {
        // With a tilt, so that no component of the dipole alone is exactly 0.
        const IgrfBlock block = block_with(2000, {{1, 0, -30000.0f}, {1, 1, -2000.0f, 5000.0f}, harmonic});
        GeomagneticField field;
        field.init_geomagnetic_field(file_of({block}), 2003.0f);
        for (const float latitude : {-75.0f, -20.0f, 3.0f, 52.0f, 89.5f}) {
            const GeomagneticElements e = field.geomagnetic_field(120.0f, latitude, -61.0f, 2003.0f);
            // The reference works from the block in memory, while the model has read it from text,
            // so the tolerances also cover the rounding of the written numbers.
            const Reference r = reference_field(block, 120.0, latitude, -61.0, 2003.0);
            const std::string where = "degree " + std::to_string(harmonic.degree) + " order " +
                                      std::to_string(harmonic.order) + " latitude " + std::to_string(latitude);
            EXPECT_NEAR(e.total_intensity_nt, r.intensity, 0.5) << where;
            EXPECT_NEAR(e.declination_deg, r.declination, 0.01) << where;
            EXPECT_NEAR(e.inclination_deg, r.inclination, 0.01) << where;
        }
    }
}

// One model serves all the cases, and their years jump back and forth, so anything left over from
// an earlier block would show as a difference. Years such as 1965, 2000 and 2020 lie on a block
// boundary and are computed from the block before, at the far end of its five years.
TEST(GeomagneticFieldModel, ShippedCoefficientsAgreeWithTheIndependentEvaluation) {
    const IgrfCoefficientFile file = IgrfCoefficientFile::read_program_folder(program_folder);
    struct Case {
        float altitude, latitude, longitude, time;
    };
    const Case cases[] = {{0, 40.0f, -105.0f, 2020.0f}, {0, 51.5f, -0.1f, 1965.0f}, {300, -12.0f, -77.0f, 1987.3f},
                          {0, 35.7f, 139.7f, 2004.0f},  {600, 5.0f, 20.0f, 2012.6f}, {0, -33.9f, 18.4f, 2029.0f},
                          {50, -30.0f, -50.0f, 1999.9f}, {0, 69.7f, 18.9f, 2000.0f}};
    GeomagneticField field;
    for (const Case& c : cases) {
        field.init_geomagnetic_field(file, c.time);
        const GeomagneticElements e = field.geomagnetic_field(c.altitude, c.latitude, c.longitude, c.time);
        // The dereference needs a year no later than 2030, where the last block ends.
        const Reference r = reference_field(*file.block_for(c.time), c.altitude, c.latitude, c.longitude, c.time);
        EXPECT_NEAR(e.total_intensity_nt, r.intensity, 0.5) << c.latitude << " " << c.longitude << " " << c.time;
        EXPECT_NEAR(e.declination_deg, r.declination, 0.01) << c.latitude << " " << c.longitude << " " << c.time;
        EXPECT_NEAR(e.inclination_deg, r.inclination, 0.01) << c.latitude << " " << c.longitude << " " << c.time;
    }
}

// East has no direction of its own at a pole, so the value there must be the limit along the given
// meridian. The neighbouring point is at 89.9991 degrees, some 100 m away, on the same longitude.
TEST(GeomagneticFieldModel, EastComponentIsContinuousAtThePoles) {
    const IgrfCoefficientFile file = IgrfCoefficientFile::read_program_folder(program_folder);
    GeomagneticField field;
    field.init_geomagnetic_field(file, 2020.0f);
    for (const float pole : {90.0f, -90.0f}) {
        const GeomagneticElements at_pole = field.geomagnetic_field(0, pole, 0, 2020);
        const GeomagneticElements near_pole = field.geomagnetic_field(0, pole * 0.99999f, 0, 2020);
        EXPECT_NEAR(at_pole.declination_deg, near_pole.declination_deg, 0.05) << pole;
        EXPECT_NEAR(at_pole.total_intensity_nt, near_pole.total_intensity_nt, 1.0) << pole;
    }
}

// Grid variation is declination minus east longitude in the north and plus east longitude in the
// south, from 55 degrees polewards. The sign in each case applies to the absolute longitude, so
// 100 W in the south has -1.
TEST(GeomagneticFieldModel, GridVariationByQuadrant) {
    const IgrfCoefficientFile file = IgrfCoefficientFile::read_program_folder(program_folder);
    GeomagneticField field;
    field.init_geomagnetic_field(file, 2010.0f);
    struct Case {
        float latitude, longitude, sign_of_longitude_term;
    };
    for (const Case c : {Case{60, -30, +1}, Case{60, 30, -1}, Case{-70, 120, +1}, Case{-56, -100, -1},
                         Case{55, 0, -1}}) {
        const GeomagneticElements e = field.geomagnetic_field(0, c.latitude, c.longitude, 2010);
        float expected = e.declination_deg + c.sign_of_longitude_term * std::fabs(c.longitude);
        // One turn is enough, since declination and longitude are each at most 180 in size: 100 +
        // 120 = 220 becomes -140.
        if (expected > 180) expected -= 360;
        if (expected < -180) expected += 360;
        EXPECT_FLOAT_EQ(e.grid_variation_deg, expected) << c.latitude << " " << c.longitude;
    }
    // Between the two polar regions there is no grid variation and -999 stands in its place; 54.9
    // S is just outside.
    EXPECT_EQ(field.geomagnetic_field(0, 40, 10, 2010).grid_variation_deg, -999.0f);
    EXPECT_EQ(field.geomagnetic_field(0, -54.9f, 10, 2010).grid_variation_deg, -999.0f);
}

// The geodetic conversion depends on altitude and latitude only. A new longitude or time must
// reuse it, and a new altitude must repeat it, which the counter shows.
TEST(GeomagneticFieldModel, RemembersThePointAndGivesReinitialisedResults) {
    const IgrfCoefficientFile file = IgrfCoefficientFile::read_program_folder(program_folder);
    GeomagneticField field;
    field.init_geomagnetic_field(file, 2012.0f);
    const GeomagneticElements first = field.geomagnetic_field(200, 45, 7, 2012);
    const GeomagneticElements again = field.geomagnetic_field(200, 45, 7, 2012);
    EXPECT_EQ(field.coordinate_conversions(), 1);
    EXPECT_EQ(first.total_intensity_nt, again.total_intensity_nt);
    EXPECT_EQ(first.declination_deg, again.declination_deg);
    field.geomagnetic_field(200, 45, 8, 2012.5f);
    EXPECT_EQ(field.coordinate_conversions(), 1);
    field.geomagnetic_field(210, 45, 8, 2012.5f);
    EXPECT_EQ(field.coordinate_conversions(), 2);

    // After other years and points, a new initialisation computes what a fresh model does.
    field.init_geomagnetic_field(file, 1971.0f);
    // Leaves the model with another year's block and another position before it returns to 2012.
    field.spherical_field(9000.0f, 10, 20, 1971.0f);
    field.init_geomagnetic_field(file, 2012.0f);
    const GeomagneticElements later = field.geomagnetic_field(200, 45, 7, 2012);
    // Exact equality is meant: the same inputs must pass through the same arithmetic, whatever was
    // computed in between.
    EXPECT_EQ(later.total_intensity_nt, first.total_intensity_nt);
    EXPECT_EQ(later.inclination_deg, first.inclination_deg);
}

TEST(GeomagneticDataFile, BlocksInAscendingEpochsWithPublishedCoefficients) {
    const IgrfCoefficientFile file = IgrfCoefficientFile::read_program_folder(program_folder);
    ASSERT_EQ(file.blocks().size(), 26u);  // 1900 to 2025
    for (std::size_t k = 0; k < file.blocks().size(); ++k) {
        const IgrfBlock& block = file.blocks()[k];
        // Whole years of this size are exact in float, so no tolerance is needed.
        EXPECT_EQ(block.epoch, 1900.0f + 5.0f * k);
        EXPECT_EQ(block.first_year, block.epoch);
        EXPECT_EQ(block.last_year, block.epoch + 5.0f);
        // The year follows a four-character prefix in the name.
        EXPECT_EQ(block.name.substr(4), std::to_string(1900 + 5 * k));
        ASSERT_EQ(block.lines.size(), static_cast<std::size_t>(igrf_block_lines));
        EXPECT_EQ(block.lines.back().degree, 10);
        EXPECT_EQ(block.lines.back().order, 10);
    }
    // Axial dipole terms of the IGRF tables: 1965 -30334 nT, 2020 -29403.4 nT (its variation
    // there is the step to 2025, -29350.0 nT), and the 2025 predictive variation 12.6 nT/year.
    EXPECT_EQ(file.blocks()[13].lines[0].g, -30334.0f);
    // A block's index is (year - 1900) / 5, so 2020 is 24 and 2025 is 25; the first line of a
    // block is degree 1, order 0.
    EXPECT_NEAR(file.blocks()[24].lines[0].g, -29403.4f, 0.01f);
    // The block of 2020 has to arrive at the value of 2025, because a time of exactly 2025 is
    // still computed from it. The tolerance allows an error of 0.01 nT/year in the rate,
    // multiplied by five years.
    EXPECT_NEAR(file.blocks()[24].lines[0].g + 5.0f * file.blocks()[24].lines[0].g_rate, -29350.0f, 0.05f);
    EXPECT_NEAR(file.blocks()[25].lines[0].g_rate, 12.6f, 1e-4f);
}

}  // namespace
}  // namespace tavo
