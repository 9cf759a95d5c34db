// The program folder and the project folder of a run.
#pragma once

#include <string>
#include <string_view>

namespace tavo {

// The project folder for the option ("-d" or "-n") and the project, always
// ending with a separator. A project holding a folder separator is a path to
// the folder, used as it is ("./runs/tromso", "/data/tromso"); a bare name
// NAME is "../scenarios/NAME/", relative to the working folder for "-d" and
// to the program folder for "-n".
std::string project_folder_for(std::string_view option, std::string_view project,
                               std::string_view program_folder);

// The project folder's data.txt.
std::string data_file_of(std::string_view project_folder);

// Refuses, before any file is written, a project folder that is missing or
// is not a folder, or that holds neither data.txt nor scenario.toml: the run would read an empty
// scenario.
void require_project_to_run(std::string_view project_folder);

}  // namespace tavo
