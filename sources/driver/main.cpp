// tavo: ionospheric effects on satellite-navigation links.
#include <exception>
#include <iostream>

#include "driver/run.h"

int main(int argc, char** argv) {
    tavo::ParsedCommandLine parsed;
    try {
        parsed = tavo::parse_command_line(argc, argv);
    } catch (const tavo::UsageError& error) {
        if (*error.what() != '\0') std::cerr << "tavo: " << error.what() << '\n';
        std::cerr << tavo::usage_text();
        return 2;
    }
    if (parsed.request == tavo::CommandRequest::help) {
        std::cout << tavo::usage_text();
        return 0;
    }
    if (parsed.request == tavo::CommandRequest::version) {
        std::cout << tavo::version_text();
        return 0;
    }
    tavo::TextOutput console(std::cout);
    tavo::TextOutput warnings(std::cerr, "standard error");
    try {
        return tavo::run_tavo(parsed.command_line, std::cin, console, warnings);
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "tavo: " << error.what() << '\n';
        return 1;
    }
}
