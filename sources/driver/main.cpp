// tavo: ionospheric effects on satellite-navigation links.
#include <exception>
#include <iostream>

#include "driver/run.h"

int main(int argc, char** argv) {
    const std::optional<tavo::CommandLine> command_line = tavo::parse_command_line(argc, argv);
    if (!command_line) {
        std::cerr << "usage: tavo OPTION PROJECT [--threads N]\n"
                     "  OPTION -d runs ../scenarios/PROJECT/data.txt, -n creates it on the console first;\n"
                     "  N (a whole number from 1) threads compute the links and map points, default every core\n";
        return 2;
    }
    tavo::TextOutput console(std::cout);
    try {
        return tavo::run_tavo(*command_line, std::cin, console);
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "tavo: " << error.what() << '\n';
        return 1;
    }
}
