/*
 * Computes electron density from a vertical profile built for each position, month, flux and time.
 * A density query first asks the recent profiles for its position. On a miss, point_ionosphere
 * turns the grid's dip latitude into modip, evaluates the CCIR maps there, derives the E layers
 * from the solar zenith angle and passes the results to profile_parameters. The grid, coefficients
 * and time-dependent terms sit in members filled on demand, so even a lookup can change the
 * object.
 */
#include "ionosphere/electron_density_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "ionosphere/radians.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

// Above this flux the maps are used as at this flux.
constexpr double highest_flux = 193;

// A time of day (hours) moved by one day towards [0, 24).
double within_day(double hours) {
    // The order matters: a tiny negative value rounds to exactly 24 after the addition, and the
    // second test takes it back to 0.
    if (hours < 0) hours += 24;
    if (hours >= 24) hours -= 24;
    return hours;
}

// Longitude (degrees) in [0, 360). The longitudes of a ray need at most
// one exact subtraction; the remainder is for the others.
double longitude_0_360(double longitude_deg) {
    // -10 becomes 350 at once, while 45 becomes 405 and then 45. The remainder keeps the sign of
    // its dividend, so -400 gives -40 and needs another 360 to reach 320.
    const double shifted = longitude_deg + 360;
    if (shifted >= 0 && shifted < 360) return shifted;
    if (shifted >= 360 && shifted < 720) return shifted - 360;
    const double longitude = std::fmod(shifted, 360);
    return longitude < 0 ? longitude + 360 : longitude;
}

}  // namespace

// The tangent of the dip is twice that of the dip latitude, so 45 degrees gives 63.4. The tangent
// of modip is the dip in radians over the root of cos(latitude). Using atan2 avoids a division by
// zero at the poles, and the absolute value keeps the root real if rounding makes the cosine
// negative.
MagneticDip magnetic_dip(double dip_latitude_deg, double latitude_deg) {
    const double dip_latitude = dip_latitude_deg * radians_per_degree;
    const double dip = std::atan2(2 * std::sin(dip_latitude), std::cos(dip_latitude));
    const double modip = std::atan2(dip, std::sqrt(std::fabs(std::cos(latitude_deg * radians_per_degree))));
    return {dip / radians_per_degree, modip / radians_per_degree};
}

ElectronDensityModel::ElectronDensityModel(std::string_view program_folder, int recent_profiles,
                                           DipLatitudeFiles dip_latitude_files)
    : program_folder_(trimmed(program_folder)),
      dip_latitude_files_(std::move(dip_latitude_files)),
      recent_profiles_(recent_profiles) {}

const DipLatitudeGrid& ElectronDensityModel::dip_latitude_grid() {
    // The grid is read once and kept for the life of the model, since it depends on no query
    // input.
    if (!dip_latitude_grid_) {
        const auto read = [&](const std::string& name) {
            TextInput input = TextInput::open(geophysical_data_file(program_folder_, name));
            return DipLatitudeGrid::read_dip_latitudes(input);
        };
        dip_latitude_grid_ = read(dip_latitude_files_.earlier);
        // A zero weight or an empty later name skips this step, so the second file need not exist
        // then.
        if (dip_latitude_files_.blended())
            dip_latitude_grid_ = DipLatitudeGrid::blend(*dip_latitude_grid_, read(dip_latitude_files_.later),
                                                        dip_latitude_files_.later_weight);
    }
    return *dip_latitude_grid_;
}

double ElectronDensityModel::r12_of(double flux) {
    // Inverts a quadratic relation between flux and R12: a flux of 63.7 gives about 0, and the
    // highest flux of 193 gives about 150.
    return r12_.get(flux, [&] { return std::sqrt(167273 + (flux - 63.7) * 1123.6) - 408.99; });
}

const ElectronDensityModel::SolarDeclination& ElectronDensityModel::solar_declination(int month,
                                                                                        double universal_time_hours) {
    return declination_.get({month, universal_time_hours}, [&] {
        // Approximate day of the year at mid-month: January at 18 UT gives 15.5, and at 0 UT
        // 16.25.
        const double t = month * 30.5 - 15 + (18 - universal_time_hours) / 24;
        const double am = (0.9856 * t - 3.289) * radians_per_degree;
        // The bracket is in degrees and is converted before it is added to am, which is already in
        // radians.
        const double al = am + (1.916 * std::sin(am) + 0.020 * std::sin(2 * am) + 282.634) * radians_per_degree;
        SolarDeclination declination;
        declination.sine = 0.39782 * std::sin(al);
        declination.cosine = std::sqrt(1 - declination.sine * declination.sine);
        return declination;
    });
}

const CcirTimeSeries& ElectronDensityModel::time_series(int month, double r12, double universal_time_hours) {
    // The caches form a chain: a new UT recomputes only the time series, a new R12 also the
    // interpolation, and a new month all three. Month stays in the later keys because their values
    // come from this month's coefficients. The returned reference lasts until a call with other
    // inputs replaces the value.
    const CcirMonth& month_coefficients = coefficients_.get(month, [&] {
        TextInput input = TextInput::open(program_folder_ + "CCIR/" + ccir_file_name(month));
        return CcirMonth::read(input, month);
    });
    const CcirLevel& interpolated =
        interpolated_.get({month, r12}, [&] { return interpolate_in_r12(month_coefficients, r12); });
    return time_series_.get({month, r12, universal_time_hours},
                            [&] { return CcirTimeSeries(interpolated, universal_time_hours); });
}

double ElectronDensityModel::electron_density(double height_km, double latitude_deg, double longitude_deg, int month,
                                              double flux, double universal_time_hours) {
    // Height is not passed to the lookup, so queries at several heights above one position share a
    // profile.
    RecentPoint& point = recent_profiles_.point(latitude_deg, longitude_deg, month, flux, universal_time_hours, [&] {
        return PeakedProfile(point_ionosphere(latitude_deg, longitude_deg, month, flux, universal_time_hours).profile);
    });
    return point.density(height_km);
}

void ElectronDensityModel::electron_densities(std::span<const DensityPlace> places, int month, double flux,
                                              double universal_time_hours, std::span<double> densities) {
    // Must precede the loop, because the lookups there pass only a position and rely on these
    // conditions. The densities span needs room for at least as many values as there are places.
    recent_profiles_.use_conditions(month, flux, universal_time_hours);
    for (std::size_t k = 0; k < places.size(); ++k) {
        const DensityPlace& place = places[k];
        RecentPoint& point = recent_profiles_.point(place.latitude_deg, place.longitude_deg, [&] {
            return PeakedProfile(
                point_ionosphere(place.latitude_deg, place.longitude_deg, month, flux, universal_time_hours).profile);
        });
        densities[k] = point.density(place.height_km);
    }
}

PointIonosphere ElectronDensityModel::point_ionosphere(double latitude_deg, double longitude_deg, int month,
                                                       double flux, double universal_time_hours) {
    // Both R12 and the E layers use the limited value, so a flux of 250 gives the same ionosphere
    // as 193.
    const double limited_flux = std::min(flux, highest_flux);
    const double ut = within_day(universal_time_hours);
    const double longitude = longitude_0_360(longitude_deg);
    const DipLatitudeGrid& grid = dip_latitude_grid();
    const SolarDeclination& declination = solar_declination(month, ut);
    const double r12 = r12_of(limited_flux);
    // Fifteen degrees of longitude make one hour. Longitude 350 at 20 UT gives 43.33, which one
    // day's shift brings to 19.33.
    const double local_time = within_day(longitude / 15 + ut);

    PointIonosphere point;
    const double latitude = latitude_deg * radians_per_degree;
    const double cos_latitude = std::cos(latitude);
    const MagneticDip dip = magnetic_dip(grid.interpolate_dip_latitude(latitude_deg, longitude), latitude_deg);
    point.modip_deg = dip.modip_deg;
    point.dip_deg = dip.dip_deg;

    // The last cosine is that of the hour angle, 15 degrees per hour from local noon. It is 1 at
    // 12 h and 0 at 6 h and 18 h, where only the sine product remains.
    const double cos_zenith =
        std::sin(latitude) * declination.sine +
        cos_latitude * declination.cosine * std::cos(std::numbers::pi * (12 - local_time) / 12);
    // Rounding may lift the cosine a hair above 1 with the sun overhead.
    const double sin_zenith = std::sqrt(std::max(0.0, 1 - cos_zenith * cos_zenith));
    // With both sine and cosine given, the angle covers 0 to 180 degrees and stays defined when
    // the cosine rounds past 1, where an arccosine would fail.
    const double zenith_deg = std::atan2(sin_zenith, cos_zenith) / radians_per_degree;
    point.solar_zenith_deg = zenith_deg;

    // The maps take modip rather than the dip, so the dip conversion must come first;
    // profile_parameters below needs both the map values and the E layers.
    point.ccir = time_series(month, r12, ut).ccir_map_value(CcirPosition(point.modip_deg, cos_latitude, longitude));
    point.e_layers = e_layer_frequencies(latitude_deg, month, limited_flux, zenith_deg);
    point.profile = profile_parameters(month, r12, point.ccir.fo_f2, point.e_layers.fo_f1, point.e_layers.fo_e,
                                       point.ccir.m3000_f2, point.dip_deg);
    return point;
}

CcirValues ElectronDensityModel::ccir_maps(double modip_deg, double latitude_deg, double longitude_deg, int month,
                                           double r12, double universal_time_hours) {
    // R12 comes from the caller, so the flux limit plays no part. The caches are shared with the
    // density queries, and other conditions here displace what those had remembered.
    return time_series(month, r12, within_day(universal_time_hours))
        .ccir_map_value(
            CcirPosition(modip_deg, std::cos(latitude_deg * radians_per_degree), longitude_0_360(longitude_deg)));
}

double ElectronDensityModel::dip_latitude(double latitude_deg, double longitude_deg) {
    // The longitude is folded first because the grid's interpolation expects 0 to 360.
    return dip_latitude_grid().interpolate_dip_latitude(latitude_deg, longitude_0_360(longitude_deg));
}

}  // namespace tavo
