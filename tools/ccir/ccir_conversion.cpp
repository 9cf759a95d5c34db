/*
 * Converts one month's coefficients between two fixed-column layouts, passing them from reader to
 * formatter as one flat list in file order.
 */
#include "ccir/ccir_conversion.h"

#include "platform/layout.h"

namespace tavo {

namespace {

const Layout published_record{"1X,4E15.8"};
// A signed value such as -0.12345678E+00 fills 15 columns, so a width of 16 keeps a blank between
// neighbours.
const Layout program_record{"4E16.8"};

}  // namespace

std::vector<double> read_published_ccir(TextInput& input) {
    // Four fields a record make 2858 values 714 full records and one of two.
    const std::vector<ReadField> fields = published_record.read(input, ccir_coefficient_count);
    while (const auto line = input.next_line()) {
        // Trailing lines that are empty or hold only spaces pass; a tab already counts as content
        // and fails.
        if (line->find_first_not_of(' ') != std::string::npos)
            input.fail("nothing after the " + std::to_string(ccir_coefficient_count) + " coefficients");
    }
    std::vector<double> coefficients;
    coefficients.reserve(fields.size());
    for (const ReadField& field : fields) coefficients.push_back(field.number);
    return coefficients;
}

std::vector<std::string> ccir_records(const std::vector<double>& coefficients) {
    const std::vector<FieldValue> values(coefficients.begin(), coefficients.end());
    return program_record.format(values);
}

}  // namespace tavo
