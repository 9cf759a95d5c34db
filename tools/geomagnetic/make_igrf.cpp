// Converts the published IGRF coefficient table (one row per coefficient, one
// column per five-year epoch, then the predictive variation of the last
// epoch) into the block file "igrf" the field model reads: one block per
// epoch, degrees 1 to 10, ascending. The yearly variation of an epoch is the
// change to the next epoch over five years; the last epoch keeps the
// published one.
//
// Usage: make_igrf PUBLISHED_TABLE OUTPUT_FILE
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "magnetic_field/magnetic_field.h"
#include "platform/free_format.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

constexpr int block_max_degree = 10;
constexpr float epoch_step_years = 5.0f;

struct PublishedTable {
    std::vector<std::string> kinds;   // "IGRF" or "DGRF" per epoch
    std::vector<float> epochs;        // decimal years
    // (degree, order) -> per epoch g (and h), then the published variation
    std::map<std::pair<int, int>, std::vector<float>> g, h;
};

PublishedTable read_published_table(TextInput& input) {
    PublishedTable table;
    while (const std::optional<std::string> line = input.next_line()) {
        const std::vector<std::string> words = split_words(*line);
        if (words.empty() || words[0].starts_with("#")) continue;
        if (words[0] == "c/s") {
            table.kinds.assign(words.begin() + 3, words.end() - 1);
            continue;
        }
        if (words[0] == "g/h") {
            for (std::size_t k = 3; k + 1 < words.size(); ++k) {
                double year = 0;
                if (!parse_real(words[k], year)) input.fail("an epoch year, found \"" + words[k] + "\"");
                table.epochs.push_back(static_cast<float>(year));
            }
            continue;
        }
        if (words.size() != table.epochs.size() + 4) input.fail("one value per epoch and the variation");
        int degree = 0, order = 0;
        if (!parse_integer(words[1], degree) || !parse_integer(words[2], order))
            input.fail("a degree and an order");
        if (degree > block_max_degree) continue;
        std::vector<float> values;
        for (std::size_t k = 3; k < words.size(); ++k) {
            double value = 0;
            if (!parse_real(words[k], value)) input.fail("a coefficient, found \"" + words[k] + "\"");
            values.push_back(static_cast<float>(value));
        }
        if (words[0] == "g")
            table.g[{degree, order}] = std::move(values);
        else if (words[0] == "h")
            table.h[{degree, order}] = std::move(values);
        else
            input.fail("a row of g or h coefficients");
    }
    if (table.epochs.empty() || table.kinds.size() != table.epochs.size())
        input.fail("the two header rows naming the epochs");
    return table;
}

// Value of an epoch and its yearly variation, computed in double so that the
// difference of two published values is exact before rounding to the file.
std::pair<float, float> value_and_rate(const std::vector<float>& row, std::size_t epoch) {
    const std::size_t last = row.size() - 2;
    const double rate = epoch == last ? row[last + 1]
                                      : (static_cast<double>(row[epoch + 1]) - row[epoch]) / epoch_step_years;
    return {row[epoch], static_cast<float>(rate)};
}

IgrfBlock make_block(const PublishedTable& table, std::size_t epoch) {
    IgrfBlock block;
    const int year = static_cast<int>(table.epochs[epoch]);
    block.name = table.kinds[epoch] + std::to_string(year);
    block.epoch = table.epochs[epoch];
    const bool last = epoch + 1 == table.epochs.size();
    // Degrees of the main field and of the variation that are not zero.
    int variation_degree = 0;
    for (const auto& [key, row] : table.g)
        if (value_and_rate(row, epoch).second != 0.0f) variation_degree = std::max(variation_degree, key.first);
    block.max_degrees = {block_max_degree, last ? variation_degree : block_max_degree, 0};
    block.first_year = block.epoch;
    block.last_year = block.epoch + epoch_step_years;
    block.min_altitude_km = -1.0f;
    block.max_altitude_km = 600.0f;
    for (int n = 1; n <= block_max_degree; ++n)
        for (int m = 0; m <= n; ++m) {
            IgrfCoefficientLine line{n, m};
            std::tie(line.g, line.g_rate) = value_and_rate(table.g.at({n, m}), epoch);
            if (m > 0) std::tie(line.h, line.h_rate) = value_and_rate(table.h.at({n, m}), epoch);
            block.lines.push_back(line);
        }
    return block;
}

void run(const std::string& published_path, const std::string& output_path) {
    TextInput input = TextInput::open(published_path);
    const PublishedTable table = read_published_table(input);
    TextOutput output = TextOutput::create(output_path);
    for (std::size_t epoch = 0; epoch < table.epochs.size(); ++epoch) write_igrf_block(output, make_block(table, epoch));
    output.flush();
}

}  // namespace
}  // namespace tavo

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_igrf PUBLISHED_TABLE OUTPUT_FILE\n");
        return 2;
    }
    try {
        tavo::run(argv[1], argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_igrf: %s\n", error.what());
        return 1;
    }
    return 0;
}
