// The pictures of a program built without the Cairo headers: nothing is
// drawn, and each run says so once.
#include "pictures/images.h"
#include "pictures/link_plots.h"
#include "pictures/map_image.h"
#include "pictures/sky_plot.h"
#include "pictures/statistics_plot.h"
#include "platform/free_format.h"
#include "platform/text_file.h"

namespace tavo {

bool images_enabled() { return false; }

// Keeps no count of its own and writes the line at each call, so saying it once per run rests with
// the caller.
void announce_images_off(TextOutput& console) {
    console.write_line(free_format_line({"images are off: this program was built without Cairo (libcairo2-dev)"}));
}

// Takes the same arguments as the drawing function, so callers build unchanged; no file appears at
// the path.
void write_map_picture(const MapPicture&, const CoastlinePicture&, const ColourPalette&, const std::string&) {}

// The empty list says that no curve was drawn, as it does where drawing is on and the series is
// empty.
std::vector<std::string> write_tec_plot(const LinkPlotSeries&, const LinkPlotTitle&, const std::string&) {
    return {};
}

std::vector<std::string> write_scintillation_plot(const LinkPlotSeries&, const LinkPlotTitle&, const std::string&) {
    return {};
}

std::vector<std::string> write_sky_plot(const LinkPlotSeries&, const LinkPlotTitle&, float, const ColourPalette&,
                                        const std::string&) {
    return {};
}

void write_statistics_plot(std::span<const StatisticsRow>, float, const LinkPlotTitle&, const std::string&) {}

}  // namespace tavo
