// The orbit source a user names by one word: an orbit file of any kind the
// program reads, told by its content, or "galileo" (the built-in
// constellation); and the instants of UTC users write (ISO 8601).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "orbits/gnss_time.h"
#include "orbits/orbit_source.h"

namespace tavo {

enum class OrbitFileKind { yuma_almanac, sem_almanac, navigation, precise, two_line_elements };

// What a file holds, from its first lines (gzip-compressed or not): a RINEX
// navigation header, an SP3 header ("#c", "#d"), a two-line element set
// ("1 " then "2 " lines, a name line before them or not), a YUMA record
// ("**" line) or a SEM header (the count of records and the week and time of
// applicability). Anything else raises InputError naming the file and the
// kinds it could have been.
OrbitFileKind orbit_file_kind(std::string_view path);

// "galileo" or the orbit file `name` (of any kind) as a source with the
// selection of the scenario's keywords (empty: everything). Almanac
// satellites are named "Gnn", those of a YUMA almanac with Glonass frequency
// channels "Rnn", the built-in Galileo ones "Enn".
std::unique_ptr<OrbitSource> orbit_source_named(std::string_view name, std::span<const std::string> selection = {});

// An instant of UTC as ISO 8601 writes it, "2010-07-01T12:00:00Z": the date,
// "T" (or a blank), hours and minutes, optionally seconds with a fraction,
// optionally "Z" (no other zone). Nothing when the text is not of that form
// or names no instant (a 31 June, a second 60 outside a leap second).
std::optional<GpsTime> gps_time_from_utc_text(std::string_view text);

}  // namespace tavo
