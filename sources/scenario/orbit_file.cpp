/*
 * Tells an orbit file's kind from its first lines, builds the satellite source that fits it, and
 * turns UTC text into GPS time. A name given to orbit_source_named is first recognised by
 * orbit_file_kind; element sets, navigation and precise files then go by name, with the selection,
 * to their own readers, while almanacs are read into a Constellation that becomes the source.
 * Recognition passes on only the kind, so the readers get the name again and not the lines already
 * read. Refused files raise InputError, whereas refused UTC text gives an empty result.
 */
#include "scenario/orbit_file.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "orbits/almanac_orbit.h"
#include "orbits/gzip_text.h"
#include "platform/free_format.h"
#include "platform/text_file.h"
#include "scenario/almanac.h"
#include "scenario/sem_almanac.h"

namespace tavo {

namespace {

std::string lower(std::string_view text) {
    std::string result(text);
    // std::tolower is undefined for negative values, which bytes above 127 can be as plain char,
    // hence the cast.
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

bool all_numbers(const std::vector<std::string>& words) {
    double value = 0;
    // An empty list counts as no numbers; the parsed value itself is discarded.
    return !words.empty() && std::all_of(words.begin(), words.end(), [&](const std::string& w) { return parse_real(w, value); });
}

// Whether a YUMA almanac holds Glonass frequency channels (a converted Glonass almanac).
bool has_frequency_channels(std::string_view path) {
    TextInput input = TextInput::open(path);
    while (std::optional<std::string> line = input.next_line()) {
        if (lower(*line).starts_with("frequency channel")) return true;
    }
    return false;
}

// A whole number of `digits` digits at `at`, or nothing.
std::optional<int> digits_at(std::string_view text, std::size_t at, std::size_t digits) {
    // Callers rely on this bound: a result proves that the text reaches at least to at + digits.
    if (at + digits > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t k = at; k < at + digits; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return std::nullopt;
        value = value * 10 + (text[k] - '0');
    }
    return value;
}

}  // namespace

OrbitFileKind orbit_file_kind(std::string_view path) {
    TextInput input = read_text_maybe_gzip(path);
    // The first lines that are neither blank nor, after the first, comments
    // ("#", as a file of element sets may hold them).
    std::vector<std::string> lines;
    while (lines.size() < 4) {
        std::optional<std::string> line = input.next_line();
        if (!line) break;
        if (line->find_first_not_of(" \t") == std::string::npos) continue;
        // An SP3 header starts with "#" as comments do, so it is let through, but only as the
        // first line kept.
        const bool sp3_header = lines.empty() && (line->starts_with("#c") || line->starts_with("#d"));
        if (line->starts_with("#") && !sp3_header) continue;
        lines.push_back(*line);
    }
    if (!lines.empty()) {
        const std::string& first = lines.front();
        // RINEX puts the header label in column 61, index 60, and the file type in column 21,
        // index 20.
        if (first.size() >= 61 && first.substr(60).starts_with("RINEX VERSION / TYPE")) {
            const char type = first.size() > 20 ? first[20] : ' ';
            if (type == 'N' || type == 'G' || type == 'H' || type == 'B' || type == 'L' || type == 'E' ||
                type == 'C' || type == 'J') {
                return OrbitFileKind::navigation;
            }
            // Another RINEX type, such as "O" for observations, is refused here with its letter
            // instead of by the general message at the end.
            throw InputError(std::string(path) + ", line 1: a RINEX file of type \"" + std::string(1, type) +
                             "\", not a navigation file (N, G, H, ...)");
        }
        if (first.starts_with("#c") || first.starts_with("#d")) return OrbitFileKind::precise;
        if (first.starts_with("**")) return OrbitFileKind::yuma_almanac;
        // Two starting places are tried: with a name line first, the "1 " and "2 " lines are found
        // at k = 1.
        for (std::size_t k = 0; k + 1 < lines.size() && k < 2; ++k) {
            if (lines[k].starts_with("1 ") && lines[k + 1].starts_with("2 ")) return OrbitFileKind::two_line_elements;
        }
        if (lines.size() >= 2) {
            const std::vector<std::string> count = split_words(lines[0]);
            const std::vector<std::string> week = split_words(lines[1]);
            // The loosest test comes last: only the first word of the first line must be a number,
            // but the second line must be exactly two numbers.
            if (!count.empty() && all_numbers({count.front()}) && week.size() == 2 && all_numbers(week)) {
                return OrbitFileKind::sem_almanac;
            }
        }
    }
    throw InputError(std::string(path) +
                     ": not an orbit file the program reads (a YUMA or SEM almanac, a RINEX navigation file, an SP3 "
                     "file or two-line element sets)");
}

std::unique_ptr<OrbitSource> orbit_source_named(std::string_view name, std::span<const std::string> selection) {
    // Blank items count as no selection. The source is an argument, so it is built before this
    // check, and an almanac that cannot be read is reported first.
    auto whole = [&](std::unique_ptr<OrbitSource> source) {
        if (std::any_of(selection.begin(), selection.end(), [](const std::string& item) {
                return item.find_first_not_of(" \t") != std::string::npos;
            })) {
            throw InputError(std::string(name) + ": an almanac is taken whole (no selection of its satellites)");
        }
        return source;
    };
    // Compared before any file is opened, so a file of exactly this name needs a path such as
    // "./galileo".
    if (name == "galileo") return whole(almanac_orbits(build_galileo_constellation(), 'E'));
    switch (orbit_file_kind(name)) {
    case OrbitFileKind::navigation: return navigation_orbits(name, selection);
    case OrbitFileKind::precise: return precise_orbits(name, selection);
    case OrbitFileKind::two_line_elements: return two_line_element_orbits(name, selection);
    case OrbitFileKind::yuma_almanac: {
        Constellation constellation;
        read_almanac(name, constellation);
        // The almanac is gone through a second time for its channel lines, which decide the system
        // letter of all its satellites.
        return whole(almanac_orbits(constellation, has_frequency_channels(name) ? 'R' : 'G'));
    }
    case OrbitFileKind::sem_almanac: {
        Constellation constellation;
        read_sem_almanac(name, constellation);
        return whole(almanac_orbits(constellation, 'G'));
    }
    }
    throw InputError(std::string(name) + ": not an orbit file");
}

std::optional<GpsTime> gps_time_from_utc_text(std::string_view text) {
    // YYYY-MM-DDTHH:MM[:SS[.fff]][Z]
    const std::optional<int> year = digits_at(text, 0, 4), month = digits_at(text, 5, 2), day = digits_at(text, 8, 2),
                             hour = digits_at(text, 11, 2), minute = digits_at(text, 14, 2);
    // The minute's digits end at index 15, so once they are found text[4] to text[13] exist; the
    // digit tests must stay ahead of the character tests.
    if (!year || !month || !day || !hour || !minute || text[4] != '-' || text[7] != '-' ||
        (text[10] != 'T' && text[10] != ' ') || text[13] != ':') {
        return std::nullopt;
    }
    // From here `at` moves past each optional part in turn, and the text is accepted only if it
    // ends exactly there.
    std::size_t at = 16;
    double second = 0;
    if (at < text.size() && text[at] == ':') {
        const std::optional<int> whole = digits_at(text, at + 1, 2);
        if (!whole) return std::nullopt;
        second = *whole;
        at += 3;
        if (at < text.size() && text[at] == '.') {
            std::size_t end = at + 1;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
            if (end == at + 1) return std::nullopt;
            double fraction = 0, scale = 0.1;
            // Each digit weighs a tenth of the one before: ".25" gives 2 * 0.1 + 5 * 0.01 = 0.25.
            for (std::size_t k = at + 1; k < end; ++k, scale /= 10) fraction += (text[k] - '0') * scale;
            second += fraction;
            at = end;
        }
    }
    if (at < text.size() && text[at] == 'Z') ++at;
    // Refuses anything left over, such as a zone "+02:00".
    if (at != text.size()) return std::nullopt;
    static constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap_year = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
    // Must come before the table lookup, which month 0 or 13 would take out of bounds.
    if (*month < 1 || *month > 12) return std::nullopt;
    const int days = month_days[*month - 1] + (*month == 2 && leap_year ? 1 : 0);
    // Seconds from 60 up to 61 pass here and are settled by the leap second test below.
    if (*day < 1 || *day > days || *hour > 23 || *minute > 59 || second >= 61) return std::nullopt;
    if (*year < 1980) return std::nullopt;
    const CalendarTime calendar{*year, *month, *day, *hour, *minute, second};
    if (second >= 60) {
        // Only inside a leap second: the last minute of a day after which GPS - UTC grows.
        if (*hour != 23 || *minute != 59) return std::nullopt;
        // Steps to the next day to compare offsets: 2016-12-31 gives day 32, then month 13, so
        // 2017-01-01, where GPS - UTC goes from 17 to 18 s and 23:59:60 is accepted.
        int y = *year, m = *month, d = *day + 1;
        if (d > days) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
        if (gps_minus_utc_on(y, m, d) == gps_minus_utc_on(*year, *month, *day)) return std::nullopt;
    }
    return gps_time_from_calendar(calendar, TimeScale::utc);
}

}  // namespace tavo
