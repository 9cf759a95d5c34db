/*
 * Works out the geometry and colouring of the sky plot without drawing anything. The layout fixes
 * the horizon circle, on which a direction becomes a pixel. The colouring is chosen once per
 * series, and the value function that feeds its scale also picks the colour of a sample, so scale
 * and colours agree.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "pictures/sky_plot.h"

namespace tavo {

SkyPlotLayout sky_plot_layout() {
    constexpr double radius = 370, margin = 60, top = 80, bar_gap = 110;
    SkyPlotLayout layout;
    layout.radius = radius;
    layout.centre_x = margin + radius;
    layout.centre_y = top + radius;
    // The bar spans y 150 to 750, centred on the circle's centre at 450.
    layout.colour_bar = {layout.centre_x + radius + bar_gap, top + 70, 30, 2 * radius - 140};
    layout.width = static_cast<int>(layout.colour_bar.right() + 150);
    layout.height = static_cast<int>(layout.centre_y + radius + 60);
    return layout;
}

SkyPixel sky_pixel(const SkyPlotLayout& layout, const SkyDirection& direction) {
    const double elevation = std::clamp(static_cast<double>(direction.elevation_deg), 0.0, 90.0);
    // Elevation 45 and azimuth 90 give r = 185 and the pixel (615, 450).
    const double r = layout.radius * (90.0 - elevation) / 90.0;
    const double azimuth = static_cast<double>(direction.azimuth_deg) * std::numbers::pi / 180.0;
    // Screen y grows downwards: north (azimuth 0) is up, east (90) to the right.
    return {layout.centre_x + r * std::sin(azimuth), layout.centre_y - r * std::cos(azimuth)};
}

bool sky_sample_coloured(const SkyColouring& colouring, const CurveSample& sample) {
    if (!colouring.s4) return true;
    // The presence test comes first because the dereference needs a value.
    return sample.scintillation && !is_quiet(*sample.scintillation);
}

float sky_value(const SkyColouring& colouring, const CurveSample& sample) {
    if (!colouring.s4) return sample.tec_units;
    return sample.scintillation ? sample.scintillation->s4 : 0.0f;
}

SkyColouring sky_colouring(const LinkPlotSeries& series) {
    // The scale is still unset here; the calls below read only the s4 flag.
    SkyColouring colouring{series.has_scintillations(), {}};
    std::vector<float> values;
    for (const LinkCurve& curve : series.curves())
        for (const auto& run : curve.runs)
            for (const CurveSample& sample : run)
                if (sky_sample_coloured(colouring, sample)) values.push_back(sky_value(colouring, sample));
    colouring.scale = magnitude_scale(values);
    // Quiet samples were left out, so the smallest value collected can lie above 0.
    if (colouring.s4) colouring.scale.lowest = 0;
    return colouring;
}

}  // namespace tavo
