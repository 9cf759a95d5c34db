#include "driver/geometry_records.h"

#include "platform/layout.h"
#include "platform/text_file.h"
#include "utilities/constants.h"

namespace tavo {

namespace {

const Layout station_name_record{R"~("ground station name : ",30X,A50)~"};
const Layout station_coordinates_record{
    R"~("ground station coordinates :",10X,"latitude = ",F8.2," longitude = ",F8.2," altitude = ",F8.2,/)~"};
// Altitude is shown in whole kilometres here, while the synthesis record above keeps two decimals.
const Layout station_coordinates_block{
    R"~(/,22X,"ground station coordinates",/,/,17X,"latitude",5X,"longitude",5X,"altitude",/,)~"
    R"~(17X,"degrees N",4X,"degrees E",8X,"km",/,/,17X,F7.2,6X,F7.2,5X,F8.0)~"};
const Layout almanac_week_line{R"~(/,/,30X,"yuma file for week number ",I4)~"};
const Layout operating_frequency_record{R"~(/,"operating frequency = ",F8.3," MHz")~"};
// The label is " PRN number  " for a satellite, " link number  " for a link.
const Layout link_heading{R"~(/,5X,A,I4,/,6X,17("-"),/,5X," operating frequency = ",F8.3,"MHz")~"};
// The ~ in the raw string delimiter is needed because the text itself holds a parenthesis followed
// by a quote, after "(hours", which would end a plain raw string. The pieces are joined into one
// layout, so each piece but the last ends with its comma.
const Layout satellite_location_block{
    R"~(/,25X,"satellite location",/,/,5X," local time",3X,"universal time",5X,"latitude",7X,"longitude",)~"
    R"~(5X,"altitude",/,5X," at  ground  station (hours)",5X,"degrees N",6X,"degrees E",8X,"km",/,/,)~"
    R"~(7X,F6.2,8X,F6.2,12X,F6.2,8X,F7.2,6X,F8.0)~"};
const Layout not_visible_line{R"~(/,5X," the satellite is not visible")~"};
const Layout satellites_in_view_record{R"~(/,I3," satellites in view",/)~"};
const Layout almanac_table_header{
    R"~(/,/," PRN",4X,"Semi-major axis",4X,"Eccentricity",6X,"Inclination",4X,"Argument of perigee",4X,)~"
    R"~("RAAN",6X,"Mean anomaly",/)~"};
const Layout almanac_table_record{R"~(I4,5X,F9.3,8X,E10.3,8X,F8.3,11X,F8.3,7X,F8.3,6X,F8.3)~"};

constexpr float degrees_per_radian = 180.0f / pi;

// A carrier of 1.57542e9 Hz gives 1575.42, which an F8.3 field shows as 1575.420.
float megahertz(float frequency_hz) { return frequency_hz / 1e6f; }

}  // namespace

void write_station_titles(std::string_view station_name, float latitude_deg, float longitude_deg,
                          float altitude_km, TextOutput& synthesis) {
    synthesis.write(station_name_record, {station_name});
    synthesis.write(station_coordinates_record, {latitude_deg, longitude_deg, altitude_km});
}

void write_station_coordinates(float latitude_deg, float longitude_deg, float altitude_km, TextOutput& console) {
    console.write(station_coordinates_block, {latitude_deg, longitude_deg, altitude_km});
}

void write_almanac_week(int week, TextOutput& history) { history.write(almanac_week_line, {week}); }

void write_operating_frequency(float frequency_hz, TextOutput& synthesis) {
    synthesis.write(operating_frequency_record, {megahertz(frequency_hz)});
}

// The label fills the A field, which has no width of its own and takes the text as long as it is,
// so one layout serves both headings.
void write_satellite_heading(int prn, float frequency_hz, TextOutput& console) {
    console.write(link_heading, {" PRN number  ", prn, megahertz(frequency_hz)});
}

void write_link_heading(int link_index, float frequency_hz, TextOutput& console) {
    console.write(link_heading, {" link number  ", link_index, megahertz(frequency_hz)});
}

void write_satellite_location(const SatelliteLocation& location, TextOutput& console) {
    console.write(satellite_location_block, {location.local_time_hours, location.universal_time_hours,
                                             location.latitude_deg, location.longitude_deg, location.altitude_km});
}

void write_not_visible(TextOutput& console) { console.write(not_visible_line, {}); }

void write_satellites_in_view(int count, TextOutput& synthesis) {
    synthesis.write(satellites_in_view_record, {count});
}

// Call this once the satellite list has been through the whole run, since a slot not yet marked
// visible is left out. The header is written even when no slot qualifies.
void write_history_almanac_table(const Constellation& constellation, const SatelliteList& satellites,
                                 TextOutput& history) {
    history.write(almanac_table_header, {});
    for (int slot = 0; slot < constellation_slots; ++slot) {
        if (!satellites.ever_visible(slot)) continue;
        const AlmanacRecord& record = constellation.slots[slot];
        // The almanac holds the square root of the semi-major axis in metres, so squaring gives
        // metres and the division kilometres: 5153.6 becomes about 26559.6 km, which fits the nine
        // columns of F9.3.
        const float semi_major_axis_km = record.sqrt_semi_major_axis * record.sqrt_semi_major_axis / 1000.0f;
        history.write(almanac_table_record,
                      {static_cast<int>(record.prn), semi_major_axis_km, record.eccentricity,
                       record.inclination * degrees_per_radian, record.argument_of_perigee * degrees_per_radian,
                       record.right_ascension_at_week * degrees_per_radian,
                       record.mean_anomaly * degrees_per_radian});
    }
}

}  // namespace tavo
