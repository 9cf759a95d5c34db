// The value records of data.txt that more than one writer produces: the
// console dialogue and the expansion of a campaign into its projects. Each
// is read back by the scenario reader as the value group of its keyword.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/layout.h"

namespace tavo {

// "#flux_number", "#maps_flux_number": the solar flux F10.7.
extern const Layout flux_record;
// "#time": a start or end line: weekday name, day of month, month, year,
// hours, minutes, seconds. Texts shorter than their A field are right
// aligned in it, so the weekday name of "#date" comes padded to 9 characters.
extern const Layout time_span_record;
// "#date": the instant of a map, in the fields of a "#time" line.
extern const Layout map_date_record;
// "#maps_frequency": the frequency of a map (MHz).
extern const Layout map_frequency_record;
// "#frequency": the band "Other" and the frequency (MHz) on the next line.
extern const Layout other_frequency_record;
// "#receiver": the station name line (a name padded to its 50 characters).
extern const Layout station_name_record;

// "#receiver": the station latitude and longitude (degrees, minutes and
// seconds each) and altitude (m), in the narrow columns when every value
// fits them, in wide columns otherwise.
std::vector<std::string> station_position_record(const std::array<int, 6>& angles, float altitude_m);

}  // namespace tavo
