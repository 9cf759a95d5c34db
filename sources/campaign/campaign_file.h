// The campaign file: a template project and the values to sweep. Read with
// the keyword and free-format rules of data.txt.
//
//   #template       text line: the template project folder (holds data.txt)
//   #runs_folder    text line: the folder that receives the runs and index.csv
//   #dates          three value groups: the first instant, the last instant
//                   (year month day hours minutes seconds, universal time)
//                   and the step (hours minutes seconds)
//   #stations       value group: the number of stations, then one value group
//                   per station: name, latitude and longitude (degrees,
//                   minutes, seconds each), altitude (m)
//   #fluxes         value group: the number of values, then the F10.7 values
//   #frequencies    value group: the number of values, then the carriers (MHz)
//
// Folders are relative to the folder of the campaign file unless absolute.
// Lines that do not start with "#" are comments.
#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tavo {

// Largest number of runs a campaign expands into.
inline constexpr long long max_campaign_runs = 1000000;

struct CampaignStation {
    std::string name;
    std::array<int, 6> angles{};  // latitude d, m, s, longitude d, m, s
    float altitude_m = 0;
};

// One swept value list and the campaign line that gives it (0: not swept).
template <class Value>
struct Sweep {
    std::vector<Value> values;
    int line = 0;
    bool swept() const { return line > 0; }
};

struct Campaign {
    std::string file_name;        // the campaign file as named, for messages
    std::string template_folder;  // ends with "/"
    std::string runs_folder;      // ends with "/"
    Sweep<std::chrono::sys_seconds> instants;  // universal time
    Sweep<CampaignStation> stations;
    Sweep<float> fluxes;           // F10.7
    Sweep<float> frequencies_mhz;  // carrier (MHz)

    long long run_count() const;
};

// Reads the campaign file. A missing keyword, a value that is not what its
// keyword asks for, or a campaign beyond max_campaign_runs runs raises an
// InputError naming the file and the line.
Campaign read_campaign(std::string_view path);

}  // namespace tavo
