// Console blocks, synthesis records and per-satellite track files of the
// mean and scintillation effects of a link.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "link/link_result.h"
#include "platform/text_file.h"

namespace tavo {

// Decimal digits of a non-negative integer, left-aligned in 10 characters.
std::string integer_to_text(int value);

// The column headers of the synthesis and track files; `constellation`
// chooses the variant with a PRN column.
void write_mean_effects_header(bool constellation, TextOutput& out);
void write_scintillation_header(bool constellation, TextOutput& out);

// Console lines of a visible link: the line that opens the mean-effects
// calculation, then the TEC line and the mean-effects block.
void write_mean_effects_start(TextOutput& console);
void write_mean_effects_console(const MeanEffects& effects, TextOutput& console);
// The opening lines of the scintillation calculation, then, when the layer
// is active, the scintillation ratio and the r.m.s. block.
void write_scintillation_console(const ScintillationEffects& effects, TextOutput& console);

// One record of a link: R-MC / R-SC (with the PRN) or R-ML / R-SL, as lines;
// the writers return the lines written.
std::vector<std::string> mean_effects_record_lines(bool constellation, const LinkSighting& sighting,
                                                   const MeanEffects& effects);
std::vector<std::string> scintillation_record_lines(bool constellation, const LinkSighting& sighting,
                                                    const ScintillationEffects& effects);
std::vector<std::string> write_mean_effects_record(bool constellation, const LinkSighting& sighting,
                                                   const MeanEffects& effects, TextOutput& out);
std::vector<std::string> write_scintillation_record(bool constellation, const LinkSighting& sighting,
                                                    const ScintillationEffects& effects, TextOutput& out);
// The layouts of those records, for reading them back.
const Layout& mean_effects_record_layout(bool constellation);
const Layout& scintillation_record_layout(bool constellation);

// What the summary averages over the records written into a file: the sums
// of the averaged quantities (see summary.h) and the number of records.
struct RecordSums {
    std::array<float, 6> mean_effects{};
    int mean_effects_records = 0;
    std::array<float, 7> scintillations{};
    int scintillation_records = 0;
};

// The pair of track files of one (station, PRN, frequency).
struct TrackPair {
    TextOutput mean_effects;
    std::optional<TextOutput> scintillations;
};

// Date and station that name the track files.
struct TrackNaming {
    std::string project_folder;
    std::string station_name;
    int day_of_month = 0;
    int month = 0;
    int year = 0;
};

// The open track files of a constellation run, each kept open until the end.
class TrackFiles {
public:
    // The files of (station, PRN, frequency), opened with their titles and
    // headers the first time they are asked for.
    // `satellite` names a satellite of orbit files ("G05"; empty otherwise),
    // whose files are named by it.
    TrackPair& files_for(int station, int prn, float frequency_hz, bool scintillations, const TrackNaming& naming,
                         std::string_view satellite = {});

    void flush_all();

private:
    std::map<std::tuple<int, int, float>, TrackPair> files_;
};

// The path of a track file: station, date, PRN and frequency, then `suffix`.
std::string track_file_name(const TrackNaming& naming, int prn, float frequency_hz, std::string_view suffix);
// The same for a satellite of orbit files ("..._sat_G05_freq_1575..."); a
// character of its name that cannot be in a file name is written "_".
std::string named_track_file_name(const TrackNaming& naming, std::string_view satellite, float frequency_hz,
                                  std::string_view suffix);

}  // namespace tavo
