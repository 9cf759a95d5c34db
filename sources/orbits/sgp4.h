// SGP4/SDP4: the analytical propagation of two-line element sets (Hoots and
// Roehrich, Spacetrack Report #3, 1980, with the corrections of Vallado,
// Crawford, Hujsak and Kelso, 2006, in their "improved" mode: the sidereal
// time of the epoch by the IAU-82 formula, and the node of the low-inclination
// periodics left in -pi to pi), in 64-bit arithmetic with the WGS-72
// constants the element sets are fitted with. Orbits with periods of 225
// minutes or more take the deep-space terms (lunar-solar secular and
// long-period terms, and the 12-hour and 24-hour resonances).
#pragma once

#include "orbits/two_line_elements.h"
#include "utilities/vectors.h"

namespace tavo {

// Why a propagation stopped. The numbers are the published error codes
// (code 5, epoch elements below the surface, is not raised: such an orbit
// propagates until the decay check stops it). A value that is not a number
// stops the propagation at the first check it meets.
enum class Sgp4Error {
    none = 0,
    // Mean eccentricity not in -0.001 to below 1, or mean semi-major axis
    // below 0.95 earth radii.
    mean_eccentricity = 1,
    mean_motion = 2,             // mean motion not above 0
    perturbed_eccentricity = 3,  // eccentricity with the lunar-solar periodics outside 0 to 1
    semi_latus_rectum = 4,       // semi-latus rectum below 0
    decayed = 6,                 // radius below one earth radius
    // Not a published code: a time that is not a number, or more than 1e9
    // minutes (1900 years) from the epoch, which the resonance integration
    // would take too many steps to reach.
    time_out_of_range = 100,
};

// A position and velocity in the TEME frame (true equator and mean equinox
// of the time of the state, as teme_to_earth_fixed takes it).
struct TemeState {
    Vector3d position{};  // (km)
    Vector3d velocity{};  // (km/s)
};

struct Sgp4Result {
    Sgp4Error error = Sgp4Error::none;
    TemeState state;  // meaningful when error is none
};

// The propagator of one element set: everything that depends only on the
// elements is found once; propagate() changes nothing and gives the same
// result for the same time whatever was asked before.
class Sgp4 {
public:
    explicit Sgp4(const TwoLineElements& elements);

    // The state `minutes` after the epoch of the elements (negative before it).
    Sgp4Result propagate(double minutes) const;

    double epoch_julian_date() const { return epoch_julian_date_; }
    bool deep_space() const { return deep_space_; }
    // 0 none, 1 the 24-hour (synchronous) resonance, 2 the 12-hour one.
    int resonance() const { return resonance_; }

private:
    struct Resonance;
    void initialise_deep_space(double epoch_1950);
    void deep_space_secular(double t, double& em, double& argpm, double& inclm, double& mm, double& nodem,
                            double& nm) const;
    void deep_space_periodics(double t, double& ep, double& inclp, double& nodep, double& argpp, double& mp) const;

    double epoch_julian_date_ = 0;
    bool deep_space_ = false;
    bool simple_ = false;  // drag terms beyond the first order left out (low perigee, deep space)
    int resonance_ = 0;

    // Mean elements at the epoch (radians, radians per minute; mean motion
    // with the first-order J2 part removed).
    double bstar_ = 0, ecco_ = 0, argpo_ = 0, inclo_ = 0, mo_ = 0, no_ = 0, nodeo_ = 0;
    // Near-earth constants.
    double aycof_ = 0, con41_ = 0, cc1_ = 0, cc4_ = 0, cc5_ = 0, d2_ = 0, d3_ = 0, d4_ = 0, delmo_ = 0, eta_ = 0;
    double argpdot_ = 0, omgcof_ = 0, sinmao_ = 0, t2cof_ = 0, t3cof_ = 0, t4cof_ = 0, t5cof_ = 0;
    double x1mth2_ = 0, x7thm1_ = 0, mdot_ = 0, nodedot_ = 0, xlcof_ = 0, xmcof_ = 0, nodecf_ = 0;
    double gsto_ = 0;  // sidereal time at the epoch (radians)
    // Deep-space constants: lunar-solar periodic coefficients...
    double e3_ = 0, ee2_ = 0, se2_ = 0, se3_ = 0, sgh2_ = 0, sgh3_ = 0, sgh4_ = 0, sh2_ = 0, sh3_ = 0;
    double si2_ = 0, si3_ = 0, sl2_ = 0, sl3_ = 0, sl4_ = 0, xgh2_ = 0, xgh3_ = 0, xgh4_ = 0, xh2_ = 0, xh3_ = 0;
    double xi2_ = 0, xi3_ = 0, xl2_ = 0, xl3_ = 0, xl4_ = 0, zmol_ = 0, zmos_ = 0;
    // ...secular rates...
    double dedt_ = 0, didt_ = 0, dmdt_ = 0, dnodt_ = 0, domdt_ = 0;
    // ...and the resonance terms.
    double d2201_ = 0, d2211_ = 0, d3210_ = 0, d3222_ = 0, d4410_ = 0, d4422_ = 0, d5220_ = 0, d5232_ = 0;
    double d5421_ = 0, d5433_ = 0, del1_ = 0, del2_ = 0, del3_ = 0, xfact_ = 0, xlamo_ = 0;
};

// Greenwich mean sidereal time (radians, 0 to 2 pi) at a Julian date of UT1
// by the IAU-82 formula.
double greenwich_mean_sidereal_time(double julian_date_ut1);

// A TEME state to Earth-fixed axes at a Julian date of UT1: a rotation about
// the pole by the mean sidereal time; polar motion (under 20 m at the
// surface) is neglected. The velocity is the one seen from the rotating
// Earth. UTC in place of UT1 (within 0.9 s) turns the Earth by up to 6.6e-5
// radians: 0.4 km at the surface, 1.7 km at the height of GPS.
TemeState teme_to_earth_fixed(const TemeState& teme, double julian_date_ut1);

}  // namespace tavo
