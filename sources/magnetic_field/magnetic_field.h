// Geomagnetic field from the IGRF spherical-harmonic model.
//
// `IgrfCoefficientFile` is the coefficient file "igrf" read once; a
// `GeomagneticField` is the model state of one run: `init_geomagnetic_field`
// selects the block that suits a time and prepares the synthesis,
// `geomagnetic_field` evaluates it at a point. The state remembers the last
// point and time so that a new evaluation recomputes only what changed.
// All arithmetic is 32-bit.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/layout.h"

namespace tavo {

class TextInput;
class TextOutput;

// Degree limit of the synthesis; the file holds degrees 1 to 10, higher ones stay 0.
inline constexpr int field_max_degree = 12;
// Coefficient lines per block: degrees 1 to 10, all orders 0 <= m <= n.
inline constexpr int igrf_block_lines = 65;

// The two records of the coefficient file.
extern const Layout igrf_header_record;       // 4X,A8,F8.2,3I3,2F8.2,2F7.1
extern const Layout igrf_coefficient_record;  // 2I2,2F8.1,2F8.2

struct IgrfCoefficientLine {
    int degree = 0;        // n
    int order = 0;         // m
    float g = 0.0f;        // g(n, m) (nT)
    float h = 0.0f;        // h(n, m) (nT)
    float g_rate = 0.0f;   // yearly variation of g (nT per year)
    float h_rate = 0.0f;   // yearly variation of h (nT per year)
};

struct IgrfBlock {
    std::string name;                  // model name, 8 characters ("DGRF2000")
    float epoch = 0.0f;                // epoch of the coefficients (decimal year)
    std::array<int, 3> max_degrees{};  // maximum degrees of the block (not used)
    float first_year = 0.0f;           // first year of validity (decimal year)
    float last_year = 0.0f;            // last year of validity (decimal year)
    float min_altitude_km = 0.0f;      // altitude limits (km, not used)
    float max_altitude_km = 0.0f;
    std::vector<IgrfCoefficientLine> lines;  // igrf_block_lines of them
};

// "<program folder>geophysical data\igrf" in this platform's form.
std::string igrf_file_path(std::string_view program_folder);

// Writes one block: its header line and its coefficient lines.
void write_igrf_block(TextOutput& file, const IgrfBlock& block);

class IgrfCoefficientFile {
public:
    // Reads every block of the file; lines that are not block headers (first
    // three columns not all blank) are skipped between blocks. A malformed
    // header or coefficient line, or a block cut short, is a read error.
    static IgrfCoefficientFile read(TextInput& file);
    // Opens and reads the coefficient file of the program folder.
    static IgrfCoefficientFile read_program_folder(std::string_view program_folder);

    const std::vector<IgrfBlock>& blocks() const { return blocks_; }

    // The first block in file order whose first year of validity + 5 is not
    // below `time` (decimal year), or nothing.
    const IgrfBlock* block_for(float time) const;

private:
    std::vector<IgrfBlock> blocks_;
};

// Field at a point, in the geodetic frame of the point.
struct GeomagneticElements {
    float declination_deg = 0.0f;      // D, east of geographic north positive (degrees)
    float inclination_deg = 0.0f;      // I, below the horizontal positive (degrees)
    float total_intensity_nt = 0.0f;   // F (nT)
    float grid_variation_deg = 0.0f;   // grid variation (degrees), -999 below 55 degrees of latitude
};

// Field components in the geocentric spherical frame of a point (nT).
struct SphericalFieldComponents {
    float radial_nt = 0.0f;  // outward along the radius
    float theta_nt = 0.0f;   // along increasing colatitude (southward)
    float phi_nt = 0.0f;     // along increasing longitude (eastward)
};

class GeomagneticField {
public:
    // A zero field until the first successful initialisation.
    GeomagneticField();

    // Takes the coefficients of the block that suits `time` (decimal year)
    // and forgets the remembered point. Without such a block the previous
    // coefficients stay.
    void init_geomagnetic_field(const IgrfCoefficientFile& coefficients, float time);

    // Field at `altitude_km` above the WGS-84 ellipsoid, geodetic `latitude_deg`
    // and `longitude_deg` (degrees, east positive), at `time` (decimal year).
    GeomagneticElements geomagnetic_field(float altitude_km, float latitude_deg, float longitude_deg,
                                          float time);

    // Field at geocentric `radius_km`, geocentric `latitude_deg` and
    // `longitude_deg` (degrees), at `time` (decimal year): for tracing field lines.
    SphericalFieldComponents spherical_field(float radius_km, float latitude_deg, float longitude_deg,
                                             float time);

    // Epoch of the coefficients in use (decimal year; 0 before any block).
    float epoch() const { return epoch_; }

    // How many times the geodetic-to-spherical conversion ran since the last
    // initialisation (the work the remembered point saves).
    int coordinate_conversions() const { return coordinate_conversions_; }

private:
    using Table = std::array<std::array<float, field_max_degree + 1>, field_max_degree + 1>;

    // Geocentric position derived from a geodetic one.
    struct SphericalPosition {
        float radius_km = 0.0f;
        float cos_colatitude = 1.0f;
        float sin_colatitude = 0.0f;
        float cos_delta = 1.0f;  // rotation from the spherical to the geodetic frame
        float sin_delta = 0.0f;
    };

    void forget_point();
    void prepare_time(float time);
    void prepare_longitude(float longitude_deg);
    void prepare_legendre(const SphericalPosition& position);
    SphericalFieldComponents synthesize(const SphericalPosition& position, float longitude_deg, float time);

    // Schmidt-normalised coefficients: g at [m][n], h at [n][m - 1]; with
    // their yearly variations and their values at the remembered time.
    Table coefficients_{};
    Table rates_{};
    Table at_time_{};
    float epoch_ = 0.0f;
    // Highest degree with a nonzero coefficient or variation.
    int highest_degree_ = field_max_degree;

    // Recursion constants of the associated Legendre functions.
    Table recursion_{};

    // Remembered point and what derives from it.
    float last_time_;
    float last_altitude_km_;
    float last_latitude_deg_;
    float last_longitude_deg_;
    float last_cos_colatitude_;
    float last_sin_colatitude_;
    SphericalPosition position_{};
    std::array<float, field_max_degree + 1> sin_m_longitude_{};
    std::array<float, field_max_degree + 1> cos_m_longitude_{};
    Table legendre_{};             // P(n, m) at [n][m]
    Table legendre_derivative_{};  // dP(n, m)/d(theta) at [n][m]
    std::array<float, field_max_degree + 1> pole_legendre_{};  // P(n, 1)/sin(theta) at the poles
    int coordinate_conversions_ = 0;
};

}  // namespace tavo
