// The program folder and the project folder of a run.
#pragma once

#include <string>
#include <string_view>

namespace tavo {

// The project folder for the option ("-d" or "-n") and the project, always
// ending with a separator, and a note for the console when it was found by
// the older rule. A project holding a folder separator is a path to the
// folder, used as it is ("./runs/tromso", "/data/tromso"). For "-d" a bare
// name NAME is the folder NAME of the working folder; where there is none but
// ../scenarios/NAME/ exists, that one, with a note (earlier versions looked
// there only). For "-n" a bare name is ../scenarios/NAME/ of the program
// folder when the program folder has a ../scenarios/ beside it (the staged
// build/bin), else NAME/ of the working folder.
struct ProjectPlace {
    std::string folder;
    std::string note;  // blank, or why the older rule chose the folder
};
ProjectPlace project_place_for(std::string_view option, std::string_view project, std::string_view program_folder);

// The folder of project_place_for alone.
std::string project_folder_for(std::string_view option, std::string_view project,
                               std::string_view program_folder);

// The project folder's data.txt.
std::string data_file_of(std::string_view project_folder);

// Refuses, before any file is written, a project folder that is missing or
// is not a folder, or that holds neither data.txt nor scenario.toml: the run would read an empty
// scenario.
void require_project_to_run(std::string_view project_folder);

}  // namespace tavo
