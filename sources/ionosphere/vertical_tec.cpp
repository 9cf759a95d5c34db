/*
 * Integrates electron density straight up to give total electron content, in two ways. The
 * adaptive way fetches one profile from the model, cuts the height range where the profile has
 * kinks, estimates each piece with a pair of quadrature rules, and keeps halving the worst piece
 * until the summed error is small enough or the limit on pieces is reached. The fixed way walks up
 * a set grid and queries the density source at each height, as a check on the first.
 */
#include "ionosphere/vertical_tec.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavo {

namespace {

// Gauss-Kronrod 7-15 on [-1, 1]: the Kronrod abscissae from the end inward
// (the last is the centre), their weights, and the weights of the 7-point
// Gauss rule, whose abscissae are the Kronrod ones of odd index.
constexpr std::array<double, 8> kronrod_nodes{
    0.991455371120812639206854697526329, 0.949107912342758524526189684047851, 0.864864423359769072789712788640926,
    0.741531185599394439863864773280788, 0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
    0.207784955007898467600689403773245, 0.0};
constexpr std::array<double, 8> kronrod_weights{
    0.022935322010529224963732008058970, 0.063092092629978553290700663189204, 0.104790010322250183839876322541518,
    0.140653259715525918745189590510238, 0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
    0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
// Entry k / 2 belongs to Kronrod node k for odd k: nodes 1, 3, 5 and 7 take weights 0 to 3.
constexpr std::array<double, 4> gauss_weights{0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
                                              0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

// One sub-interval (km) with its Kronrod sums (electrons/m^2, and weighted)
// and the error estimate of the first.
struct Interval {
    double bottom_km = 0, top_km = 0;
    double density_sum = 0, weighted_sum = 0;
    double error = 0;
};

// Applies both rules to one piece from the same 15 heights, so the error estimate costs no extra
// profile evaluation. The weighted sum gets no error estimate of its own.
Interval kronrod(double bottom_km, double top_km, const PeakedProfile& profile,
                 const std::function<double(double)>& weight, int& evaluations) {
    const double centre = 0.5 * (bottom_km + top_km), half = 0.5 * (top_km - bottom_km);
    double kronrod_sum = 0, gauss_sum = 0, weighted_sum = 0;
    const auto add = [&](std::size_t k, double height_km) {
        const double density = profile_density(profile, height_km);
        kronrod_sum += kronrod_weights[k] * density;
        if (k % 2 == 1) gauss_sum += gauss_weights[k / 2] * density;
        if (weight) weighted_sum += kronrod_weights[k] * density * weight(height_km);
        ++evaluations;
    };
    for (std::size_t k = 0; k < kronrod_nodes.size(); ++k) {
        add(k, centre - half * kronrod_nodes[k]);
        // The centre is its own mirror image and must count once.
        if (kronrod_nodes[k] != 0.0) add(k, centre + half * kronrod_nodes[k]);
    }
    // Heights in km, the integral per metre.
    const double scale = half * 1000;
    return {bottom_km, top_km, kronrod_sum * scale, weighted_sum * scale, std::fabs(kronrod_sum - gauss_sum) * scale};
}

}  // namespace

std::vector<double> profile_breaks(const DensityProfile& profile, double top_km) {
    const double peak = profile.hm_f2;
    std::vector<double> breaks{100, profile.hm_e, profile.hm_f1, peak, peak + profile.h0, peak + 4 * profile.h0,
                               1000, 2000, 5000};
    // The negated test also drops a NaN height, and the strict bounds keep out pieces of zero
    // width at either end.
    std::erase_if(breaks, [&](double h) { return !(h > 0 && h < top_km); });
    std::sort(breaks.begin(), breaks.end());
    // unique removes only neighbouring equals, so the sort must come first. A peak at 300 km with
    // h0 = 700 km, for example, puts 1000 in the list twice.
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    return breaks;
}

VerticalIntegrals integrate_vertical(const PeakedProfile& profile, double top_km,
                                     const std::function<double(double)>& weight) {
    VerticalIntegrals result;
    // The breaks come sorted and strictly inside, so for a positive top_km the edges rise; at most
    // nine breaks give ten starting pieces, or 150 evaluations.
    std::vector<double> edges{0};
    for (double h : profile_breaks(profile.profile, top_km)) edges.push_back(h);
    edges.push_back(top_km);
    std::vector<Interval> intervals;
    for (std::size_t k = 0; k + 1 < edges.size(); ++k)
        intervals.push_back(kronrod(edges[k], edges[k + 1], profile, weight, result.evaluations));
    // Halve the interval of largest error until the whole is within the
    // tolerance; the order of the splits depends on the values alone.
    while (static_cast<int>(intervals.size()) < vertical_quadrature_max_intervals) {
        double total = 0, error = 0;
        for (const Interval& interval : intervals) {
            total += interval.density_sum;
            error += interval.error;
        }
        // A NaN error or total also ends the loop here, as does a profile with both at 0. For a
        // total of 3e17 the loop stops once the errors sum to 3e12 or less.
        if (!(error > vertical_quadrature_tolerance * std::fabs(total))) break;
        const auto worst = std::max_element(intervals.begin(), intervals.end(),
                                            [](const Interval& a, const Interval& b) { return a.error < b.error; });
        // The bounds are copied first, since the lower half overwrites this entry; push_back comes
        // last because it may move the vector and leave worst dangling.
        const double bottom = worst->bottom_km, top = worst->top_km, middle = 0.5 * (bottom + top);
        *worst = kronrod(bottom, middle, profile, weight, result.evaluations);
        intervals.push_back(kronrod(middle, top, profile, weight, result.evaluations));
    }
    // Summed bottom to top, so that the result does not depend on the order of the splits.
    std::sort(intervals.begin(), intervals.end(),
              [](const Interval& a, const Interval& b) { return a.bottom_km < b.bottom_km; });
    for (const Interval& interval : intervals) {
        result.electrons_per_m2 += interval.density_sum;
        result.weighted += interval.weighted_sum;
    }
    return result;
}

double vertical_tec(ElectronDensityModel& ionosphere, double latitude_deg, double longitude_deg, int month,
                    double flux, double universal_time_hours) {
    // The model is asked once; the constructor works out the peak density, and every height is
    // then read from this one profile.
    const PeakedProfile profile(
        ionosphere.point_ionosphere(latitude_deg, longitude_deg, month, flux, universal_time_hours).profile);
    return integrate_vertical(profile, vertical_tec_top_km).electrons_per_m2 / 1e16;
}

double vertical_tec_by_fixed_steps(ElectronDensitySource& ionosphere, double latitude_deg, double longitude_deg,
                                   int month, double flux, double universal_time_hours) {
    struct Band {
        double bottom_km, top_km, step_km;
    };
    // Fine steps where the layers are, coarse ones in the slowly varying topside.
    constexpr std::array<Band, 2> bands{{{0, 1000, 1}, {1000, vertical_tec_top_km, 10}}};
    double electrons_per_m2 = 0;
    for (const Band& band : bands) {
        // Adding 0.5 rounds to the nearest whole number of steps: 1000 in the first band and 1900
        // in the second.
        const int steps = static_cast<int>((band.top_km - band.bottom_km) / band.step_km + 0.5);
        for (int k = 0; k < steps; ++k) {
            // Midpoints run from 0.5 to 999.5 km, then from 1005 to 19995 km, so no band edge is
            // sampled.
            const double height = band.bottom_km + (k + 0.5) * band.step_km;
            electrons_per_m2 += ionosphere.electron_density(height, latitude_deg, longitude_deg, month, flux,
                                                            universal_time_hours) *
                                band.step_km * 1000;
        }
    }
    return electrons_per_m2 / 1e16;
}

}  // namespace tavo
