/*
 * Builds the CSV text of a series in memory, converting the complex amplitudes to intensity and
 * phase once before the rows are joined.
 */
#include "link/scintillation_series.h"
#include "maps/series_files.h"
#include "platform/interchange_text.h"

namespace tavo {

std::string series_csv_text(const SeriesDescription& series) {
    const std::vector<float> intensity = series_intensity_db(series.amplitude);
    const std::vector<float> phase = series_phase_rad(series.amplitude);
    std::string text = "time_s,intensity_db,phase_rad,real,imag\n";
    for (std::size_t k = 0; k < series.amplitude.size(); ++k) {
        // Sample k lies k / rate seconds after the first: at 50 Hz, sample 3 is at 0.06.
        text += shortest_text(static_cast<double>(k) / series.sample_rate_hz);
        for (const float value : {intensity[k], phase[k], series.amplitude[k].real(), series.amplitude[k].imag()})
            text += "," + shortest_text(value);
        text += "\n";
    }
    return text;
}

}  // namespace tavo
