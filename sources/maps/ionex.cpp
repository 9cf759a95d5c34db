/*
 * Writes TEC maps as labelled fixed-column text and reads the same structure back, and converts a
 * map grid's axes to the tenths of a degree that the format holds. Reading goes in two stages: the
 * header is taken record by record until its end, then the maps, whose rows are checked against
 * the axes the header gave. Both directions share one set of column layouts and one row order, so
 * a change to either must suit the writer and the reader together. Values pass between TEC units
 * and scaled integers through a power-of-ten exponent, with one reserved integer standing for a
 * missing value.
 */
#include "maps/ionex.h"

#include <cmath>
#include <limits>
#include <span>

#include "platform/interchange_text.h"
#include "platform/layout.h"
#include "platform/text_file.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

// Columns of a record's values; its label follows.
constexpr std::size_t label_column = 60;

// These layouts serve both the writer and the reader, so changing a width here changes what is
// written and what can be read.
const Layout version_layout("F8.1,12X,A1,19X,A3");
const Layout program_layout("A20,A20,A20");
const Layout text_layout("A60");
const Layout epoch_layout("6I6");
const Layout integer_layout("I6");
const Layout mapping_layout("2X,A4");
const Layout real_layout("F8.1");
const Layout axis_layout("2X,3F6.1");
const Layout row_layout("2X,5F6.1");
const Layout values_layout("16I5");

// Only the first formatted line is used, so the values must fit one pass of the layout. The resize
// pads or cuts that line to 60 columns, which keeps the label where label_of looks for it.
void write_record(TextOutput& out, const Layout& layout, std::initializer_list<FieldValue> values,
                  std::string_view label) {
    std::string line = layout.format(values).front();
    line.resize(label_column, ' ');
    out.write_line(line + std::string(label));
}

void write_label(TextOutput& out, std::string_view label) { out.write_line(std::string(label_column, ' ') + std::string(label)); }

// A text field as IONEX writes it: from the field's first column, blank padded.
std::string cut(std::string_view text, std::size_t width) {
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    return field;
}

void write_epoch(TextOutput& out, const IonexEpoch& e, std::string_view label) {
    write_record(out, epoch_layout, {e.year, e.month, e.day, e.hour, e.minute, e.second}, label);
}

void write_axis(TextOutput& out, const IonexAxis& axis, std::string_view label) {
    write_record(out, axis_layout, {axis.first, axis.last, axis.step}, label);
}

// The integer a value is written as.
int scaled_value(double tec_units, int exponent) {
    // With exponent -1, 12.34 TEC units become 123.4 and are written as 123.
    const double scaled = std::round(tec_units * std::pow(10.0, -exponent));
    // The integers that can be written run from -9999 to 9998: -10000 needs six columns, and 9999
    // would read back as missing. With exponent -1, a value of 999.9 therefore becomes missing.
    if (!std::isfinite(scaled) || scaled >= ionex_missing || scaled <= -10000) return ionex_missing;
    return static_cast<int>(scaled);
}

// A line of 60 characters or fewer has no label and gives an empty string, which callers handle as
// a case of its own.
std::string label_of(const std::string& line) {
    return line.size() > label_column ? std::string(trimmed(std::string_view(line).substr(label_column))) : std::string();
}

std::string text_field(const ReadField& field) { return std::string(trimmed(field.text)); }

IonexEpoch read_epoch(TextInput& input) {
    const std::vector<ReadField> f = epoch_layout.read(input);
    return {static_cast<int>(f[0].number), static_cast<int>(f[1].number), static_cast<int>(f[2].number),
            static_cast<int>(f[3].number), static_cast<int>(f[4].number), static_cast<int>(f[5].number)};
}

IonexAxis read_axis(TextInput& input) {
    const std::vector<ReadField> f = axis_layout.read(input);
    return {f[0].number, f[1].number, f[2].number};
}

// Positions are compared as whole tenths because the records hold one decimal, while a computed
// position carries binary rounding: 0.1 + 2 * 0.1 is slightly above 0.3, yet both give 3.
bool same_tenths(double a, double b) { return std::lround(a * 10) == std::lround(b * 10); }

// One TEC map, from the line after its START OF TEC MAP to its END OF TEC MAP.
IonexTecMap read_tec_map(TextInput& input, const IonexFile& file) {
    IonexTecMap map;
    // A map without an epoch record of its own keeps the header's first epoch.
    map.epoch = file.first_epoch;
    // An EXPONENT record inside the map changes this local copy only, from the next row on, so the
    // following map starts again from the header's exponent.
    int exponent = file.exponent;
    const int rows = file.latitude_deg.count(), columns = file.longitude_deg.count();
    int row = 0;
    // The line is only peeked at, because a layout consumes its record itself; the branches that
    // do not read through a layout on the input must call next_line, or the loop would not
    // advance.
    while (const std::string* line = input.peek_line()) {
        const std::string label = label_of(*line);
        if (label == "EPOCH OF CURRENT MAP") {
            map.epoch = read_epoch(input);
        } else if (label == "EXPONENT") {
            exponent = static_cast<int>(integer_layout.read(input)[0].number);
        } else if (label == "LAT/LON1/LON2/DLON/H") {
            input.next_line();
            const int line_number = input.line_number();
            TextInput one = TextInput::from_text(input.name() + ", line " + std::to_string(line_number), *line);
            const std::vector<ReadField> f = row_layout.read(one);
            const double latitude = file.latitude_deg.first + row * file.latitude_deg.step;
            // Testing the row number first rejects surplus rows. Requiring each row to be the next
            // one of the header's grid lets the values simply be appended, with their position
            // implied by row and column. The height, f[4], is not compared.
            if (row >= rows || !same_tenths(f[0].number, latitude) || !same_tenths(f[1].number, file.longitude_deg.first) ||
                !same_tenths(f[2].number, file.longitude_deg.last) || !same_tenths(f[3].number, file.longitude_deg.step))
                input.fail("row " + std::to_string(row + 1) + " of the grid of the header (latitude " +
                           shortest_text(latitude) + ", longitudes " + shortest_text(file.longitude_deg.first) + " to " +
                           shortest_text(file.longitude_deg.last) + " by " + shortest_text(file.longitude_deg.step) + ")");
            const double scale = std::pow(10.0, exponent);
            // The read spans as many lines as the columns need: 73 longitudes at 16 to a line take
            // five lines, the last holding 9 values.
            for (const ReadField& value : values_layout.read(input, static_cast<std::size_t>(columns))) {
                const long long v = std::llround(value.number);
                // The marker is compared before scaling, so 9999 means missing whatever the
                // exponent is. With exponent -1, a stored 123 becomes 12.3.
                map.tec_units.push_back(v == ionex_missing ? std::numeric_limits<double>::quiet_NaN()
                                                           : static_cast<double>(v) * scale);
            }
            ++row;
        } else if (label == "END OF TEC MAP") {
            input.next_line();
            // Surplus rows have already failed above, so this catches a map that ends too early.
            if (row != rows)
                input.fail(std::to_string(rows) + " rows of latitude in the map, found " + std::to_string(row));
            return map;
        } else {
            // Taking the record first moves the input's line number onto it, so that the failure
            // names the offending line.
            input.next_line();
            input.fail("a record of a TEC map (EPOCH OF CURRENT MAP, EXPONENT, LAT/LON1/LON2/DLON/H or END OF TEC "
                       "MAP), found \"" + label + "\"");
        }
    }
    // A failure is raised as an InputError, so no return value is needed here.
    input.fail("END OF TEC MAP before the end of the file");
}

}  // namespace

int IonexAxis::count() const {
    if (step == 0) return 1;
    // Rounding absorbs the binary error of the division. From 87.5 to -87.5 by -2.5 is 70 steps,
    // hence 71 values.
    return static_cast<int>(std::lround((last - first) / step)) + 1;
}

// The header fields are written as given, and map_count is not derived from the maps, so the
// caller must set it to match. The axes decide how many rows and columns are written, whatever the
// length of a map's values.
void write_ionex(const IonexFile& file, TextOutput& out) {
    write_record(out, version_layout, {file.version, cut(file.file_type, 1), cut(file.system, 3)},
                 "IONEX VERSION / TYPE");
    write_record(out, program_layout, {cut(file.program, 20), cut(file.run_by, 20), cut(file.date, 20)},
                 "PGM / RUN BY / DATE");
    for (const std::string& line : file.descriptions) write_record(out, text_layout, {cut(line, 60)}, "DESCRIPTION");
    for (const std::string& line : file.comments) write_record(out, text_layout, {cut(line, 60)}, "COMMENT");
    write_epoch(out, file.first_epoch, "EPOCH OF FIRST MAP");
    write_epoch(out, file.last_epoch, "EPOCH OF LAST MAP");
    write_record(out, integer_layout, {file.interval_s}, "INTERVAL");
    write_record(out, integer_layout, {file.map_count}, "# OF MAPS IN FILE");
    write_record(out, mapping_layout, {cut(file.mapping_function, 4)}, "MAPPING FUNCTION");
    write_record(out, real_layout, {file.elevation_cutoff_deg}, "ELEVATION CUTOFF");
    write_record(out, text_layout, {""}, "OBSERVABLES USED");
    write_record(out, real_layout, {file.base_radius_km}, "BASE RADIUS");
    write_record(out, integer_layout, {file.map_dimension}, "MAP DIMENSION");
    write_axis(out, file.height_km, "HGT1 / HGT2 / DHGT");
    write_axis(out, file.latitude_deg, "LAT1 / LAT2 / DLAT");
    write_axis(out, file.longitude_deg, "LON1 / LON2 / DLON");
    write_record(out, integer_layout, {file.exponent}, "EXPONENT");
    write_label(out, "END OF HEADER");
    const int rows = file.latitude_deg.count(), columns = file.longitude_deg.count();
    for (std::size_t m = 0; m < file.maps.size(); ++m) {
        const IonexTecMap& map = file.maps[m];
        const int number = static_cast<int>(m) + 1;
        write_record(out, integer_layout, {number}, "START OF TEC MAP");
        write_epoch(out, map.epoch, "EPOCH OF CURRENT MAP");
        for (int row = 0; row < rows; ++row) {
            // The reader computes the expected latitude with the same expression, so rows written
            // here match its check.
            const double latitude = file.latitude_deg.first + row * file.latitude_deg.step;
            write_record(out, row_layout,
                         {latitude, file.longitude_deg.first, file.longitude_deg.last, file.longitude_deg.step,
                          file.height_km.first},
                         "LAT/LON1/LON2/DLON/H");
            std::vector<FieldValue> values;
            for (int column = 0; column < columns; ++column) {
                // Rows follow each other with longitude fastest: with 73 columns, row 2 and column
                // 3 give index 2 * 73 + 3 = 149. A map with too few values has the rest written as
                // missing.
                const std::size_t k = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                                      static_cast<std::size_t>(column);
                values.emplace_back(scaled_value(k < map.tec_units.size() ? map.tec_units[k]
                                                                           : std::numeric_limits<double>::quiet_NaN(),
                                                 file.exponent));
            }
            // Sixteen fields of five columns fill all 80, so value lines carry no label and bypass
            // write_record.
            for (const std::string& line : values_layout.format(values)) out.write_line(line);
        }
        write_record(out, integer_layout, {number}, "END OF TEC MAP");
    }
    write_label(out, "END OF FILE");
}

// The header loop peeks so that layouts can consume their own records, and header records after
// the first may come in any order. The map loop takes each line instead, because read_tec_map
// expects to begin just after the START record.
IonexFile read_ionex(TextInput& input) {
    IonexFile file;
    // The header records a reader of the maps cannot do without.
    bool version = false, first = false, latitude = false, longitude = false, height = false, end_of_header = false;
    while (const std::string* line = input.peek_line()) {
        const std::string label = label_of(*line);
        if (label == "IONEX VERSION / TYPE") {
            const std::vector<ReadField> f = version_layout.read(input);
            file.version = f[0].number;
            file.file_type = text_field(f[1]);
            file.system = text_field(f[2]);
            version = true;
        } else if (!version) {
            // Until the version record has been read any other label fails, so a file of another
            // kind is refused at its first line.
            input.next_line();
            input.fail("IONEX VERSION / TYPE as the first record, found \"" + label + "\"");
        } else if (label == "PGM / RUN BY / DATE") {
            const std::vector<ReadField> f = program_layout.read(input);
            file.program = text_field(f[0]);
            file.run_by = text_field(f[1]);
            file.date = text_field(f[2]);
        } else if (label == "DESCRIPTION" || label == "COMMENT") {
            const std::string text = text_field(text_layout.read(input)[0]);
            (label == "COMMENT" ? file.comments : file.descriptions).push_back(text);
        } else if (label == "EPOCH OF FIRST MAP") {
            file.first_epoch = read_epoch(input);
            first = true;
        } else if (label == "EPOCH OF LAST MAP") {
            file.last_epoch = read_epoch(input);
        } else if (label == "INTERVAL") {
            file.interval_s = static_cast<int>(integer_layout.read(input)[0].number);
        } else if (label == "# OF MAPS IN FILE") {
            file.map_count = static_cast<int>(integer_layout.read(input)[0].number);
        } else if (label == "MAPPING FUNCTION") {
            file.mapping_function = text_field(mapping_layout.read(input)[0]);
        } else if (label == "ELEVATION CUTOFF") {
            file.elevation_cutoff_deg = real_layout.read(input)[0].number;
        } else if (label == "BASE RADIUS") {
            file.base_radius_km = real_layout.read(input)[0].number;
        } else if (label == "MAP DIMENSION") {
            file.map_dimension = static_cast<int>(integer_layout.read(input)[0].number);
        } else if (label == "HGT1 / HGT2 / DHGT") {
            file.height_km = read_axis(input);
            height = true;
        } else if (label == "LAT1 / LAT2 / DLAT") {
            file.latitude_deg = read_axis(input);
            latitude = true;
        } else if (label == "LON1 / LON2 / DLON") {
            file.longitude_deg = read_axis(input);
            longitude = true;
        } else if (label == "EXPONENT") {
            file.exponent = static_cast<int>(integer_layout.read(input)[0].number);
        } else if (label == "END OF HEADER") {
            input.next_line();
            end_of_header = true;
            break;
        } else {
            // Records this reader does not use (OBSERVABLES USED, the station and satellite counts, the
            // auxiliary data blocks).
            input.next_line();
        }
    }
    // This comes before the check of single records, so a file cut off inside its header is
    // reported as such.
    if (!end_of_header) input.fail("END OF HEADER before the end of the file");
    // Without the axes the rows could not be checked or counted, and the first epoch is the
    // default for each map. The first absent record in this order is the one reported.
    for (const auto& [given, record] : {std::pair{first, "EPOCH OF FIRST MAP"}, {height, "HGT1 / HGT2 / DHGT"},
                                        {latitude, "LAT1 / LAT2 / DLAT"}, {longitude, "LON1 / LON2 / DLON"}})
        if (!given) input.fail(std::string("a header with ") + record);
    bool skipping = false;  // inside an RMS or height map
    while (const std::optional<std::string> line = input.next_line()) {
        const std::string label = label_of(*line);
        if (skipping) {
            // Nothing in a skipped map is parsed; only its closing label is looked for.
            skipping = label != "END OF RMS MAP" && label != "END OF HEIGHT MAP";
        } else if (label == "START OF TEC MAP") {
            file.maps.push_back(read_tec_map(input, file));
        } else if (label == "START OF RMS MAP" || label == "START OF HEIGHT MAP") {
            skipping = true;
        } else if (label == "END OF FILE") {
            // Reading stops here, so lines after this record are not examined.
            return file;
        } else if (!label.empty() || !trimmed(*line).empty()) {
            // Blank lines between maps pass. Text that stops before the label column still fails,
            // with an empty label in the message.
            input.fail("START OF TEC MAP, START OF RMS MAP, START OF HEIGHT MAP or END OF FILE, found \"" + label +
                       "\"");
        }
    }
    input.fail("END OF FILE at the end of the file");
}

std::optional<IonexGridAxes> ionex_axes(const MapGrid& grid, std::string* why_not) {
    const auto tenths = [](float value) -> std::optional<double> {
        // The tolerance lets through the error of a 32-bit value: 0.1f times 10 is off by about
        // 1e-8, while 0.25 gives 2.5 and is refused. The limit of 9999 tenths keeps a number such
        // as -999.9 within its six columns. Returning whole / 10 drops the 32-bit error.
        const double scaled = static_cast<double>(value) * 10;
        const double whole = std::round(scaled);
        if (std::fabs(scaled - whole) > 1e-3 || std::fabs(whole) > 9999) return std::nullopt;
        return whole / 10;
    };
    const auto axis = [&](const char* name, float start, float step, int count) -> std::optional<IonexAxis> {
        const std::optional<double> first = tenths(start), by = tenths(step);
        std::string fault;
        if (!first || !by)
            fault = std::string("its ") + name + " start " + shortest_text(start) + " or step " + shortest_text(step) +
                    " is not a whole number of tenths of a degree";
        else if (*by == 0)
            fault = std::string("its ") + name + " step is zero";
        if (!fault.empty()) {
            // The reason is written only on failure; on success the caller's string is left as it
            // was.
            if (why_not) *why_not = fault;
            return std::nullopt;
        }
        // The last value lies count - 1 steps from the first: 71 values from 87.5 by -2.5 end at
        // -87.5, and IonexAxis::count gives 71 again.
        return IonexAxis{*first, *first + (count - 1) * *by, *by};
    };
    // Latitude is examined first, so when both axes are unfit the reason names latitude.
    const std::optional<IonexAxis> latitude =
        axis("latitude", grid.latitude_start_deg, grid.latitude_step_deg, grid.latitude_count);
    if (!latitude) return std::nullopt;
    const std::optional<IonexAxis> longitude =
        axis("longitude", grid.longitude_start_deg, grid.longitude_step_deg, grid.longitude_count);
    if (!longitude) return std::nullopt;
    return IonexGridAxes{*latitude, *longitude};
}

}  // namespace tavo
