// docs/results.md's tables of results.csv's columns and of maps.nc's grids
// against the registry of result quantities: the same names, units and
// order, so that neither can change without the other.
#include "driver/result_quantities.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/compute_maps.h"

namespace tavo {
namespace {

struct DocumentedRow {
    int line = 0;                    // in docs/results.md
    std::vector<std::string> cells;  // trimmed, between the bars
};

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The cells of the lines of a table, a line starting with `|`.
std::vector<std::string> table_cells(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t start = 1;
    for (std::size_t bar = line.find('|', start); bar != std::string::npos; bar = line.find('|', start)) {
        cells.push_back(trim(line.substr(start, bar - start)));
        start = bar + 1;
    }
    return cells;
}

// The body rows of the first table after the line `section` whose header
// line is `header`.
std::vector<DocumentedRow> documented_table(const std::string& section, const std::string& header) {
    std::ifstream file(std::string(TAVO_SOURCE_DIR) + "/docs/results.md");
    EXPECT_TRUE(file) << "docs/results.md cannot be read";
    std::vector<DocumentedRow> rows;
    bool in_section = false, in_table = false;
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        if (line == section) {
            in_section = true;
        } else if (in_section && !in_table && line == header) {
            in_table = true;
            std::getline(file, line);  // the rule under the header
            ++number;
        } else if (in_table) {
            if (line.empty() || line[0] != '|') break;
            rows.push_back({number, table_cells(line)});
        }
    }
    EXPECT_TRUE(in_table) << "docs/results.md: no table \"" << header << "\" after \"" << section << "\"";
    return rows;
}

// `name` in backticks, as the tables write names.
std::string unquoted(const std::string& cell) {
    if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`') return cell.substr(1, cell.size() - 2);
    return cell;
}

TEST(DocumentedResults, TheColumnsOfResultsCsvAreTheRegistrysInItsOrderWithItsUnits) {
    const std::vector<DocumentedRow> rows = documented_table("### Columns", "| column | unit | definition |");
    std::vector<const LinkColumn*> columns;
    for (const ResultQuantity& quantity : result_quantities())
        if (!quantity.link.name.empty()) columns.push_back(&quantity.link);
    for (std::size_t k = 0; k < std::max(rows.size(), columns.size()); ++k) {
        if (k >= rows.size()) {
            ADD_FAILURE() << "docs/results.md lacks the column " << columns[k]->name << " after its last row";
            continue;
        }
        const DocumentedRow& row = rows[k];
        if (k >= columns.size()) {
            ADD_FAILURE() << "docs/results.md line " << row.line << ": " << row.cells.at(0)
                          << " is no column of the registry";
            continue;
        }
        ASSERT_GE(row.cells.size(), 2u) << "docs/results.md line " << row.line;
        EXPECT_EQ(unquoted(row.cells[0]), columns[k]->name) << "docs/results.md line " << row.line;
        EXPECT_EQ(row.cells[1], columns[k]->unit)
            << "docs/results.md line " << row.line << ": the unit of " << columns[k]->name;
    }
}

// The units of a grid as the attributes cell gives them: `units` then a word
// or a quoted text.
std::string documented_units(const std::string& attributes) {
    const std::string key = "`units` ";
    const auto at = attributes.find(key);
    if (at == std::string::npos) return "";
    std::string rest = attributes.substr(at + key.size());
    if (!rest.empty() && rest[0] == '"') return rest.substr(1, rest.find('"', 1) - 1);
    return rest.substr(0, rest.find_first_of(" ,"));
}

TEST(DocumentedResults, TheGridsOfMapsNcAreTheRegistrysInItsOrderWithItsUnits) {
    const std::vector<DocumentedRow> rows = documented_table("## maps.nc", "| name | dimensions | type | attributes |");
    std::vector<DocumentedRow> grids;
    for (const DocumentedRow& row : rows)
        if (row.cells.size() >= 4 && row.cells[1] == "`time, lat, lon`") grids.push_back(row);
    const std::vector<MapGridName> names = map_grid_names(true);
    ASSERT_EQ(grids.size(), names.size()) << "docs/results.md: grids of maps.nc, against the registry's map variables";
    for (std::size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(unquoted(grids[k].cells[0]), names[k].name) << "docs/results.md line " << grids[k].line;
        EXPECT_EQ(documented_units(grids[k].cells[3]), names[k].units)
            << "docs/results.md line " << grids[k].line << ": the units of " << names[k].name;
    }
}

// An entry without a reading would crash the writers; two of one name would
// make a table that pandas and xarray cannot index.
TEST(ResultQuantities, EveryColumnAndGridHasAReadingAndItsOwnName) {
    std::set<std::string_view> columns, grids;
    for (const ResultQuantity& quantity : result_quantities()) {
        if (!quantity.link.name.empty()) {
            const bool pair = quantity.link.record == LinkRecord::carrier_pair;
            EXPECT_TRUE(pair ? quantity.link.pair_number != nullptr : quantity.link.number || quantity.link.text)
                << quantity.link.name << ": no reading";
            EXPECT_TRUE(columns.insert(quantity.link.name).second) << quantity.link.name << ": a second column";
        }
        if (!quantity.map.name.empty()) {
            EXPECT_TRUE(quantity.map.value) << quantity.map.name << ": no reading";
            EXPECT_TRUE(grids.insert(quantity.map.name).second) << quantity.map.name << ": a second grid";
        }
        EXPECT_FALSE(quantity.name.empty() || quantity.description.empty())
            << quantity.link.name << quantity.map.name << ": a quantity without its name or description";
    }
}

// The parsing of the attributes cell, which the check of the grids relies on.
TEST(DocumentedResults, TheUnitsOfAnAttributesCellAreAWordOrAQuotedText) {
    const struct {
        const char* cell;
        const char* units;
    } cases[] = {{"`units` \"1e16 m-2\" (TECU), vertical TEC", "1e16 m-2"},
                 {"`units` degree, rotation", "degree"},
                 {"`units` 1 (map kinds 1 and 3)", "1"},
                 {"no units here", ""}};
    for (const auto& c : cases) EXPECT_EQ(documented_units(c.cell), c.units) << c.cell;
}

}  // namespace
}  // namespace tavo
