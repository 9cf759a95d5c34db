// tavo-ccir-convert RAW_FOLDER OUTPUT_FOLDER
// Reads the twelve published monthly CCIR files of RAW_FOLDER and writes the
// program's copies into OUTPUT_FOLDER (data/CCIR of the repository).
#include <iostream>
#include <string>

#include "ccir/ccir_conversion.h"
#include "ionosphere/ccir_maps.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tavo-ccir-convert RAW_FOLDER OUTPUT_FOLDER\n";
        return 2;
    }
    const std::string raw_folder = argv[1];
    const std::string output_folder = argv[2];
    try {
        for (int month = 1; month <= 12; ++month) {
            const std::string name = tavo::ccir_file_name(month);
            tavo::TextInput input = tavo::TextInput::open(raw_folder + "/" + name);
            const auto records = tavo::ccir_records(tavo::read_published_ccir(input));
            tavo::TextOutput output = tavo::TextOutput::create(output_folder + "/" + name);
            output.write_lines(records);
            output.flush();
        }
    } catch (const tavo::InputError& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
