// The notes of a scenario reading written as a run writes them: the console
// lines to the console and the input-data echo to the history file, so that
// the tests compare the same bytes a run shows.
#pragma once

#include "platform/text_file.h"
#include "scenario/scenario.h"

namespace tavo {

inline ProjectScenario written(ProjectScenario project, TextOutput& console, TextOutput& history) {
    for (const ScenarioNote& note : project.notes.list) {
        if (note.kind == NoteKind::console_line) console.write_line(note.text);
        if (note.kind == NoteKind::input_echo) history.write_text(note.text);
    }
    console.flush();
    history.flush();
    return project;
}

}  // namespace tavo
