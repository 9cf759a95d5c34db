/*
 * Turns a two-line element set into satellite positions and velocities with the SGP4 model and its
 * deep-space branch, and rotates such states into Earth-fixed axes. The constructor works out the
 * quantities that depend on the elements alone, and calls the deep-space set-up for orbits with
 * periods of 225 minutes or longer. propagate() is const and starts from those stored values for
 * each time, so its calls may come in any order. It applies secular rates first, then lunar-solar
 * periodics, then long-period terms, Kepler's equation and short-period terms, and only then
 * builds vectors. The model works in earth radii, radians and minutes; kilometres and seconds
 * appear in the last lines of propagate().
 */
#include "orbits/sgp4.h"

#include <cmath>
#include <numbers>

namespace tavo {

namespace {

constexpr double two_pi = 2 * std::numbers::pi;
constexpr double degree = std::numbers::pi / 180;

// WGS-72, the model the element sets are fitted with.
constexpr double mu = 398600.8;            // km^3/s^2
constexpr double earth_radius = 6378.135;  // km
constexpr double j2 = 0.001082616;
constexpr double j3 = -0.00000253881;
constexpr double j4 = -0.00000165597;
// The cc3 drag term and the long-period terms both use J3 in this ratio, because they measure its
// effect against that of J2.
constexpr double j3oj2 = j3 / j2;
// sqrt(mu) in earth radii^1.5 per minute.
const double xke = 60.0 / std::sqrt(earth_radius * earth_radius * earth_radius / mu);
constexpr double x2o3 = 2.0 / 3.0;

constexpr double minutes_per_day = 1440.0;
// Earth rotation rate (radians per minute) of the resonance terms.
constexpr double rptim = 4.37526908801129966e-3;

// The mean motions of the Sun and of the Moon's mean anomaly (radians per
// minute: a year, and the anomalistic month of 27.55 days) and the
// eccentricities of their apparent orbits.
constexpr double zns = 1.19459e-5;
constexpr double zes = 0.01675;
constexpr double znl = 1.5835218e-4;
constexpr double zel = 0.05490;

}  // namespace

double greenwich_mean_sidereal_time(double julian_date_ut1) {
    double tut1 = (julian_date_ut1 - 2451545.0) / 36525.0;
    // The polynomial counts Julian centuries and yields seconds of time. 876600 hours is one
    // century of 36525 days, so this part adds a whole turn per day, which fmod takes away again.
    double seconds =
        -6.2e-6 * tut1 * tut1 * tut1 + 0.093104 * tut1 * tut1 + (876600.0 * 3600 + 8640184.812866) * tut1 + 67310.54841;
    // 240 seconds of time per degree.
    double angle = std::fmod(seconds * degree / 240.0, two_pi);
    // fmod keeps the sign of its first argument, so dates before the reference epoch can give a
    // negative angle.
    if (angle < 0) angle += two_pi;
    return angle;
}

// Turns the state about the z axis by the sidereal angle; polar motion is left out. The rotation
// rate is per second, so the velocity has to be in length units per second, as propagate()
// delivers it.
TemeState teme_to_earth_fixed(const TemeState& teme, double julian_date_ut1) {
    // Mean rotation rate of the Earth (radians per second) of IAU-82.
    constexpr double omega = 7.29211514670698e-5;
    double gmst = greenwich_mean_sidereal_time(julian_date_ut1);
    double c = std::cos(gmst);
    double s = std::sin(gmst);
    TemeState fixed;
    const Vector3d& r = teme.position;
    const Vector3d& v = teme.velocity;
    // With a sidereal angle of 90 degrees, a position of (7000, 0, 0) becomes (0, -7000, 0). The
    // velocity below needs this rotated position, so it must be computed first.
    fixed.position = {c * r[0] + s * r[1], -s * r[0] + c * r[1], r[2]};
    Vector3d rotated_v{c * v[0] + s * v[1], -s * v[0] + c * v[1], v[2]};
    // v_fixed = R v - omega x r_fixed
    fixed.velocity = {rotated_v[0] + omega * fixed.position[1], rotated_v[1] - omega * fixed.position[0], rotated_v[2]};
    return fixed;
}

// Needs a positive mean motion and an eccentricity below 1, since the formulas divide by the
// motion and by 1 - e^2. The order matters: the mean motion, the secular rates and the sidereal
// angle must stand before the deep-space set-up reads them.
Sgp4::Sgp4(const TwoLineElements& elements) {
    epoch_julian_date_ = elements.epoch_julian_date();
    // Days since 1949 December 31 0 h, the epoch of the lunar-solar terms;
    // the whole days apart, so that the fraction keeps its digits.
    // 0 January ends in .5: rounding recovers it exactly from the sum.
    double january_0 = epoch_julian_date_ - elements.epoch_day;
    // Epoch day 1.5 of the year 2000 has Julian date 2451545.0: january_0 is 2451543.5, the whole
    // days come to 18262, and the sum is 18263.5.
    double epoch_1950 = (std::round(january_0 - 0.5) + 0.5 - 2433281.5) + elements.epoch_day;

    // A mean motion of 15.5 revolutions per day becomes 0.0676 radians per minute.
    const double revolutions_per_day = two_pi / minutes_per_day;  // radians per minute of 1 rev/day
    bstar_ = elements.bstar;
    ecco_ = elements.eccentricity;
    argpo_ = elements.argument_of_perigee * degree;
    inclo_ = elements.inclination * degree;
    mo_ = elements.mean_anomaly * degree;
    double no_kozai = elements.mean_motion * revolutions_per_day;
    nodeo_ = elements.right_ascension * degree;

    // The element sets hold Kozai's mean motion: recover Brouwer's, and the
    // semi-major axis, by removing the first-order J2 part.
    double eccsq = ecco_ * ecco_;
    double omeosq = 1.0 - eccsq;
    double rteosq = std::sqrt(omeosq);
    double cosio = std::cos(inclo_);
    double cosio2 = cosio * cosio;
    // Kepler's third law in these units is a = (xke / n)^(2/3). This first axis comes from the
    // uncorrected motion; adel refines it, and the second del uses the refined value.
    double ak = std::pow(xke / no_kozai, x2o3);
    double d1 = 0.75 * j2 * (3.0 * cosio2 - 1.0) / (rteosq * omeosq);
    double del = d1 / (ak * ak);
    double adel = ak * (1.0 - del * del - del * (1.0 / 3.0 + 134.0 * del * del / 81.0));
    del = d1 / (adel * adel);
    no_ = no_kozai / (1.0 + del);
    double ao = std::pow(xke / no_, x2o3);
    double sinio = std::sin(inclo_);
    double po = ao * omeosq;
    double con42 = 1.0 - 5.0 * cosio2;
    // Equals 3 cos^2 i - 1, the form in which propagate() recomputes it for deep-space orbits.
    con41_ = -con42 - cosio2 - cosio2;
    double posq = po * po;
    double rp = ao * (1.0 - ecco_);

    // Adding the offset back gives the Julian date again, built from the cleaned day fraction.
    gsto_ = greenwich_mean_sidereal_time(epoch_1950 + 2433281.5);

    // Perigee below 220 km: the drag terms beyond the first order are left out.
    simple_ = rp < (220.0 / earth_radius + 1.0);

    // The density function's parameters: s = 78 km above the surface and
    // (q0 - s)^4 with q0 = 120 km, lowered for perigees below 156 km.
    double sfour = 78.0 / earth_radius + 1.0;
    double qzms24 = std::pow((120.0 - 78.0) / earth_radius, 4);
    double perigee = (rp - 1.0) * earth_radius;
    // Inside this block sfour is a height in kilometres until its last line turns it back into a
    // radius in earth radii. A perigee of 150 km gives s = 72 km.
    if (perigee < 156.0) {
        sfour = perigee - 78.0;
        // At 98 km the line above gives exactly 20 km, so the floor joins on without a jump, and s
        // cannot fall below it for lower perigees.
        if (perigee < 98.0) sfour = 20.0;
        qzms24 = std::pow((120.0 - sfour) / earth_radius, 4);
        sfour = sfour / earth_radius + 1.0;
    }
    double pinvsq = 1.0 / posq;
    double tsi = 1.0 / (ao - sfour);
    eta_ = ao * ecco_ * tsi;
    double etasq = eta_ * eta_;
    double eeta = ecco_ * eta_;
    // eta exceeds 1 when the perigee radius lies below s. The absolute value keeps the power 3.5
    // below from being taken of a negative number, which would give a value that is not a number.
    double psisq = std::fabs(1.0 - etasq);
    double coef = qzms24 * std::pow(tsi, 4);
    double coef1 = coef / std::pow(psisq, 3.5);
    double cc2 = coef1 * no_ *
                 (ao * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                  0.375 * j2 * tsi / psisq * con41_ * (8.0 + 3.0 * etasq * (8.0 + etasq)));
    cc1_ = bstar_ * cc2;
    double cc3 = 0.0;
    // The term is divided by the eccentricity, so for nearly circular orbits it stays zero instead
    // of growing without bound. xmcof_ below has the same limit, as eeta holds the square of the
    // eccentricity.
    if (ecco_ > 1.0e-4) cc3 = -2.0 * coef * tsi * j3oj2 * no_ * sinio / ecco_;
    x1mth2_ = 1.0 - cosio2;
    cc4_ = 2.0 * no_ * coef1 * ao * omeosq *
           (eta_ * (2.0 + 0.5 * etasq) + ecco_ * (0.5 + 2.0 * etasq) -
            j2 * tsi / (ao * psisq) *
                (-3.0 * con41_ * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                 0.75 * x1mth2_ * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * argpo_)));
    cc5_ = 2.0 * coef1 * ao * omeosq * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);
    double cosio4 = cosio2 * cosio2;
    double temp1 = 1.5 * j2 * pinvsq * no_;
    double temp2 = 0.5 * temp1 * j2 * pinvsq;
    double temp3 = -0.46875 * j4 * pinvsq * pinvsq * no_;
    // The secular rates of mean anomaly, perigee and node from the Earth's oblateness. mdot_
    // includes the mean motion itself, so propagate() multiplies it by time without adding no_.
    mdot_ = no_ + 0.5 * temp1 * rteosq * con41_ + 0.0625 * temp2 * rteosq * (13.0 - 78.0 * cosio2 + 137.0 * cosio4);
    argpdot_ = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7.0 - 114.0 * cosio2 + 395.0 * cosio4) +
               temp3 * (3.0 - 36.0 * cosio2 + 49.0 * cosio4);
    // First-order rate of the node, negative for inclinations below 90 degrees: the node then
    // drifts westward. nodecf_ reuses it for the part that drag adds with the square of time.
    double xhdot1 = -temp1 * cosio;
    nodedot_ = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * cosio2) + 2.0 * temp3 * (3.0 - 7.0 * cosio2)) * cosio;
    omgcof_ = bstar_ * cc3 * std::cos(argpo_);
    xmcof_ = 0.0;
    if (ecco_ > 1.0e-4) xmcof_ = -x2o3 * coef * bstar_ / eeta;
    nodecf_ = 3.5 * omeosq * xhdot1 * cc1_;
    t2cof_ = 1.5 * cc1_;
    // The 1 + cos i of the long-period terms vanishes for retrograde
    // equatorial orbits: kept from zero.
    double one_plus_cos = std::fabs(cosio + 1.0) > 1.5e-12 ? 1.0 + cosio : 1.5e-12;
    xlcof_ = -0.25 * j3oj2 * sinio * (3.0 + 5.0 * cosio) / one_plus_cos;
    aycof_ = -0.5 * j3oj2 * sinio;
    // This and sinmao_ are the epoch values of two functions of the mean anomaly. propagate()
    // subtracts them, so the drag corrections built on them vanish at t = 0.
    delmo_ = std::pow(1.0 + eta_ * std::cos(mo_), 3);
    sinmao_ = std::sin(mo_);
    x7thm1_ = 7.0 * cosio2 - 1.0;

    // 225 minutes is 6.4 revolutions per day. Such orbits also count as simple, so the higher drag
    // coefficients below are not computed, and propagate() skips the code that reads them.
    if (two_pi / no_ >= 225.0) {
        deep_space_ = true;
        simple_ = true;
        initialise_deep_space(epoch_1950);
    }

    // Coefficients of the higher powers of time in the drag: d2_ to d4_ act on the semi-major
    // axis, t3cof_ to t5cof_ on the mean longitude. propagate() reads them under this same
    // condition.
    if (!simple_) {
        double cc1sq = cc1_ * cc1_;
        d2_ = 4.0 * ao * tsi * cc1sq;
        double temp = d2_ * tsi * cc1_ / 3.0;
        d3_ = (17.0 * ao + sfour) * temp;
        d4_ = 0.5 * temp * ao * tsi * (221.0 * ao + 31.0 * sfour) * cc1_;
        t3cof_ = d2_ + 2.0 * cc1sq;
        t4cof_ = 0.25 * (3.0 * d3_ + cc1_ * (12.0 * d2_ + 10.0 * cc1sq));
        t5cof_ = 0.2 * (3.0 * d4_ + 12.0 * cc1_ * d3_ + 6.0 * d2_ * d2_ + 15.0 * cc1sq * (2.0 * d2_ + cc1sq));
    }
}

// Computes the lunar-solar secular rates, the coefficients for deep_space_periodics(), and the
// resonance terms that deep_space_secular() integrates. It reads no_, gsto_, mdot_, argpdot_ and
// nodedot_, so the constructor must have set those before the call.
void Sgp4::initialise_deep_space(double epoch_1950) {
    // Solar constants: the ecliptic's inclination to the equator and the
    // Sun's perigee, and the mass-distance terms of Sun and Moon.
    constexpr double c1ss = 2.9864797e-6;
    constexpr double c1l = 4.7968065e-7;
    constexpr double zsinis = 0.39785416;
    constexpr double zcosis = 0.91744867;
    constexpr double zcosgs = 0.1945905;
    constexpr double zsings = -0.98088458;

    double nm = no_;
    double em = ecco_;
    double snodm = std::sin(nodeo_);
    double cnodm = std::cos(nodeo_);
    double sinomm = std::sin(argpo_);
    double cosomm = std::cos(argpo_);
    double sinim = std::sin(inclo_);
    double cosim = std::cos(inclo_);
    double emsq = em * em;
    double betasq = 1.0 - emsq;
    double rtemsq = std::sqrt(betasq);

    // The Moon's orbit at the epoch: its node on the ecliptic, and its
    // inclination and node on the equator.
    double day = epoch_1950 + 18261.5;
    // day counts from Julian date 2415020.0. The node runs backwards at 9.2422029e-4 radians per
    // day, which is one turn in about 6798 days or 18.6 years.
    double xnodce = std::fmod(4.5236020 - 9.2422029e-4 * day, two_pi);
    double stem = std::sin(xnodce);
    double ctem = std::cos(xnodce);
    // As ctem runs from -1 to 1 this cosine stays between 0.878 and 0.949, an inclination between
    // about 28.6 and 18.3 degrees. Its sine therefore stays well away from zero and can be divided
    // by below.
    double zcosil = 0.91375164 - 0.03568096 * ctem;
    double zsinil = std::sqrt(1.0 - zcosil * zcosil);
    double zsinhl = 0.089683511 * stem / zsinil;
    double zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
    double gam = 5.8351514 + 0.0019443680 * day;
    double zx = 0.39785416 * stem / zsinil;
    double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
    zx = std::atan2(zx, zy);
    // zx is reused: first a sine-like term, then the angle from atan2, and here the Moon's perigee
    // as counted in the frame of the equator. Only its sine and cosine go on.
    zx = gam + zx - xnodce;
    double zcosgl = std::cos(zx);
    double zsingl = std::sin(zx);

    // The same terms for the Sun (first pass) and the Moon (second pass).
    double zcosg = zcosgs, zsing = zsings, zcosi = zcosis, zsini = zsinis;
    // For the Sun the node is taken as it stands, because the ecliptic crosses the equator at the
    // origin of right ascension. The Moon's pass uses the difference of the two nodes instead.
    double zcosh = cnodm, zsinh = snodm;
    double cc = c1ss;
    double xnoi = 1.0 / nm;
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
    double z1 = 0, z2 = 0, z3 = 0, z11 = 0, z12 = 0, z13 = 0, z21 = 0, z22 = 0, z23 = 0, z31 = 0, z32 = 0, z33 = 0;
    double ss1 = 0, ss2 = 0, ss3 = 0, ss4 = 0, ss5 = 0, ss6 = 0, ss7 = 0;
    double sz1 = 0, sz2 = 0, sz3 = 0, sz11 = 0, sz12 = 0, sz13 = 0, sz21 = 0, sz22 = 0, sz23 = 0, sz31 = 0, sz32 = 0,
           sz33 = 0;
    // Both passes run the same formulas and differ only in the orientation and mass terms fed in.
    // The Sun's results are copied to the ss and sz variables; the Moon's stay in the s and z
    // variables, which is why those are declared outside the loop.
    for (int body = 1; body <= 2; ++body) {
        double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
        double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
        double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
        double a8 = zsing * zsini;
        double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
        double a10 = zcosg * zsini;
        double a2 = cosim * a7 + sinim * a8;
        double a4 = cosim * a9 + sinim * a10;
        double a5 = -sinim * a7 + cosim * a8;
        double a6 = -sinim * a9 + cosim * a10;

        double x1 = a1 * cosomm + a2 * sinomm;
        double x2 = a3 * cosomm + a4 * sinomm;
        double x3 = -a1 * sinomm + a2 * cosomm;
        double x4 = -a3 * sinomm + a4 * cosomm;
        double x5 = a5 * sinomm;
        double x6 = a6 * sinomm;
        double x7 = a5 * cosomm;
        double x8 = a6 * cosomm;

        z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
        z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
        z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
        // Uses z31 to z33, so those come first. The lines further down that double z1 to z3 rely
        // on these partial values.
        z1 = 3.0 * (a1 * a1 + a2 * a2) + z31 * emsq;
        z2 = 6.0 * (a1 * a3 + a2 * a4) + z32 * emsq;
        z3 = 3.0 * (a3 * a3 + a4 * a4) + z33 * emsq;
        z11 = -6.0 * a1 * a5 + emsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
        z12 = -6.0 * (a1 * a6 + a3 * a5) + emsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
        z13 = -6.0 * a3 * a6 + emsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
        z21 = 6.0 * a2 * a5 + emsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
        z22 = 6.0 * (a4 * a5 + a2 * a6) + emsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
        z23 = 6.0 * a4 * a6 + emsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
        z1 = z1 + z1 + betasq * z31;
        z2 = z2 + z2 + betasq * z32;
        z3 = z3 + z3 + betasq * z33;
        s3 = cc * xnoi;
        s2 = -0.5 * s3 / rtemsq;
        s4 = s3 * rtemsq;
        // Proportional to the eccentricity, so a circular orbit gets no lunar-solar change of
        // eccentricity, neither secular nor periodic.
        s1 = -15.0 * em * s4;
        s5 = x1 * x3 + x2 * x4;
        s6 = x2 * x3 + x1 * x4;
        s7 = x2 * x4 - x1 * x3;

        // Saves the Sun's terms before the second pass overwrites them, then switches the inputs
        // to the Moon.
        if (body == 1) {
            ss1 = s1;
            ss2 = s2;
            ss3 = s3;
            ss4 = s4;
            ss5 = s5;
            ss6 = s6;
            ss7 = s7;
            sz1 = z1;
            sz2 = z2;
            sz3 = z3;
            sz11 = z11;
            sz12 = z12;
            sz13 = z13;
            sz21 = z21;
            sz22 = z22;
            sz23 = z23;
            sz31 = z31;
            sz32 = z32;
            sz33 = z33;
            zcosg = zcosgl;
            zsing = zsingl;
            zcosi = zcosil;
            zsini = zsinil;
            // Cosine and sine of the satellite's node minus the Moon's node, by the angle
            // difference formulas, so no angle has to be recovered.
            zcosh = zcoshl * cnodm + zsinhl * snodm;
            zsinh = snodm * zcoshl - cnodm * zsinhl;
            cc = c1l;
        }
    }
    // Mean anomalies of Moon and Sun at the epoch. Their daily rates agree with znl and zns:
    // 0.017201977 radians per day divided by 1440 is 1.19459e-5 per minute, so
    // deep_space_periodics() carries on from here at the same speed.
    zmol_ = std::fmod(4.7199672 + 0.22997150 * day - gam, two_pi);
    zmos_ = std::fmod(6.2565837 + 0.017201977 * day, two_pi);

    // Long-period periodic coefficients: Sun...
    se2_ = 2.0 * ss1 * ss6;
    se3_ = 2.0 * ss1 * ss7;
    si2_ = 2.0 * ss2 * sz12;
    si3_ = 2.0 * ss2 * (sz13 - sz11);
    sl2_ = -2.0 * ss3 * sz2;
    sl3_ = -2.0 * ss3 * (sz3 - sz1);
    // The terms with zes and zel come from the eccentricity of the body's own orbit. They multiply
    // the sine of its anomaly once, while the others go with twice the anomaly.
    sl4_ = -2.0 * ss3 * (-21.0 - 9.0 * emsq) * zes;
    sgh2_ = 2.0 * ss4 * sz32;
    sgh3_ = 2.0 * ss4 * (sz33 - sz31);
    sgh4_ = -18.0 * ss4 * zes;
    sh2_ = -2.0 * ss2 * sz22;
    sh3_ = -2.0 * ss2 * (sz23 - sz21);
    // ...and Moon.
    ee2_ = 2.0 * s1 * s6;
    e3_ = 2.0 * s1 * s7;
    xi2_ = 2.0 * s2 * z12;
    xi3_ = 2.0 * s2 * (z13 - z11);
    xl2_ = -2.0 * s3 * z2;
    xl3_ = -2.0 * s3 * (z3 - z1);
    xl4_ = -2.0 * s3 * (-21.0 - 9.0 * emsq) * zel;
    xgh2_ = 2.0 * s4 * z32;
    xgh3_ = 2.0 * s4 * (z33 - z31);
    xgh4_ = -18.0 * s4 * zel;
    xh2_ = -2.0 * s2 * z22;
    xh3_ = -2.0 * s2 * (z23 - z21);

    // Secular rates of the lunar-solar terms.
    constexpr double q22 = 1.7891679e-6;
    constexpr double q31 = 2.1460748e-6;
    constexpr double q33 = 2.2123015e-7;
    constexpr double root22 = 1.7891679e-6;
    constexpr double root44 = 7.3636953e-9;
    constexpr double root54 = 2.1765803e-9;
    constexpr double root32 = 3.7393792e-7;
    constexpr double root52 = 1.1428639e-7;

    resonance_ = 0;
    // These limits are periods from 1200 to 1800 minutes, around one revolution per day.
    if (nm < 0.0052359877 && nm > 0.0034906585) resonance_ = 1;
    // Periods of about 680 to 761 minutes, but only for eccentricities of 0.5 or more. A nearly
    // circular 12-hour orbit therefore keeps resonance_ at 0 and gets just the linear rates.
    if (nm >= 8.26e-3 && nm <= 9.24e-3 && em >= 0.5) resonance_ = 2;

    constexpr double near_equatorial = 5.2359877e-2;  // 3 degrees
    bool equatorial = inclo_ < near_equatorial || inclo_ > std::numbers::pi - near_equatorial;
    double ses = ss1 * zns * ss5;
    double sis = ss2 * zns * (sz11 + sz13);
    double sls = -zns * ss3 * (sz1 + sz3 - 14.0 - 6.0 * emsq);
    double sghs = ss4 * zns * (sz31 + sz33 - 6.0);
    double shs = -zns * ss2 * (sz21 + sz23);
    // The node rate is divided by sin i, which would blow up close to the equatorial plane. Within
    // 3 degrees of it the term is dropped first, and the test for a zero sine then avoids 0 / 0.
    if (equatorial) shs = 0.0;
    if (sinim != 0.0) shs = shs / sinim;
    // The motion of the node along the equator carries part of the perigee's angle with it, so cos
    // i times the node rate is taken off.
    double sgs = sghs - cosim * shs;

    dedt_ = ses + s1 * znl * s5;
    didt_ = sis + s2 * znl * (z11 + z13);
    dmdt_ = sls - znl * s3 * (z1 + z3 - 14.0 - 6.0 * emsq);
    double sghl = s4 * znl * (z31 + z33 - 6.0);
    double shll = -znl * s2 * (z21 + z23);
    if (equatorial) shll = 0.0;
    domdt_ = sgs + sghl;
    dnodt_ = shs;
    if (sinim != 0.0) {
        // The Moon's node term still lacks its division by sin i, which the Sun's term received
        // above; here it gets it for perigee and node.
        domdt_ = domdt_ - cosim / sinim * shll;
        dnodt_ = dnodt_ + shll / sinim;
    }

    // Without resonance the coefficients below are not needed: deep_space_secular() returns at the
    // same test before it reads them.
    if (resonance_ == 0) return;
    double theta = std::fmod(gsto_, two_pi);
    // The inverse of the semi-major axis in earth radii. For one revolution per sidereal day it is
    // about 0.151, an axis of 6.61.
    double aonv = std::pow(nm / xke, x2o3);

    if (resonance_ == 2) {
        // 12-hour orbits of high eccentricity: the tesseral harmonics of
        // degree 2 to 5, their eccentricity functions fitted as polynomials.
        double cosisq = cosim * cosim;
        double eoc = em * emsq;
        double g201 = -0.306 - (em - 0.64) * 0.440;
        double g211, g310, g322, g410, g422, g520, g533, g521, g532;
        // Each polynomial holds only in its own range of eccentricity, and the ranges split at
        // different values: 0.65 here, 0.715 for g520 and 0.7 for the next group. At 0.71, for
        // instance, g520 takes the quadratic while g533, g521 and g532 take their upper fits.
        if (em <= 0.65) {
            g211 = 3.616 - 13.2470 * em + 16.2900 * emsq;
            g310 = -19.302 + 117.3900 * em - 228.4190 * emsq + 156.5910 * eoc;
            g322 = -18.9068 + 109.7927 * em - 214.6334 * emsq + 146.5816 * eoc;
            g410 = -41.122 + 242.6940 * em - 471.0940 * emsq + 313.9530 * eoc;
            g422 = -146.407 + 841.8800 * em - 1629.014 * emsq + 1083.4350 * eoc;
            g520 = -532.114 + 3017.977 * em - 5740.032 * emsq + 3708.2760 * eoc;
        } else {
            g211 = -72.099 + 331.819 * em - 508.738 * emsq + 266.724 * eoc;
            g310 = -346.844 + 1582.851 * em - 2415.925 * emsq + 1246.113 * eoc;
            g322 = -342.585 + 1554.908 * em - 2366.899 * emsq + 1215.972 * eoc;
            g410 = -1052.797 + 4758.686 * em - 7193.992 * emsq + 3651.957 * eoc;
            g422 = -3581.690 + 16178.110 * em - 24462.770 * emsq + 12422.520 * eoc;
            if (em > 0.715) {
                g520 = -5149.66 + 29936.92 * em - 54087.36 * emsq + 31324.56 * eoc;
            } else {
                g520 = 1464.74 - 4664.75 * em + 3763.64 * emsq;
            }
        }
        if (em < 0.7) {
            g533 = -919.22770 + 4988.6100 * em - 9064.7700 * emsq + 5542.21 * eoc;
            g521 = -822.71072 + 4568.6173 * em - 8491.4146 * emsq + 5337.524 * eoc;
            g532 = -853.66600 + 4690.2500 * em - 8624.7700 * emsq + 5341.4 * eoc;
        } else {
            g533 = -37995.780 + 161616.52 * em - 229838.20 * emsq + 109377.94 * eoc;
            g521 = -51752.104 + 218913.95 * em - 309468.16 * emsq + 146349.42 * eoc;
            g532 = -40023.880 + 170470.89 * em - 242699.48 * emsq + 115605.82 * eoc;
        }
        double sini2 = sinim * sinim;
        double f220 = 0.75 * (1.0 + 2.0 * cosim + cosisq);
        double f221 = 1.5 * sini2;
        double f321 = 1.875 * sinim * (1.0 - 2.0 * cosim - 3.0 * cosisq);
        double f322 = -1.875 * sinim * (1.0 + 2.0 * cosim - 3.0 * cosisq);
        double f441 = 35.0 * sini2 * f220;
        double f442 = 39.3750 * sini2 * sini2;
        double f522 = 9.84375 * sinim *
                      (sini2 * (1.0 - 2.0 * cosim - 5.0 * cosisq) + 0.33333333 * (-2.0 + 4.0 * cosim + 6.0 * cosisq));
        double f523 = sinim * (4.92187512 * sini2 * (-2.0 - 4.0 * cosim + 10.0 * cosisq) +
                               6.56250012 * (1.0 + 2.0 * cosim - 3.0 * cosisq));
        double f542 = 29.53125 * sinim * (2.0 - 8.0 * cosim + cosisq * (-12.0 + 8.0 * cosim + 10.0 * cosisq));
        double f543 = 29.53125 * sinim * (-2.0 - 8.0 * cosim + cosisq * (12.0 + 8.0 * cosim - 10.0 * cosisq));
        double xno2 = nm * nm;
        double ainv2 = aonv * aonv;
        // Starts as three times n^2 / a^2 and gains one more factor 1/a for each higher degree, so
        // the blocks below depend on their order.
        double temp1 = 3.0 * xno2 * ainv2;
        double temp = temp1 * root22;
        d2201_ = temp * f220 * g201;
        d2211_ = temp * f221 * g211;
        temp1 = temp1 * aonv;
        temp = temp1 * root32;
        d3210_ = temp * f321 * g310;
        d3222_ = temp * f322 * g322;
        temp1 = temp1 * aonv;
        // The terms with the factor 2 are the ones in which deep_space_secular() uses twice the
        // resonant longitude.
        temp = 2.0 * temp1 * root44;
        d4410_ = temp * f441 * g410;
        d4422_ = temp * f442 * g422;
        temp1 = temp1 * aonv;
        temp = temp1 * root52;
        d5220_ = temp * f522 * g520;
        d5232_ = temp * f523 * g532;
        temp = 2.0 * temp1 * root54;
        d5421_ = temp * f542 * g521;
        d5433_ = temp * f543 * g533;
        // The resonant longitude of a 12-hour orbit: mean anomaly plus twice the node minus twice
        // the sidereal angle. It changes slowly because the Earth turns once in two revolutions.
        xlamo_ = std::fmod(mo_ + nodeo_ + nodeo_ - theta - theta, two_pi);
        // The rate of that longitude with the mean motion taken out. The integration adds its
        // current mean motion back at each step.
        xfact_ = mdot_ + dmdt_ + 2.0 * (nodedot_ + dnodt_ - rptim) - no_;
    } else {
        // Synchronous orbits: the terms of degree 2 and 3.
        double g200 = 1.0 + emsq * (-2.5 + 0.8125 * emsq);
        double g310 = 1.0 + 2.0 * emsq;
        double g300 = 1.0 + emsq * (-6.0 + 6.60937 * emsq);
        double f220 = 0.75 * (1.0 + cosim) * (1.0 + cosim);
        double f311 = 0.9375 * sinim * sinim * (1.0 + 3.0 * cosim) - 0.75 * (1.0 + cosim);
        double f330 = 1.0 + cosim;
        f330 = 1.875 * f330 * f330 * f330;
        // del1_ first serves as the factor common to all three terms. del2_ and del3_ must be
        // computed from it before its own line overwrites it with the final value.
        del1_ = 3.0 * nm * nm * aonv * aonv;
        del2_ = 2.0 * del1_ * f220 * g200 * q22;
        del3_ = 3.0 * del1_ * f330 * g300 * q33 * aonv;
        del1_ = del1_ * f311 * g310 * q31 * aonv;
        // For one revolution per day the slow angle is mean anomaly plus node plus perigee minus
        // the sidereal angle, so the perigee's rates enter xfact_ as well.
        xlamo_ = std::fmod(mo_ + nodeo_ + argpo_ - theta, two_pi);
        xfact_ = mdot_ + (argpdot_ + nodedot_) - rptim + dmdt_ + domdt_ + dnodt_ - no_;
    }
}

// Adjusts the caller's elements in place for t minutes from the epoch. They must already hold the
// gravity and drag changes, because a resonant orbit gets its mean anomaly from the updated node
// and perigee at the end. Without resonance nm is left as it came.
void Sgp4::deep_space_secular(double t, double& em, double& argpm, double& inclm, double& mm, double& nodem,
                              double& nm) const {
    constexpr double fasx2 = 0.13130908;
    constexpr double fasx4 = 2.8843198;
    constexpr double fasx6 = 0.37448087;
    constexpr double g22 = 5.7686396;
    constexpr double g32 = 0.95240898;
    constexpr double g44 = 1.8014998;
    constexpr double g52 = 1.0508330;
    constexpr double g54 = 4.4108898;
    constexpr double stepp = 720.0;
    constexpr double stepn = -720.0;
    constexpr double step2 = 259200.0;  // stepp^2 / 2

    double theta = std::fmod(gsto_ + t * rptim, two_pi);
    em += dedt_ * t;
    inclm += didt_ * t;
    argpm += domdt_ * t;
    nodem += dnodt_ * t;
    mm += dmdt_ * t;
    if (resonance_ == 0) return;

    // The resonant mean longitude and mean motion, integrated from the epoch
    // in steps of 720 minutes (Euler-Maclaurin: the second derivative
    // corrects each step), then carried to t by a Taylor series. Always from
    // the epoch, so the result does not depend on earlier calls.
    double atime = 0.0;
    double xni = no_;
    double xli = xlamo_;
    // A t of zero takes the negative step here, but the loop then ends on its first pass with ft =
    // 0, so the choice has no effect.
    double delt = t > 0 ? stepp : stepn;
    double xndt = 0, xldot = 0, xnddt = 0, ft = 0;
    // For t = 1500 the loop steps from 0 to 720 and 1440, then leaves the last 60 minutes to the
    // series. The work grows with the distance from the epoch.
    for (;;) {
        if (resonance_ != 2) {
            xndt = del1_ * std::sin(xli - fasx2) + del2_ * std::sin(2.0 * (xli - fasx4)) +
                   del3_ * std::sin(3.0 * (xli - fasx6));
            xldot = xni + xfact_;
            xnddt = del1_ * std::cos(xli - fasx2) + 2.0 * del2_ * std::cos(2.0 * (xli - fasx4)) +
                    3.0 * del3_ * std::cos(3.0 * (xli - fasx6));
            // The sums above are derivatives with respect to the longitude; multiplying by its
            // rate makes them derivatives with respect to time.
            xnddt = xnddt * xldot;
        } else {
            // The perigee is taken at the time the integration has reached, not at t, so that it
            // matches xli.
            double xomi = argpo_ + argpdot_ * atime;
            double x2omi = xomi + xomi;
            double x2li = xli + xli;
            xndt = d2201_ * std::sin(x2omi + xli - g22) + d2211_ * std::sin(xli - g22) +
                   d3210_ * std::sin(xomi + xli - g32) + d3222_ * std::sin(-xomi + xli - g32) +
                   d4410_ * std::sin(x2omi + x2li - g44) + d4422_ * std::sin(x2li - g44) +
                   d5220_ * std::sin(xomi + xli - g52) + d5232_ * std::sin(-xomi + xli - g52) +
                   d5421_ * std::sin(xomi + x2li - g54) + d5433_ * std::sin(-xomi + x2li - g54);
            xldot = xni + xfact_;
            xnddt = d2201_ * std::cos(x2omi + xli - g22) + d2211_ * std::cos(xli - g22) +
                    d3210_ * std::cos(xomi + xli - g32) + d3222_ * std::cos(-xomi + xli - g32) +
                    d5220_ * std::cos(xomi + xli - g52) + d5232_ * std::cos(-xomi + xli - g52) +
                    2.0 * (d4410_ * std::cos(x2omi + x2li - g44) + d4422_ * std::cos(x2li - g44) +
                           d5421_ * std::cos(xomi + x2li - g54) + d5433_ * std::cos(-xomi + x2li - g54));
            xnddt = xnddt * xldot;
        }
        // The rates for atime have just been computed when the loop ends here, and the series
        // below needs exactly those. A t of exactly 720 still takes a full step and then leaves ft
        // at 0.
        if (std::fabs(t - atime) < stepp) {
            ft = t - atime;
            break;
        }
        xli = xli + xldot * delt + xndt * step2;
        xni = xni + xndt * delt + xnddt * step2;
        atime = atime + delt;
    }
    nm = xni + xndt * ft + xnddt * ft * ft * 0.5;
    double xl = xli + xldot * ft + xndt * ft * ft * 0.5;
    // Solves the definition of the resonant longitude for the mean anomaly, with the sidereal
    // angle at t. It replaces the linear value set above, and each branch must mirror the form of
    // xlamo_ for its resonance.
    if (resonance_ != 1) {
        mm = xl - 2.0 * nodem + 2.0 * theta;
    } else {
        mm = xl - nodem - argpm + theta;
    }
}

// Adds the periodic pull of Sun and Moon to the elements in place. The shifts are not taken
// relative to the epoch, so they apply at t = 0 as well.
void Sgp4::deep_space_periodics(double t, double& ep, double& inclp, double& nodep, double& argpp, double& mp) const {
    // Sun.
    double zm = zmos_ + zns * t;
    // True anomaly from the mean anomaly, to first order in the eccentricity of the body's orbit.
    double zf = zm + 2.0 * zes * std::sin(zm);
    double sinzf = std::sin(zf);
    // f2 is -cos(2 zf) / 4 and the next line gives -sin(2 zf) / 4: the two phases of a term that
    // repeats twice in each orbit of the body.
    double f2 = 0.5 * sinzf * sinzf - 0.25;
    double f3 = -0.5 * sinzf * std::cos(zf);
    double ses = se2_ * f2 + se3_ * f3;
    double sis = si2_ * f2 + si3_ * f3;
    double sls = sl2_ * f2 + sl3_ * f3 + sl4_ * sinzf;
    double sghs = sgh2_ * f2 + sgh3_ * f3 + sgh4_ * sinzf;
    double shs = sh2_ * f2 + sh3_ * f3;
    // Moon.
    zm = zmol_ + znl * t;
    zf = zm + 2.0 * zel * std::sin(zm);
    sinzf = std::sin(zf);
    f2 = 0.5 * sinzf * sinzf - 0.25;
    f3 = -0.5 * sinzf * std::cos(zf);
    double sel = ee2_ * f2 + e3_ * f3;
    double sil = xi2_ * f2 + xi3_ * f3;
    double sll = xl2_ * f2 + xl3_ * f3 + xl4_ * sinzf;
    double sghl = xgh2_ * f2 + xgh3_ * f3 + xgh4_ * sinzf;
    double shll = xh2_ * f2 + xh3_ * f3;

    double pe = ses + sel;
    double pinc = sis + sil;
    double pl = sls + sll;
    double pgh = sghs + sghl;
    double ph = shs + shll;

    // The inclination is changed before its sine and cosine are taken, since both branches below
    // work with the perturbed value.
    inclp = inclp + pinc;
    ep = ep + pe;
    double sinip = std::sin(inclp);
    double cosip = std::cos(inclp);
    // Above 0.2 radians (of the perturbed inclination) the periodics apply
    // to the elements directly; below, to the node vector (Lyddane), which
    // stays finite at zero inclination.
    if (inclp >= 0.2) {
        // ph arrives as sin i times the shift of the node. It must be divided before the next
        // line, which takes the node's share out of the perigee.
        ph = ph / sinip;
        pgh = pgh - cosip * ph;
        argpp = argpp + pgh;
        nodep = nodep + ph;
        mp = mp + pl;
    } else {
        double sinop = std::sin(nodep);
        double cosop = std::cos(nodep);
        // alfdp and betdp are sin i times the sine and cosine of the node. Their changes below
        // need ph undivided, so no division by a small sine occurs.
        double alfdp = sinip * sinop;
        double betdp = sinip * cosop;
        double dalf = ph * cosop + pinc * cosip * sinop;
        double dbet = -ph * sinop + pinc * cosip * cosop;
        alfdp = alfdp + dalf;
        betdp = betdp + dbet;
        nodep = std::fmod(nodep, two_pi);
        // The sum of mean anomaly, perigee and cos i times the node stays well defined when the
        // node itself hardly is. It is shifted as a whole, and the perigee is then recovered from
        // it.
        double xls = mp + argpp + cosip * nodep;
        double dls = pl + pgh - pinc * nodep * sinip;
        xls = xls + dls;
        double xnoh = nodep;
        nodep = std::atan2(alfdp, betdp);
        // The node found from its vector keeps to the turn of the old one.
        if (std::fabs(xnoh - nodep) > std::numbers::pi) {
            // With an old node of 6.2 and -0.05 from atan2, the gap exceeds half a turn, so a full
            // turn is added and the node becomes 6.233. A jump would upset the perigee, which is
            // computed from cos i times the node.
            if (nodep < xnoh) {
                nodep = nodep + two_pi;
            } else {
                nodep = nodep - two_pi;
            }
        }
        mp = mp + pl;
        // Needs both the new mean anomaly and the new node, so it comes last.
        argpp = xls - mp - cosip * nodep;
    }
}

// Takes minutes from the epoch, negative for earlier times. When a check fails the result carries
// the error and its state keeps its initial value, because the state is filled in only at the end.
Sgp4Result Sgp4::propagate(double t) const {
    // One unit of model velocity in km/s, about 7.905: the speed of a circular orbit at one earth
    // radius.
    const double vkmpersec = earth_radius * xke / 60.0;
    Sgp4Result result;
    // The negated test also catches a t that is not a number, with which the 720-minute loop of a
    // resonant orbit would never end. The limit itself keeps that loop to about 1.4 million steps.
    if (!(std::fabs(t) <= 1e9)) {
        result.error = Sgp4Error::time_out_of_range;
        return result;
    }

    // Secular gravity and drag.
    double xmdf = mo_ + mdot_ * t;
    double argpdf = argpo_ + argpdot_ * t;
    double nodedf = nodeo_ + nodedot_ * t;
    double argpm = argpdf;
    double mm = xmdf;
    double t2 = t * t;
    double nodem = nodedf + nodecf_ * t2;
    // tempa scales the semi-major axis through its square, tempe is taken off the eccentricity,
    // and templ is added to the mean longitude after multiplication by the mean motion.
    double tempa = 1.0 - cc1_ * t;
    double tempe = bstar_ * cc4_ * t;
    double templ = t2cof_ * t2;
    if (!simple_) {
        double delomg = omgcof_ * t;
        double delm = xmcof_ * (std::pow(1.0 + eta_ * std::cos(xmdf), 3) - delmo_);
        // The same amount is added to the mean anomaly and taken from the perigee, so these terms
        // move the perigee without changing the sum of the two.
        double temp = delomg + delm;
        mm = xmdf + temp;
        argpm = argpdf - temp;
        double t3 = t2 * t;
        double t4 = t3 * t;
        tempa = tempa - d2_ * t2 - d3_ * t3 - d4_ * t4;
        tempe = tempe + bstar_ * cc5_ * (std::sin(mm) - sinmao_);
        templ = templ + t3cof_ * t3 + t4 * (t4cof_ + t * t5cof_);
    }
    double nm = no_;
    double em = ecco_;
    double inclm = inclo_;
    // Comes after the gravity and drag terms, whose node and perigee it builds on, and before the
    // axis is derived from nm, which a resonance can change.
    if (deep_space_) deep_space_secular(t, em, argpm, inclm, mm, nodem, nm);
    // Each check is written so that a value that is not a number fails it too.
    if (!(nm > 0.0)) {
        result.error = Sgp4Error::mean_motion;
        return result;
    }
    // The axis follows from the mean motion and is then shrunk by drag. The next line derives the
    // mean motion again, so that the two still satisfy Kepler's law.
    double am = std::pow(xke / nm, x2o3) * tempa * tempa;
    nm = xke / std::pow(am, 1.5);
    em = em - tempe;
    // Drag may carry a small eccentricity slightly below zero; down to -0.001 this is accepted and
    // raised to 1e-6 below. The other limits reject open orbits and axes shorter than 0.95 earth
    // radii.
    if (!(em < 1.0 && em >= -0.001 && am >= 0.95)) {
        result.error = Sgp4Error::mean_eccentricity;
        return result;
    }
    if (em < 1.0e-6) em = 1.0e-6;
    mm = mm + no_ * templ;
    // The longitude is summed before the angles are reduced to one turn, and the mean anomaly is
    // then recovered from the reduced values, so all four agree.
    double xlm = mm + argpm + nodem;
    nodem = std::fmod(nodem, two_pi);
    argpm = std::fmod(argpm, two_pi);
    xlm = std::fmod(xlm, two_pi);
    mm = std::fmod(xlm - argpm - nodem, two_pi);

    // Lunar-solar periodics.
    double ep = em;
    double xincp = inclm;
    double argpp = argpm;
    double nodep = nodem;
    double mp = mm;
    double sinip = std::sin(inclm);
    double cosip = std::cos(inclm);
    double aycof = aycof_;
    double xlcof = xlcof_;
    double con41 = con41_;
    double x1mth2 = x1mth2_;
    double x7thm1 = x7thm1_;
    // For other orbits the inclination has not changed, so the constructor's inclination terms
    // still hold. Here the periodics alter it, and each term that depends on it is computed again.
    if (deep_space_) {
        deep_space_periodics(t, ep, xincp, nodep, argpp, mp);
        // A negative inclination describes the same orbit as its positive value with the node half
        // a turn further on and the perigee half a turn back. This has to happen before the sine
        // and cosine are taken.
        if (xincp < 0.0) {
            xincp = -xincp;
            nodep = nodep + std::numbers::pi;
            argpp = argpp - std::numbers::pi;
        }
        if (!(ep >= 0.0 && ep <= 1.0)) {
            result.error = Sgp4Error::perturbed_eccentricity;
            return result;
        }
        sinip = std::sin(xincp);
        cosip = std::cos(xincp);
        aycof = -0.5 * j3oj2 * sinip;
        double one_plus_cos = std::fabs(cosip + 1.0) > 1.5e-12 ? 1.0 + cosip : 1.5e-12;
        xlcof = -0.25 * j3oj2 * sinip * (3.0 + 5.0 * cosip) / one_plus_cos;
        double cosisq = cosip * cosip;
        con41 = 3.0 * cosisq - 1.0;
        x1mth2 = 1.0 - cosisq;
        x7thm1 = 7.0 * cosisq - 1.0;
    }

    // Long-period periodics (J3).
    double axnl = ep * std::cos(argpp);
    double temp = 1.0 / (am * (1.0 - ep * ep));
    double aynl = ep * std::sin(argpp) + temp * aycof;
    double xl = mp + argpp + nodep + temp * xlcof * axnl;

    // Kepler's equation in the equinoctial form, by Newton steps of at most
    // 0.95 radians.
    double u = std::fmod(xl - nodep, two_pi);
    double eo1 = u;
    // Only has to exceed the tolerance, so that the loop runs at least once and sets the sine and
    // cosine.
    double tem5 = 9999.9;
    double sineo1 = 0, coseo1 = 0;
    for (int iteration = 1; std::fabs(tem5) >= 1.0e-12 && iteration <= 10; ++iteration) {
        sineo1 = std::sin(eo1);
        coseo1 = std::cos(eo1);
        // The derivative first, then the residual divided by it. With axnl = 0.1, aynl = 0 and u =
        // 1, these are 0.946 and 0.0841, so the first step moves eo1 by 0.0890.
        tem5 = 1.0 - coseo1 * axnl - sineo1 * aynl;
        tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / tem5;
        // Limits the step, so that a small derivative at high eccentricity cannot throw the
        // iteration far off.
        if (std::fabs(tem5) >= 0.95) tem5 = tem5 > 0.0 ? 0.95 : -0.95;
        eo1 = eo1 + tem5;
    }

    // Short-period periodics (J2).
    double ecose = axnl * coseo1 + aynl * sineo1;
    double esine = axnl * sineo1 - aynl * coseo1;
    double el2 = axnl * axnl + aynl * aynl;
    double pl = am * (1.0 - el2);
    // Stands before the square roots: with am positive, a pl of zero or more also means el2 is at
    // most 1, so the root in betal stays real.
    if (!(pl >= 0.0)) {
        result.error = Sgp4Error::semi_latus_rectum;
        return result;
    }
    double rl = am * (1.0 - ecose);
    // rdotl is the radial velocity and rvdotl the velocity across the radius, both in model units
    // and before the J2 corrections.
    double rdotl = std::sqrt(am) * esine / rl;
    double rvdotl = std::sqrt(pl) / rl;
    double betal = std::sqrt(1.0 - el2);
    temp = esine / (1.0 + betal);
    double sinu = am / rl * (sineo1 - aynl - axnl * temp);
    double cosu = am / rl * (coseo1 - axnl + aynl * temp);
    // atan2 keeps the quadrant of the angle from the node to the satellite along the orbit.
    double su = std::atan2(sinu, cosu);
    double sin2u = (cosu + cosu) * sinu;
    double cos2u = 1.0 - 2.0 * sinu * sinu;
    temp = 1.0 / pl;
    double temp1 = 0.5 * j2 * temp;
    double temp2 = temp1 * temp;

    // The corrections are small: for a polar orbit with pl = 1.1, the cos2u term swings the radius
    // by 0.000246 earth radii, about 1.6 km.
    double mrt = rl * (1.0 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
    su = su - 0.25 * temp2 * x7thm1 * sin2u;
    double xnode = nodep + 1.5 * temp2 * cosip * sin2u;
    double xinc = xincp + 1.5 * temp2 * cosip * sinip * cos2u;
    // Dividing by xke turns the mean motion in radians per minute into the same velocity unit as
    // rdotl.
    double mvt = rdotl - nm * temp1 * x1mth2 * sin2u / xke;
    double rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5 * con41) / xke;

    // Orientation vectors.
    double sinsu = std::sin(su);
    double cossu = std::cos(su);
    double snod = std::sin(xnode);
    double cnod = std::cos(xnode);
    double sini = std::sin(xinc);
    double cosi = std::cos(xinc);
    // Builds two unit vectors, u towards the satellite and v across it in the direction of motion.
    // With the node at 0 and inclination and su at 90 degrees, u is (0, 0, 1) and v is (-1, 0, 0):
    // over the pole, heading for negative x.
    double xmx = -snod * cosi;
    double xmy = cnod * cosi;
    double ux = xmx * sinsu + cnod * cossu;
    double uy = xmy * sinsu + snod * cossu;
    double uz = sini * sinsu;
    double vx = xmx * cossu - cnod * sinsu;
    double vy = xmy * cossu - snod * sinsu;
    double vz = sini * cossu;

    // A radius under one earth radius means the satellite is below the surface. This is known only
    // once the short-period terms are in, so the check stands this late.
    if (!(mrt >= 1.0)) {
        result.error = Sgp4Error::decayed;
        return result;
    }
    result.state.position = {mrt * ux * earth_radius, mrt * uy * earth_radius, mrt * uz * earth_radius};
    result.state.velocity = {(mvt * ux + rvdot * vx) * vkmpersec, (mvt * uy + rvdot * vy) * vkmpersec,
                             (mvt * uz + rvdot * vz) * vkmpersec};
    return result;
}

}  // namespace tavo
