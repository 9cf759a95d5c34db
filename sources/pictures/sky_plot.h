// The sky plot of a links run, per ground station: the tracks of the
// satellites seen (or of the transmitter) on a polar frame, azimuth clockwise
// from north at the top, elevation 90 degrees at the centre and 0 at the rim,
// each sample coloured by S4 (by slant TEC in a run of mean effects alone),
// with the mask circle, the track labels, a colour bar and a title.
#pragma once

#include <string>
#include <vector>

#include "map_values/map_colours.h"
#include "map_values/map_values.h"
#include "pictures/link_plots.h"
#include "pictures/map_frame.h"

namespace tavo {

// The pixels of a sky plot: the horizon circle and the colour bar.
struct SkyPlotLayout {
    int width = 0;
    int height = 0;
    double centre_x = 0;
    double centre_y = 0;
    double radius = 0;  // of the horizon (pixels)
    PixelBox colour_bar;
};
SkyPlotLayout sky_plot_layout();

struct SkyPixel {
    double x = 0;
    double y = 0;
};

// Where a direction falls: at (90 - elevation) / 90 of the radius from the
// centre, turned clockwise from the top by the azimuth. Elevations are taken
// within 0 .. 90 degrees.
SkyPixel sky_pixel(const SkyPlotLayout& layout, const SkyDirection& direction);

// What colours the samples: S4 from 0 to the largest S4 of the links that
// crossed irregularities when the series has scintillations, otherwise slant
// TEC from its smallest to its largest value. A quiet sample (no irregularity
// layer) is drawn as a small grey dot instead: it marks the track, and the
// colour scale is that of the measured scintillation.
struct SkyColouring {
    bool s4 = false;
    ValueScale scale;
};
SkyColouring sky_colouring(const LinkPlotSeries& series);

// Whether a sample is coloured, and by what value.
bool sky_sample_coloured(const SkyColouring& colouring, const CurveSample& sample);
float sky_value(const SkyColouring& colouring, const CurveSample& sample);

// The colour of a coloured sample.
inline Rgb sky_colour(const SkyColouring& colouring, const CurveSample& sample, const ColourPalette& palette) {
    return palette[static_cast<std::size_t>(palette_index(sky_value(colouring, sample), colouring.scale))];
}

// Grey of the quiet samples and of the lines joining a track's samples.
inline constexpr Rgb sky_track_grey{0.6f, 0.6f, 0.6f};

// Draws the sky plot of `series` into the PNG file `path` (created or
// overwritten) and returns the track labels drawn, in key order; a series
// without samples draws nothing. The mask circle is at `mask_angle_deg`.
// Raises InputError naming the file when it cannot be written; draws nothing
// in a program built without images.
std::vector<std::string> write_sky_plot(const LinkPlotSeries& series, const LinkPlotTitle& title, float mask_angle_deg,
                                        const ColourPalette& palette, const std::string& path);

}  // namespace tavo
