/*
 * Turns broadcast navigation records, SP3 samples, two-line element sets and almanacs into
 * OrbitSource objects that tell where satellites are at an instant, and can merge several such
 * sources into one. The functions at the end read the files and build the sources. The sources
 * made from files narrow their satellites to the caller's selection while they are constructed,
 * and raise InputError when an item of it matches nothing. The queries are const and work on what
 * the constructors stored: fixes_at answers for the satellites of a source together, fix for a
 * single one, and raises if the source does not hold it.
 */
#include "orbits/orbit_source.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "orbits/almanac_orbit.h"
#include "orbits/broadcast_orbits.h"
#include "orbits/gzip_text.h"
#include "orbits/rinex_navigation.h"
#include "orbits/sgp4.h"
#include "orbits/sp3_orbits.h"
#include "orbits/text_columns.h"
#include "orbits/two_line_elements.h"
#include "platform/text_file.h"

namespace tavo {

namespace {

// The letters a selection of a navigation or SP3 file may begin with. T, the letter given to
// satellites of two-line elements, is left out: those are selected by catalogue number or name.
constexpr std::string_view system_letters = "GRECJSI";

// An unlisted letter comes back as a one-character string, so a message can still be built around
// it.
std::string system_name(char system) {
    switch (system) {
    case 'G': return "GPS";
    case 'R': return "Glonass";
    case 'E': return "Galileo";
    case 'C': return "BeiDou";
    case 'J': return "QZSS";
    case 'S': return "SBAS";
    case 'I': return "NavIC";
    case 'T': return "TLE";
    }
    return std::string(1, system);
}

// Which systems and satellites a selection of a navigation or SP3 file takes.
struct Selection {
    // The two sets add up: "G" with "E05" takes every GPS satellite and Galileo 5.
    std::set<char> systems;
    std::set<SatelliteId> satellites;
    // While this is true the sets are not consulted. parse_selection clears it at the first item
    // that is not blank.
    bool all = true;

    bool takes(const SatelliteId& satellite) const {
        return all || systems.contains(satellite.system) || satellites.contains(satellite);
    }
};

// Sorts each item into a whole system or a single satellite. Case and leading zeros do not matter:
// "g5" and "G05" both become satellite 5 of G, while "GPS" is refused because "PS" is not a
// number. Blank items are passed over, so a list of blanks selects everything, just as an empty
// list does. The file name serves only the message.
Selection parse_selection(std::string_view file, std::span<const std::string> items) {
    Selection selection;
    for (const std::string& raw : items) {
        const std::string item = stripped(raw);
        if (item.empty()) continue;
        selection.all = false;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
        const bool system = system_letters.find(letter) != std::string_view::npos;
        // One to three digits after the letter, so std::stoi below gets at most 999 and cannot
        // overflow. The lower bound matters because all_of is true for an empty range, and a lone
        // letter would otherwise count as having digits.
        const bool digits = item.size() >= 2 && item.size() <= 4 &&
                            std::all_of(item.begin() + 1, item.end(),
                                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
        if (system && item.size() == 1) {
            selection.systems.insert(letter);
        } else if (system && digits) {
            selection.satellites.insert(SatelliteId{letter, std::stoi(item.substr(1))});
        } else {
            throw InputError(std::string(file) + ": the selection \"" + item +
                             "\" is neither a system letter (G, E, C, R, J, S, I) nor a satellite such as G05");
        }
    }
    return selection;
}

// Every item of the selection must name something the file holds.
void check_selection(std::string_view file, const Selection& selection, const std::vector<SatelliteId>& held) {
    // Without a selection both sets are empty and nothing is checked, so a file with no satellites
    // passes here.
    for (char system : selection.systems) {
        if (std::none_of(held.begin(), held.end(), [&](const SatelliteId& s) { return s.system == system; })) {
            throw InputError(std::string(file) + ": the selection \"" + std::string(1, system) + "\" names no " +
                             system_name(system) + " satellite of the file");
        }
    }
    // A single satellite is checked even when its system is selected as well: "G" with "G40" fails
    // if the file lacks G40.
    for (const SatelliteId& satellite : selection.satellites) {
        if (std::find(held.begin(), held.end(), satellite) == held.end()) {
            throw InputError(std::string(file) + ": the selection \"" + satellite.name() +
                             "\" names no satellite of the file");
        }
    }
}

// Counts by system letter in a map, so the text follows the order of the letters and not that of
// the input: G01, G02 and E05 give "1 Galileo, 2 GPS satellites". The total, not the last count,
// decides between singular and plural.
std::string systems_text(const std::vector<SatelliteId>& satellites) {
    std::map<char, int> counts;
    for (const SatelliteId& satellite : satellites) ++counts[satellite.system];
    std::string text;
    for (const auto& [system, count] : counts) {
        text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + system_name(system);
    }
    return text.empty() ? "no satellite" : text + (satellites.size() == 1 ? " satellite" : " satellites");
}

// The noreturn attribute lets fix functions end with this call without a return statement after
// it.
[[noreturn]] void not_held(const std::string& source, const SatelliteId& satellite) {
    throw InputError(source + ": holds no orbit of " + satellite.name());
}

// Labels the fix with the satellite's own name. The channel stays 0 unless the source has a
// Glonass frequency channel to give.
SatelliteFix fix_from(const SatelliteId& satellite, const Vector3d& position, const Vector3d& velocity,
                      int channel = 0) {
    return SatelliteFix{satellite, satellite.name(), position, velocity, channel};
}

// ---------------------------------------------------------------- navigation

class NavigationSource : public OrbitSource {
public:
    // Narrows the held satellites to the selection first; the notes for skipped() and the validity
    // span after it depend on that result. A wrong selection raises here, before the source can be
    // used.
    NavigationSource(std::vector<NavigationFile> files, std::span<const std::string> selection)
        : files_(std::move(files)), orbits_(files_) {
        // The names are joined before the selection is parsed, because its messages quote them:
        // with several files an item is looked up in all of them together.
        for (const NavigationFile& file : files_) names_ += (names_.empty() ? "" : ", ") + file.name;
        const Selection chosen = parse_selection(names_, selection);
        const std::vector<SatelliteId> held = orbits_.satellites();
        check_selection(names_, chosen, held);
        for (const SatelliteId& satellite : held) {
            if (chosen.takes(satellite)) satellites_.push_back(satellite);
        }
        // Kinds skipped by the reader are listed whatever the selection is, whereas the two loops
        // below report only on satellites that were chosen.
        for (const NavigationFile& file : files_) {
            for (const std::string& kind : file.skipped) skipped_.push_back(file.name + ": " + kind);
        }
        // Such a satellite stays in satellites_. Health is decided record by record in
        // fix_if_valid, so another record of it may still give a fix.
        for (const std::string& name : orbits_.unhealthy()) {
            if (std::any_of(satellites_.begin(), satellites_.end(),
                            [&](const SatelliteId& s) { return s.name() == name; })) {
                skipped_.push_back(name + " (records marked unhealthy)");
            }
        }
        for (const std::string& record : orbits_.suspect()) {
            // The space after the name stops a name that is merely the beginning of a longer one
            // from matching.
            if (std::any_of(satellites_.begin(), satellites_.end(),
                            [&](const SatelliteId& s) { return record.starts_with(s.name() + " "); })) {
                skipped_.push_back(record);
            }
        }
        // The span of the records' validity, for the message of a time outside all.
        bool any = false;
        // Stretches first_ and last_ to include one record's validity. Records at 1000 s and 5000
        // s with half widths of 7200 s give -6200 s to 12200 s. The flag is needed because both
        // members start at the GPS epoch, which would otherwise count as a bound.
        auto widen = [&](const GpsTime& reference, double half_width) {
            const GpsTime low = reference.plus(-half_width), high = reference.plus(half_width);
            if (!any || low < first_) first_ = low;
            if (!any || high > last_) last_ = high;
            any = true;
        };
        for (const NavigationFile& file : files_) {
            for (const KeplerEphemeris& record : file.kepler) {
                // Only chosen satellites count, so that the message does not promise times which
                // the selection cannot serve.
                if (chosen.takes(record.satellite)) widen(record.toe, validity_half_width(record));
            }
            for (const GlonassEphemeris& record : file.glonass) {
                if (chosen.takes(record.satellite)) widen(record.reference_time, validity_half_width(record));
            }
        }
    }

    std::vector<SatelliteFix> fixes_at(const GpsTime& time) const override {
        std::vector<SatelliteFix> fixes;
        bool any_valid = false;
        for (const SatelliteId& satellite : satellites_) {
            bool valid = false;
            // Validity and fix are reported apart, because an unhealthy record is valid for the
            // time and yet gives no fix.
            std::optional<SatelliteFix> fix = fix_if_valid(satellite, time, valid);
            any_valid = any_valid || valid;
            if (fix) fixes.push_back(std::move(*fix));
        }
        // Raises only when no satellite has a valid record. If those that are valid are all
        // unhealthy, the list is returned empty instead.
        if (!any_valid) {
            throw InputError(names_ + ": no broadcast record is valid at " + time_text(time) + "; the records span " +
                             time_text(first_) + " to " + time_text(last_) + " (nothing is extrapolated)");
        }
        return fixes;
    }

    // There are three outcomes besides a fix: a satellite outside the selection raises, one
    // without a record valid at the time raises through orbits_.state, and one whose valid record
    // is unhealthy gives nullopt.
    std::optional<SatelliteFix> fix(const SatelliteId& satellite, const GpsTime& time) const override {
        if (std::find(satellites_.begin(), satellites_.end(), satellite) == satellites_.end()) {
            not_held(names_, satellite);
        }
        bool valid = false;
        std::optional<SatelliteFix> fix = fix_if_valid(satellite, time, valid);
        if (!valid) orbits_.state(satellite, time);  // raises its message naming the satellite and the time
        return fix;
    }

    std::vector<SatelliteId> satellites() const override { return satellites_; }

    std::string description() const override {
        std::string versions;
        for (const NavigationFile& file : files_) {
            // Two decimals print a version as 3.04, where std::to_string would give 3.040000.
            char version[16];
            std::snprintf(version, sizeof version, "%.2f", file.version);
            versions += (versions.empty() ? "" : ", ") + std::string(version);
        }
        return names_ + ": RINEX " + versions + " navigation, " + systems_text(satellites_);
    }

    std::vector<std::string> skipped() const override { return skipped_; }

private:
    // The state from the record valid at the time; `valid` tells whether one is.
    std::optional<SatelliteFix> fix_if_valid(const SatelliteId& satellite, const GpsTime& time, bool& valid) const {
        // Kepler records are tried first and Glonass records after them. In both branches `valid`
        // is set before the health test, since the callers must tell an unhealthy record from none
        // at all.
        if (const KeplerEphemeris* record = orbits_.kepler_record(satellite, time)) {
            valid = true;
            if (!healthy(*record)) return std::nullopt;
            const SatelliteState state = kepler_state(*record, time);
            return fix_from(satellite, state.position, state.velocity);
        }
        if (const GlonassEphemeris* record = orbits_.glonass_record(satellite, time)) {
            valid = true;
            if (!healthy(*record)) return std::nullopt;
            const SatelliteState state = glonass_state(*record, time);
            return fix_from(satellite, state.position, state.velocity, record->frequency_channel);
        }
        valid = false;
        return std::nullopt;
    }

    // Must stay declared before orbits_: members are initialised in this order, and orbits_ is
    // built from the filled files_.
    std::vector<NavigationFile> files_;
    BroadcastOrbits orbits_;
    std::string names_;
    std::vector<SatelliteId> satellites_;
    std::vector<std::string> skipped_;
    // Used only in the message of fixes_at. There may be gaps between the two, so a time inside
    // them is not necessarily covered.
    GpsTime first_, last_;
};

// ---------------------------------------------------------------- SP3

class PreciseSource : public OrbitSource {
public:
    // Keeps the chosen satellites that have at least one position; covers and sp3_state then work
    // on these.
    PreciseSource(Sp3Orbits orbits, std::span<const std::string> selection) : orbits_(std::move(orbits)) {
        const Selection chosen = parse_selection(orbits_.name, selection);
        std::vector<SatelliteId> held;
        for (const auto& [satellite, samples] : orbits_.samples) held.push_back(satellite);
        // Checked against the satellites listed in the file, before those without positions are
        // dropped. Selecting one of the latter is therefore no error; it appears in skipped().
        check_selection(orbits_.name, chosen, held);
        for (const SatelliteId& satellite : held) {
            if (!chosen.takes(satellite)) continue;
            const std::vector<Sp3Sample>& samples = orbits_.samples.at(satellite);
            if (std::none_of(samples.begin(), samples.end(), [](const Sp3Sample& s) { return s.position.has_value(); })) {
                skipped_.push_back(satellite.name() + " (no position in the file)");
                continue;
            }
            satellites_.push_back(satellite);
        }
    }

    std::vector<SatelliteFix> fixes_at(const GpsTime& time) const override {
        // The test for no epochs comes first because front and back need a non-empty list. The
        // first and the last epoch themselves are inside.
        if (orbits_.epochs.empty() || time < orbits_.epochs.front() || time > orbits_.epochs.back()) {
            throw InputError(orbits_.name + ": " + time_text(time) + " is outside the epochs of the file" +
                             (orbits_.epochs.empty() ? std::string()
                                                     : ", " + time_text(orbits_.epochs.front()) + " to " +
                                                           time_text(orbits_.epochs.back())) +
                             " (nothing is extrapolated)");
        }
        std::vector<SatelliteFix> fixes;
        for (const SatelliteId& satellite : satellites_) {
            // sp3_state raises for a time it cannot serve, so without this test one satellite's
            // gap would end the whole list.
            if (!covers(satellite, time)) continue;
            const Sp3State state = sp3_state(orbits_, satellite, time);
            fixes.push_back(fix_from(satellite, state.position, state.velocity));
        }
        return fixes;
    }

    // Does not ask covers first: a gap that makes fixes_at leave the satellite out reaches the
    // caller here as an error. The result is never nullopt.
    std::optional<SatelliteFix> fix(const SatelliteId& satellite, const GpsTime& time) const override {
        if (std::find(satellites_.begin(), satellites_.end(), satellite) == satellites_.end()) {
            not_held(orbits_.name, satellite);
        }
        const Sp3State state = sp3_state(orbits_, satellite, time);  // raises outside its positions
        return fix_from(satellite, state.position, state.velocity);
    }

    std::vector<SatelliteId> satellites() const override { return satellites_; }

    std::string description() const override {
        return orbits_.name + ": SP3-" + std::string(1, orbits_.version) + " precise orbits, " +
               systems_text(satellites_) + ", " + std::to_string(orbits_.epochs.size()) + " epochs";
    }

    std::vector<std::string> skipped() const override { return skipped_; }

private:
    // Whether sp3_state gives the satellite at the time: inside the span of
    // its positions and not in a gap of more than one missing epoch.
    bool covers(const SatelliteId& satellite, const GpsTime& time) const {
        // The samples run parallel to the epochs: the sample at an index belongs to the epoch at
        // the same index.
        const std::vector<Sp3Sample>& samples = orbits_.samples.at(satellite);
        std::optional<GpsTime> before;
        for (std::size_t index = 0; index < samples.size(); ++index) {
            // Missing positions are stepped over without touching `before`, so the gap is measured
            // between positions that exist.
            if (!samples[index].position) continue;
            const GpsTime& epoch = orbits_.epochs[index];
            if (epoch >= time) {
                // With no earlier position the time is covered only if it falls exactly on the
                // first one.
                if (!before) return epoch == time;
                // With an interval of 900 s, positions 1800 s apart (one missing epoch) pass and
                // 2700 s apart (two missing) do not. The added millisecond absorbs rounding.
                return seconds_between(epoch, *before) <= 2.0 * orbits_.interval + 1e-3;
            }
            before = epoch;
        }
        // Every position lies before the time, or there is none.
        return false;
    }

    Sp3Orbits orbits_;
    std::vector<SatelliteId> satellites_;
    std::vector<std::string> skipped_;
};

// ---------------------------------------------------------------- TLE

// The Julian date (UTC) of the GPS epoch, 1980-01-06 00:00:00.
constexpr double gps_epoch_julian_date = 2444244.5;

class TwoLineElementSource : public OrbitSource {
public:
    // Keeps the sets that match an item, or all of them when no item is left after stripping. Each
    // item must match at least one set; several sets of one satellite may match the same item and
    // are all kept.
    TwoLineElementSource(std::string name, std::vector<TwoLineElements> sets, std::span<const std::string> selection)
        : name_(std::move(name)) {
        // Items: catalogue numbers or names as the name lines give them.
        std::vector<std::string> items;
        for (const std::string& raw : selection) {
            if (std::string item = stripped(raw); !item.empty()) items.push_back(std::move(item));
        }
        // One flag per item, so that an item without a match can be named once all sets have been
        // seen.
        std::vector<bool> used(items.size(), false);
        for (TwoLineElements& set : sets) {
            bool taken = items.empty();
            for (std::size_t k = 0; k < items.size(); ++k) {
                const std::string& item = items[k];
                const bool number = std::all_of(item.begin(), item.end(),
                                                [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
                // Nine digits at most keep std::stoi within int, and longer numbers can match only
                // as names. The number is compared by value, so "00005" finds satellite 5.
                if ((number && item.size() <= 9 && std::stoi(item) == set.catalogue_number) ||
                    (!set.name.empty() && item == set.name)) {
                    taken = true;
                    used[k] = true;
                }
            }
            // Creates the map entry only together with its first set, so no list in by_number_ is
            // empty; state_of relies on that. The set is moved from and must not be used
            // afterwards.
            if (taken) by_number_[set.catalogue_number].emplace_back(std::move(set));
        }
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (!used[k]) {
                throw InputError(name_ + ": the selection \"" + items[k] +
                                 "\" names no element set of the file (by catalogue number or name)");
            }
        }
    }

    // One fix per satellite, in the order of the catalogue numbers. An SGP4 error of any satellite
    // raises and ends the whole call.
    std::vector<SatelliteFix> fixes_at(const GpsTime& time) const override {
        std::vector<SatelliteFix> fixes;
        for (const auto& [number, sets] : by_number_) fixes.push_back(state_of(sets, time));
        return fixes;
    }

    // Only satellites with the letter T can match; a G05 is refused even if catalogue number 5 is
    // held.
    std::optional<SatelliteFix> fix(const SatelliteId& satellite, const GpsTime& time) const override {
        const auto found = satellite.system == 'T' ? by_number_.find(satellite.number) : by_number_.end();
        if (found == by_number_.end()) not_held(name_, satellite);
        return state_of(found->second, time);
    }

    std::vector<SatelliteId> satellites() const override {
        std::vector<SatelliteId> all;
        for (const auto& [number, sets] : by_number_) all.push_back(SatelliteId{'T', number});
        return all;
    }

    // Counts satellites and sets apart, since a satellite may have sets of several epochs.
    std::string description() const override {
        std::size_t count = 0;
        for (const auto& [number, sets] : by_number_) count += sets.size();
        return name_ + ": two-line element sets, " + std::to_string(by_number_.size()) +
               (by_number_.size() == 1 ? " satellite" : " satellites") + " (" + std::to_string(count) +
               (count == 1 ? " set)" : " sets)");
    }

    std::vector<std::string> skipped() const override { return {}; }

private:
    struct Propagator {
        explicit Propagator(TwoLineElements set) : elements(std::move(set)), sgp4(elements) {}
        // Must stay declared before sgp4, which is initialised from it.
        TwoLineElements elements;
        Sgp4 sgp4;
    };

    // From the set of the satellite whose epoch is nearest the time.
    SatelliteFix state_of(const std::vector<Propagator>& sets, const GpsTime& time) const {
        // UTC of the instant: GPS time less the leap seconds then, counted
        // from the GPS epoch in whole and fractional seconds so that the
        // minutes from the element epoch keep their precision.
        const double utc_days =
            (static_cast<double>(time.whole - gps_minus_utc(time)) + time.fraction) / 86400.0;
        // Stays null only for an empty list, which the constructor does not create.
        const Propagator* nearest = nullptr;
        double minutes = 0.0;
        for (const Propagator& set : sets) {
            // Both sides are days since the GPS epoch. GPS second 1262304018 less 18 leap seconds
            // is day 14610; an element epoch at Julian date 2458854.0 is day 14609.5, so the
            // result is 720 minutes. It is negative before the epoch.
            const double from_epoch = (utc_days - (set.sgp4.epoch_julian_date() - gps_epoch_julian_date)) * 1440.0;
            // Distance counts in both directions, and of two equally near sets the earlier in the
            // list wins.
            if (nearest == nullptr || std::abs(from_epoch) < std::abs(minutes)) {
                nearest = &set;
                minutes = from_epoch;
            }
        }
        const TwoLineElements& elements = nearest->elements;
        const SatelliteId satellite{'T', elements.catalogue_number};
        const Sgp4Result result = nearest->sgp4.propagate(minutes);
        // Checked before the state is used. The message gives the line of the set and the minutes
        // from its epoch.
        if (result.error != Sgp4Error::none) {
            throw InputError(name_ + ", line " + std::to_string(elements.first_line) + ": " + label_of(elements) +
                             " at " + time_text(time, TimeScale::utc) + " (" + std::to_string(minutes) +
                             " minutes from its epoch): SGP4 stops with error " +
                             std::to_string(static_cast<int>(result.error)) + " (" + error_text(result.error) + ")");
        }
        // The rotation to the Earth-fixed frame depends on the instant, so the days are turned
        // back into a full Julian date.
        const TemeState fixed = teme_to_earth_fixed(result.state, gps_epoch_julian_date + utc_days);
        // SGP4 works in kilometres; the factor 1000 gives metres and metres per second, the units
        // the almanac source also fills in.
        return SatelliteFix{satellite, label_of(elements), scaled(fixed.position, 1000.0),
                            scaled(fixed.velocity, 1000.0), 0};
    }

    static std::string label_of(const TwoLineElements& elements) {
        return elements.name.empty() ? std::to_string(elements.catalogue_number) : elements.name;
    }

    static std::string error_text(Sgp4Error error) {
        switch (error) {
        case Sgp4Error::mean_eccentricity: return "mean eccentricity or semi-major axis out of range";
        case Sgp4Error::mean_motion: return "mean motion not above 0";
        case Sgp4Error::perturbed_eccentricity: return "perturbed eccentricity outside 0 to 1";
        case Sgp4Error::semi_latus_rectum: return "semi-latus rectum below 0";
        case Sgp4Error::decayed: return "decayed";
        case Sgp4Error::time_out_of_range: return "time too far from the epoch";
        case Sgp4Error::none: break;
        }
        return "unknown";
    }

    std::string name_;
    // By catalogue number, which also fixes the order of fixes and satellites.
    std::map<int, std::vector<Propagator>> by_number_;
};

// ---------------------------------------------------------------- almanac

class AlmanacSource : public OrbitSource {
public:
    AlmanacSource(const Constellation& constellation, char system) : constellation_(constellation), system_(system) {}

    std::vector<SatelliteFix> fixes_at(const GpsTime& time) const override {
        const WeekTime week = week_time(time, TimeScale::gps);
        // The week is passed only for a dated almanac; otherwise the positions follow from the
        // seconds of the week alone.
        const SlotPositions positions =
            satellite_positions(static_cast<float>(week.seconds), constellation_,
                                constellation_.dated ? std::optional<int>(week.week) : std::nullopt);
        std::vector<SatelliteFix> fixes;
        for (std::size_t slot = 0; slot < positions.size(); ++slot) {
            const SatellitePosition& p = positions[slot];
            // A slot without a positive PRN holds no satellite. It is skipped and not removed, so
            // `slot` still indexes glonass_channels correctly.
            if (p.prn <= 0) continue;
            const SatelliteId satellite{system_, p.prn};
            const Vector3& r = p.position_m;
            const Vector3& v = p.velocity_m_s;
            fixes.push_back(fix_from(satellite, {r[0], r[1], r[2]}, {v[0], v[1], v[2]},
                                     static_cast<int>(constellation_.glonass_channels[slot])));
        }
        // Slots need not be in PRN order, so the fixes are sorted to match the order of
        // satellites().
        std::stable_sort(fixes.begin(), fixes.end(),
                         [](const SatelliteFix& a, const SatelliteFix& b) { return a.satellite < b.satellite; });
        return fixes;
    }

    // Computes the whole constellation and picks one fix from it, so for many satellites at one
    // time fixes_at costs less.
    std::optional<SatelliteFix> fix(const SatelliteId& satellite, const GpsTime& time) const override {
        for (SatelliteFix& fix : fixes_at(time)) {
            if (fix.satellite == satellite) return std::move(fix);
        }
        not_held(constellation_.source, satellite);
    }

    std::vector<SatelliteId> satellites() const override {
        std::vector<SatelliteId> all;
        for (int slot = 0; slot < constellation_.satellite_count; ++slot) {
            const int prn = static_cast<int>(constellation_.slots[static_cast<std::size_t>(slot)].prn);
            if (prn > 0) all.push_back(SatelliteId{system_, prn});
        }
        std::sort(all.begin(), all.end());
        return all;
    }

    std::string description() const override {
        return (constellation_.source.empty() ? std::string("almanac") : constellation_.source) + ": almanac, " +
               systems_text(satellites());
    }

    std::vector<std::string> skipped() const override { return {}; }

private:
    // A copy, so the source does not refer to the caller's object.
    Constellation constellation_;
    char system_;
};

// ---------------------------------------------------------------- several

class CombinedSource : public OrbitSource {
public:
    explicit CombinedSource(std::vector<std::unique_ptr<OrbitSource>> sources) : sources_(std::move(sources)) {}

    // Asks the sources in their order, and the first to give a fix for a satellite wins: if two
    // give G05, the second is dropped. An error raised by one source ends the call. Sorting
    // afterwards hides which source a fix came from.
    std::vector<SatelliteFix> fixes_at(const GpsTime& time) const override {
        std::vector<SatelliteFix> fixes;
        std::set<SatelliteId> given;
        for (const auto& source : sources_) {
            for (SatelliteFix& fix : source->fixes_at(time)) {
                if (given.insert(fix.satellite).second) fixes.push_back(std::move(fix));
            }
        }
        std::stable_sort(fixes.begin(), fixes.end(),
                         [](const SatelliteFix& a, const SatelliteFix& b) { return a.satellite < b.satellite; });
        return fixes;
    }

    // The first source that lists the satellite answers alone: its nullopt or its error is final,
    // and later sources are not tried.
    std::optional<SatelliteFix> fix(const SatelliteId& satellite, const GpsTime& time) const override {
        for (const auto& source : sources_) {
            const std::vector<SatelliteId> held = source->satellites();
            if (std::find(held.begin(), held.end(), satellite) != held.end()) return source->fix(satellite, time);
        }
        not_held(description(), satellite);
    }

    std::vector<SatelliteId> satellites() const override {
        // The set removes satellites held by several sources and returns them sorted.
        std::set<SatelliteId> all;
        for (const auto& source : sources_) {
            for (const SatelliteId& satellite : source->satellites()) all.insert(satellite);
        }
        return {all.begin(), all.end()};
    }

    std::string description() const override {
        std::string text;
        for (const auto& source : sources_) text += (text.empty() ? "" : "; ") + source->description();
        return text;
    }

    std::vector<std::string> skipped() const override {
        std::vector<std::string> all;
        for (const auto& source : sources_) {
            for (std::string& item : source->skipped()) all.push_back(std::move(item));
        }
        return all;
    }

private:
    // Owned here; their order is their priority.
    std::vector<std::unique_ptr<OrbitSource>> sources_;
};

}  // namespace

std::unique_ptr<OrbitSource> navigation_orbits(std::string_view path, std::span<const std::string> selection) {
    // The span below points at this string, which lives until the source has been built.
    const std::string one(path);
    return navigation_orbits(std::span(&one, 1), selection);
}

// Reads the files in the given order and joins them into one source, so the selection applies to
// all of them together.
std::unique_ptr<OrbitSource> navigation_orbits(std::span<const std::string> paths,
                                               std::span<const std::string> selection) {
    std::vector<NavigationFile> files;
    for (const std::string& path : paths) files.push_back(read_navigation_file(path));
    return std::make_unique<NavigationSource>(std::move(files), selection);
}

std::unique_ptr<OrbitSource> precise_orbits(std::string_view path, std::span<const std::string> selection) {
    return std::make_unique<PreciseSource>(read_sp3_file(path), selection);
}

std::unique_ptr<OrbitSource> two_line_element_orbits(std::string_view path, std::span<const std::string> selection) {
    TextInput input = read_text_maybe_gzip(path);
    // Taken out before the input goes to the reader, so the order in which the arguments below are
    // evaluated does not matter.
    std::string name = input.name();
    return std::make_unique<TwoLineElementSource>(std::move(name), read_two_line_elements(input), selection);
}

std::unique_ptr<OrbitSource> almanac_orbits(const Constellation& constellation, char system) {
    return std::make_unique<AlmanacSource>(constellation, system);
}

// Takes over the sources; earlier ones have priority over later ones.
std::unique_ptr<OrbitSource> combined_orbits(std::vector<std::unique_ptr<OrbitSource>> sources) {
    return std::make_unique<CombinedSource>(std::move(sources));
}

}  // namespace tavo
