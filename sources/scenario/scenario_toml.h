// scenario.toml: the scenario of a project with named keys, decimal degrees,
// units in the key names and ISO 8601 times. It is read into data.txt's
// records (and the decimal degrees those cannot hold), so that both files
// make one Scenario through one reader, with the same checks.
#pragma once

#include <string>
#include <string_view>

#include "scenario/scenario.h"

namespace tavo {

inline constexpr std::string_view scenario_toml_name = "scenario.toml";

// The scenario file of "<project_folder>scenario.toml" in data.txt's records.
// A value of the wrong type, an unknown key, a value outside its row of the
// table of input limits, a time that is no ISO 8601 instant of whole seconds
// or a missing section is refused naming the file, the line, the key and
// what was expected; a TOML syntax error names its line and column.
ScenarioText scenario_text_of_toml(std::string_view toml_path);

// The equivalent scenario.toml text of the project's data.txt. Refuses what
// scenario.toml states otherwise: a weekday that is not the date's (the
// weekday follows from the date there).
std::string toml_text_of_data(std::string_view project_folder);

// The scenario.toml text of data.txt's records `records` (those of the
// dialogue), to be written as `target` in the project folder: checked to read
// to the same scenario as the records, or refused naming `target`. Refuses,
// as toml_text_of_data does, what scenario.toml states otherwise.
std::string toml_text_of_records(std::string_view project_folder, const std::string& records,
                                 const std::string& target);

// data.txt's records of a scenario.toml; refuses, naming the key, an angle
// that is not a whole number of arc-seconds (data.txt's station and map
// grid are in degrees, minutes and seconds).
std::string data_text_of_toml(std::string_view toml_path);

// The same from the text of a scenario.toml, which `file` names in the
// messages (a scenario held in memory, as the Python module's).
std::string data_text_of_toml_text(std::string_view toml_text, std::string_view file);

// The scenario of the text of a scenario.toml, read as a run reads the
// project's file (its messages naming `file` and the keys), without the check
// against a data.txt beside it.
ProjectScenario read_toml_scenario_text(std::string_view project_folder, std::string_view toml_text,
                                        std::string_view file);

// The scenario file a project is run from: data.txt, scenario.toml, or (both
// present) scenario.toml when both give the same scenario, else refused.
struct ProjectScenarioFile {
    std::string path;
    bool toml = false;
};
ProjectScenarioFile project_scenario_file(std::string_view project_folder);

// Reads the project's scenario from whichever file it holds (see
// project_scenario_file); a project holding both files whose scenarios
// differ is refused, naming both. Writes nothing: the notes of the reading
// are returned, or held by the ScenarioError of a refusal.
ProjectScenario read_project_scenario_file(std::string_view project_folder);

// "tavo --convert FILE": data.txt to scenario.toml beside it, or back. The
// file written must not exist yet (nothing is overwritten), and it must read
// to the same scenario as FILE, which is checked before it is written.
// Returns the path written.
std::string convert_scenario_file(std::string_view path);

}  // namespace tavo
