// The dip equator and the lines of 15 degrees of dip latitude traced through
// the field model, against places known to lie on them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "magnetic_field/dip_latitude_lines.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

const std::string igrf_file = std::string(TAVO_SOURCE_DIR) + "/data/geophysical data/igrf";

IgrfCoefficientFile coefficients() {
    TextInput file = TextInput::open(igrf_file);
    return IgrfCoefficientFile::read(file);
}

TEST(DipLatitude, InclinationAndDipLatitudeAreTheDipoleRelation) {
    struct Case {
        double dip_latitude_deg, inclination_deg;
    };
    // tan I = 2 tan(dip latitude): 15 deg gives atan(2 x 0.267949) = 28.1868 deg; 45 deg gives atan 2.
    for (const Case& c : {Case{0, 0}, Case{15, 28.1868}, Case{-15, -28.1868}, Case{45, 63.4349}, Case{-60, -73.8979}}) {
        EXPECT_NEAR(inclination_of_dip_latitude(c.dip_latitude_deg), c.inclination_deg, 1e-4) << c.dip_latitude_deg;
        EXPECT_NEAR(dip_latitude_of_inclination(c.inclination_deg), c.dip_latitude_deg, 1e-4) << c.inclination_deg;
    }
}

// The dip equator of 2001 passes a little north of Thiruvananthapuram's
// latitude in south India and close to Jicamarca in Peru, the two
// observatories chosen for being under it; nowhere does it leave the
// tropics.
TEST(DipLatitudeLine, DipEquatorPassesTheEquatorialObservatories) {
    const IgrfCoefficientFile file = coefficients();
    GeomagneticField field;
    const float time = 2001.2f;
    field.init_geomagnetic_field(file, time);
    struct Case {
        const char* place;
        double longitude_deg, south_deg, north_deg;
    };
    for (const Case& c : {Case{"south India", 77.0, 7.0, 11.0}, Case{"Jicamarca", -76.9, -13.5, -10.0},
                          Case{"west Africa", 0.0, 8.0, 13.0}}) {
        const std::vector<DipLinePoint> line = dip_latitude_line(field, time, 0, c.longitude_deg, c.longitude_deg, 1);
        ASSERT_EQ(line.size(), 1u) << c.place;
        ASSERT_TRUE(line[0].latitude_deg) << c.place;
        EXPECT_GE(*line[0].latitude_deg, c.south_deg) << c.place;
        EXPECT_LE(*line[0].latitude_deg, c.north_deg) << c.place;
    }
    for (const DipLinePoint& point : dip_latitude_line(field, time, 0, -180, 180, 5)) {
        ASSERT_TRUE(point.latitude_deg) << point.longitude_deg;
        EXPECT_LT(std::fabs(*point.latitude_deg), 20.0) << point.longitude_deg;
        const float inclination =
            field.geomagnetic_field(dip_line_altitude_km, static_cast<float>(*point.latitude_deg),
                                    static_cast<float>(point.longitude_deg), time).inclination_deg;
        EXPECT_LT(std::fabs(inclination), 0.05) << point.longitude_deg;
    }
}

// The lines of +-15 degrees lie either side of the dip equator, some 10 to 20
// degrees of latitude from it: a dipole's would be 15 degrees away, the
// field's higher degrees move them by a few (least over Africa).
TEST(DipLatitudeLine, FifteenDegreeLinesFlankTheDipEquator) {
    const IgrfCoefficientFile file = coefficients();
    GeomagneticField field;
    const float time = 2020.0f;
    field.init_geomagnetic_field(file, time);
    const std::vector<DipLinePoint> equator = dip_latitude_line(field, time, 0, -180, 180, 10);
    const std::vector<DipLinePoint> north = dip_latitude_line(field, time, 15, -180, 180, 10);
    const std::vector<DipLinePoint> south = dip_latitude_line(field, time, -15, -180, 180, 10);
    ASSERT_EQ(equator.size(), 37u);
    ASSERT_EQ(north.size(), equator.size());
    ASSERT_EQ(south.size(), equator.size());
    for (std::size_t k = 0; k < equator.size(); ++k) {
        const double longitude = equator[k].longitude_deg;
        ASSERT_TRUE(equator[k].latitude_deg && north[k].latitude_deg && south[k].latitude_deg) << longitude;
        const double above = *north[k].latitude_deg - *equator[k].latitude_deg;
        const double below = *equator[k].latitude_deg - *south[k].latitude_deg;
        EXPECT_GT(above, 10.0) << longitude;
        EXPECT_LT(above, 20.0) << longitude;
        EXPECT_GT(below, 10.0) << longitude;
        EXPECT_LT(below, 20.0) << longitude;
    }
}

}  // namespace
}  // namespace tavo
