// The files of a scintillation series: the CSV text and the NetCDF file,
// read back, for a short series whose values are worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <sstream>
#include <vector>

#include "maps/map_netcdf.h"
#include "maps/series_files.h"

#if TAVO_TEST_NETCDF
#include <netcdf.h>
#include <netcdf_mem.h>
#endif

namespace tavo {
namespace {

// Turns one hand-worked series of five complex samples into CSV text and, where TAVO_TEST_NETCDF
// is set, into NetCDF bytes held in memory. Both tests start from description() and compare what
// they read back with the same table, expected, so the two formats are held to the same values.
// The column order of that table is also the order of the CSV fields and of the NetCDF variable
// names.
constexpr double pi = std::numbers::pi;

// 1, i, -1, -2i, then 0.5 at 45 degrees, at 100 Hz: intensities 0, 0, 0,
// 6.0206 and -6.0206 dB; the phase turns by pi/2 three times (past pi,
// where the wrapped phase would jump to -pi/2), then by 3 pi/4.
const std::vector<std::complex<float>> samples{
    {1, 0}, {0, 1}, {-1, 0}, {0, -2}, std::polar(0.5f, static_cast<float>(pi / 4))};
// Columns are time, intensity, phase, real and imaginary part. Intensity is 20 log10 of the
// magnitude: 2 gives 6.0206 dB and 0.5 gives -6.0206 dB. The phase is continuous, so -2i stands at
// 3 pi/2, and the turn of 3 pi/4 after it leads to 9 pi/4 rather than back to pi/4.
const double expected[5][5] = {{0.00, 0, 0, 1, 0},
                               {0.01, 0, pi / 2, 0, 1},
                               {0.02, 0, pi, -1, 0},
                               {0.03, 6.0206, 3 * pi / 2, 0, -2},
                               {0.04, -6.0206, 9 * pi / 4, 0.353553, 0.353553}};

SeriesDescription description() {
    SeriesDescription series;
    series.start_utc = "2020-03-21T02:00:00Z";
    series.link = "ASC gps 5";
    series.program = "tavo test";
    series.sample_rate_hz = 100;
    series.frequency_hz = 1575.42e6f;
    series.s4 = 0.5f;
    series.screens = 1;
    // Larger than the greatest signed 32-bit value, 2147483647, so storing it as a signed number
    // would show up on reading.
    series.screen_identity = 4000000000u;
    series.amplitude = samples;
    return series;
}

TEST(SeriesFiles, CsvHoldsTimeIntensityPhaseAndParts) {
    std::istringstream text(series_csv_text(description()));
    std::string line;
    std::getline(text, line);
    EXPECT_EQ(line, "time_s,intensity_db,phase_rad,real,imag");
    for (int k = 0; k < 5; ++k) {
        ASSERT_TRUE(std::getline(text, line)) << "sample " << k;
        std::istringstream fields(line);
        for (int c = 0; c < 5; ++c) {
            // A missing column leaves the field empty, and std::stod then throws, which also fails
            // the test.
            std::string field;
            std::getline(fields, field, ',');
            EXPECT_NEAR(std::stod(field), expected[k][c], 1e-5) << "sample " << k << " column " << c << ": " << line;
        }
    }
    EXPECT_FALSE(std::getline(text, line)) << "one line per sample";
}

#if TAVO_TEST_NETCDF
TEST(SeriesFiles, NetcdfHoldsTheSameValuesWithCfAttributes) {
    std::string bytes = series_netcdf_bytes(description());
    int id = 0;
    // The library reads straight from this buffer, so bytes has to stay alive and unchanged until
    // nc_close.
    ASSERT_EQ(nc_open_mem("series.nc", NC_NOWRITE, bytes.size(), bytes.data(), &id), NC_NOERR);
    int dimension = 0;
    std::size_t length = 0;
    ASSERT_EQ(nc_inq_dimid(id, "time", &dimension), NC_NOERR);
    ASSERT_EQ(nc_inq_dimlen(id, dimension, &length), NC_NOERR);
    EXPECT_EQ(length, 5u);
    // The length is asked for first because NetCDF text attributes carry no guaranteed terminating
    // zero. A missing attribute comes back as "(none)", which makes the failed comparison
    // readable.
    const auto text_attribute = [&](int variable, const char* name) {
        std::size_t size = 0;
        if (nc_inq_attlen(id, variable, name, &size) != NC_NOERR) return std::string("(none)");
        std::string value(size, '\0');
        nc_get_att_text(id, variable, name, value.data());
        return value;
    };
    const char* names[] = {"time", "intensity_db", "phase_rad", "real", "imag"};
    // The time unit is start_utc rewritten, with a blank for the T and without the Z; "1" marks a
    // quantity without dimension.
    const char* units[] = {"seconds since 2020-03-21 02:00:00", "dB", "rad", "1", "1"};
    for (int c = 0; c < 5; ++c) {
        int variable = 0;
        ASSERT_EQ(nc_inq_varid(id, names[c], &variable), NC_NOERR) << names[c];
        EXPECT_EQ(text_attribute(variable, "units"), units[c]) << names[c];
        std::vector<double> values(5);
        // The library converts from the stored type to double, so the check does not depend on how
        // the variable is stored.
        ASSERT_EQ(nc_get_var_double(id, variable, values.data()), NC_NOERR) << names[c];
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(values[k], expected[k][c], 1e-5) << names[c] << " sample " << k;
    }
    EXPECT_EQ(text_attribute(NC_GLOBAL, "Conventions"), "CF-1.8");
    EXPECT_EQ(text_attribute(NC_GLOBAL, "link"), "ASC gps 5");
    unsigned identity = 0;
    ASSERT_EQ(nc_get_att_uint(id, NC_GLOBAL, "screen_identity", &identity), NC_NOERR);
    EXPECT_EQ(identity, 4000000000u) << "all 32 bits of the identity";
    double rate = 0;
    ASSERT_EQ(nc_get_att_double(id, NC_GLOBAL, "sample_rate_hz", &rate), NC_NOERR);
    EXPECT_EQ(rate, 100.0);
    nc_close(id);
}
#endif

}  // namespace
}  // namespace tavo
