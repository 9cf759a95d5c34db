#include "scenario/data_records.h"

namespace tavo {

const Layout flux_record{"F6.2"};
const Layout time_span_record{"A,2X,2(I2,2X),I4,3(2X,I2)"};
const Layout map_date_record{"A9,6(I4,2X)"};
const Layout map_frequency_record{"F9.3"};
const Layout other_frequency_record{R"~("Other",/,E14.6)~"};
const Layout station_name_record{"A50"};

namespace {
const Layout station_position{"3(I2,2X),I3,2X,2(I2,2X),E14.6"};
// Any integer fits here: used when a value of the position does not fit above
// (a latitude of -10 degrees or less, negative minutes).
const Layout station_position_wide{"6(I11,2X),E14.6"};
}  // namespace

std::vector<std::string> station_position_record(const std::array<int, 6>& angles, float altitude_m) {
    const std::initializer_list<FieldValue> position{angles[0], angles[1], angles[2], angles[3],
                                                     angles[4], angles[5], altitude_m};
    std::vector<std::string> lines = station_position.format(position);
    if (lines.front().find('*') == std::string::npos) return lines;
    return station_position_wide.format(position);
}

}  // namespace tavo
