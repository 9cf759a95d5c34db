// Interactive creation of a scenario (option "-n"): the console dialogue that
// asks for each section, shows it back, and writes the accepted sections to
// the project's data.txt in the records the scenario reader reads.
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "scenario/scenario.h"

namespace tavo {

class TextOutput;

// What the dialogue hands to the run that follows it.
struct CreatedScenario {
    // The settings entered. Besides the run settings it holds what the run
    // needs to size itself: link_capacity, link_count, time_step_count and
    // transmitter_kind. A maps dialogue leaves the run kind at links: the map
    // request goes to data.txt only, for a later run that reads the file.
    Scenario scenario;
    // The trajectory file name as answered, relative to the project folder
    // (256 characters, blank padded; all blanks when no trajectory was named),
    // and the form of its points. For a trajectory the run reads the points
    // with read_trajectory_file(project folder, this name, this form,
    // link_capacity, lists).
    std::string trajectory_file = std::string(folder_text_width, ' ');
    TrajectoryForm trajectory_form = TrajectoryForm::geographic;
    // The input-data echo of the scenario entered, for the history file.
    ScenarioNotes notes;
};

// The scenario file the dialogue writes: data.txt, or scenario.toml (its
// date questions then take only a date on the weekday answered).
enum class ScenarioForm { data_txt, toml };
std::string_view scenario_file_name(ScenarioForm form);

// Runs the dialogue. `project_folder` is the project folder (ends with the
// folder separator; trailing blanks ignored). An answer that does not fit its
// question is refused and the question asked again. The scenario file of
// `form` there is written once every section is accepted, the one it
// replaces kept as data.txt.bak or scenario.toml.bak (and, for scenario.toml,
// a data.txt beside it as data.txt.bak); nothing is written before. Prompts go to `console`, answers
// come from `answers`; the input-data echo is among the notes returned. The
// end of `answers` before the dialogue is complete raises an InputError
// naming the answer expected.
CreatedScenario create_scenario(std::string_view project_folder, std::istream& answers, TextOutput& console,
                                ScenarioForm form = ScenarioForm::data_txt);

}  // namespace tavo
