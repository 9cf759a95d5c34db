// The NeQuick electron density model driven by the CCIR maps and the
// dip-latitude grid.
//
// The model reads its files from the program folder when it first needs
// them: the dip-latitude grid at the first query, a month's CCIR coefficients
// whenever a query comes with another month than the one in memory. What
// depends only on the conditions of a query is remembered with the inputs it
// came from and recomputed only when they change: R12 (flux), the
// coefficients interpolated in R12 (month, R12), the time series of the maps
// (month, R12, UT) and the solar declination (month, UT); the profiles of the
// last few positions are kept, with their F2 peak densities, for the next
// queries at the same positions and conditions. Along a ray the conditions
// stay the same, so a query pays only for its position.
//
// One model serves one thread; its caller owns it and its caches.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "ionosphere/ccir_maps.h"
#include "ionosphere/dip_latitude_grid.h"
#include "ionosphere/nequick_profile.h"
#include "ionosphere/recent_profiles.h"

namespace tavo {

// A place of a density query: height (km), latitude and longitude (degrees).
struct DensityPlace {
    double height_km = 0, latitude_deg = 0, longitude_deg = 0;
};

// What a ray asks of an ionosphere.
class ElectronDensitySource {
public:
    virtual ~ElectronDensitySource() = default;

    // Electron density (electrons/m^3) at height_km (km above the sphere of
    // radius earth_radius_km), geographic latitude_deg (degrees, -90 .. 90),
    // longitude_deg (degrees east, any value), for the month (1 .. 12), the
    // solar flux F10.7 and the universal time (hours, any value).
    virtual double electron_density(double height_km, double latitude_deg, double longitude_deg, int month,
                                    double flux, double universal_time_hours) = 0;

    // The densities at several places under the same conditions, in the
    // order given (as many queries of electron_density, by default).
    virtual void electron_densities(std::span<const DensityPlace> places, int month, double flux,
                                    double universal_time_hours, std::span<double> densities) {
        for (std::size_t k = 0; k < places.size(); ++k)
            densities[k] = electron_density(places[k].height_km, places[k].latitude_deg, places[k].longitude_deg,
                                            month, flux, universal_time_hours);
    }
};

// The magnetic dip and the modified dip latitude (modip) that the model
// derives from a dip latitude of the grid.
struct MagneticDip {
    double dip_deg = 0;    // magnetic dip (degrees)
    double modip_deg = 0;  // modified dip latitude (degrees)
};

// dip_latitude_deg: dip latitude (degrees) at the geographic latitude_deg
// (degrees) of the same point.
MagneticDip magnetic_dip(double dip_latitude_deg, double latitude_deg);

// The ionosphere above one point, as the model builds it for a query.
struct PointIonosphere {
    double modip_deg = 0;  // modified dip latitude (degrees)
    double dip_deg = 0;    // magnetic dip (degrees)
    double solar_zenith_deg = 0;  // solar zenith angle at the point (degrees)
    CcirValues ccir;       // foF2 (MHz) and M(3000)F2
    ELayerFrequencies e_layers;  // foE and foF1 (MHz)
    DensityProfile profile;
};

// Positions whose profiles a model keeps by default: enough for the points
// of a whole ray step (five at each of its four stages, some shared, and the
// point it ends at), so that the next step, which often asks about the same
// latitudes and longitudes, finds them all.
inline constexpr int default_recent_profiles = 16;

class ElectronDensityModel final : public ElectronDensitySource {
public:
    // program_folder: folder holding "CCIR/" and "geophysical data/", ending
    // with a folder separator (trailing blanks are ignored); recent_profiles:
    // the number of positions whose profiles are kept (1 keeps the last one);
    // dip_latitude_files: the dip-latitude grids in "geophysical data/" and
    // how they are blended (the plain grid alone is that of the latest epoch).
    explicit ElectronDensityModel(std::string_view program_folder, int recent_profiles = default_recent_profiles,
                                  DipLatitudeFiles dip_latitude_files = {});

    double electron_density(double height_km, double latitude_deg, double longitude_deg, int month, double flux,
                            double universal_time_hours) override;

    // The conditions are compared once for all the places.
    void electron_densities(std::span<const DensityPlace> places, int month, double flux, double universal_time_hours,
                            std::span<double> densities) override;

    // The profile parameters of a point (latitude and longitude in degrees)
    // under the conditions of a query (flux F10.7, universal time in hours).
    PointIonosphere point_ionosphere(double latitude_deg, double longitude_deg, int month, double flux,
                                     double universal_time_hours);

    // foF2 (MHz) and M(3000)F2 of the CCIR maps alone, for a given modip
    // (degrees), latitude and longitude (degrees), month, sunspot number R12
    // and universal time (hours).
    CcirValues ccir_maps(double modip_deg, double latitude_deg, double longitude_deg, int month, double r12,
                         double universal_time_hours);

    // Dip latitude (degrees) of the grid at a latitude and longitude (degrees).
    double dip_latitude(double latitude_deg, double longitude_deg);

private:
    struct SolarDeclination {
        double sine = 0;
        double cosine = 0;
    };

    // A value remembered with the inputs it was computed from.
    template <class Inputs, class Value>
    class Remembered {
    public:
        // The value for these inputs, computed again only when they differ
        // from the last ones (nothing is remembered when computing fails).
        template <class Compute>
        const Value& get(const Inputs& now, Compute&& compute) {
            if (inputs_ != now) {
                value_.emplace(compute());
                inputs_ = now;
            }
            return *value_;
        }

    private:
        std::optional<Inputs> inputs_;
        std::optional<Value> value_;
    };

    const DipLatitudeGrid& dip_latitude_grid();
    const CcirTimeSeries& time_series(int month, double r12, double universal_time_hours);
    const SolarDeclination& solar_declination(int month, double universal_time_hours);
    double r12_of(double flux);

    std::string program_folder_;
    DipLatitudeFiles dip_latitude_files_;
    std::optional<DipLatitudeGrid> dip_latitude_grid_;
    Remembered<int, CcirMonth> coefficients_;
    Remembered<double, double> r12_;
    Remembered<std::tuple<int, double>, CcirLevel> interpolated_;
    Remembered<std::tuple<int, double, double>, CcirTimeSeries> time_series_;
    Remembered<std::tuple<int, double>, SolarDeclination> declination_;
    RecentProfiles recent_profiles_;
};

}  // namespace tavo
