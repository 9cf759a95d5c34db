// The program folder and the project folder of a run.
#pragma once

#include <string>
#include <string_view>

namespace tavo {

// The folder of the program from argument 0 as typed: everything up to the
// last "/", then up to the last "\" of that; "./" when started by its bare
// name ("tavo" or "tavo.exe").
std::string program_folder_from(std::string_view argument0);

// The project folder for the option and the project name, always ending with
// "/": "-d" gives "../scenarios/NAME/" relative to the working folder; any
// other option gives the program folder followed by "../scenarios/NAME/".
std::string project_folder_for(std::string_view option, std::string_view project_name,
                               std::string_view program_folder);

}  // namespace tavo
