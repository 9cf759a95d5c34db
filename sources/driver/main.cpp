// tavo: ionospheric effects on satellite-navigation links.
#include <exception>
#include <iostream>

#include "driver/run.h"

int main(int argc, char** argv) {
    const auto argument = [&](int i) { return i < argc ? std::string(argv[i]) : std::string(); };
    tavo::TextOutput console(std::cout);
    try {
        return tavo::run_tavo({argument(0), argument(1), argument(2)}, std::cin, console);
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "tavo: " << error.what() << '\n';
        return 1;
    }
}
