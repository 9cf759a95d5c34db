// Broadcast orbits against the precise orbits of the same day, each record
// against its successor at the switch-over, velocities against the change of
// the position, and the choice of the record valid at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "orbit_statistics.h"
#include "orbits/broadcast_orbits.h"
#include "orbits/sp3_orbits.h"

namespace tavo {
namespace {

const std::string data = std::string(TAVO_SOURCE_DIR) + "/tests/orbits/data/";

GpsTime gps(int year, int month, int day, int hour, int minute, double second) {
    return gps_time_from_calendar({year, month, day, hour, minute, second}, TimeScale::gps);
}

struct Comparison {
    std::vector<double> distances;  // m
    int unhealthy = 0;    // positions of healthy satellites at a time their record is marked unhealthy
    int not_covered = 0;  // SP3 epochs outside every record's validity (the file's first minutes)
};

// Broadcast minus precise position at every SP3 epoch of every satellite of
// one system the navigation file holds, but those it names unhealthy.
Comparison compare(const BroadcastOrbits& broadcast, const Sp3Orbits& precise, char system) {
    Comparison comparison;
    const std::vector<std::string>& unhealthy = broadcast.unhealthy();
    for (const SatelliteId& satellite : broadcast.satellites()) {
        if (satellite.system != system) continue;
        if (std::find(unhealthy.begin(), unhealthy.end(), satellite.name()) != unhealthy.end()) continue;
        const auto samples = precise.samples.find(satellite);
        if (samples == precise.samples.end()) continue;
        for (std::size_t epoch = 0; epoch < precise.epochs.size(); ++epoch) {
            const auto& position = samples->second[epoch].position;
            if (!position) continue;
            std::optional<SatelliteState> state;
            try {
                state = broadcast.state(satellite, precise.epochs[epoch]);
            } catch (const InputError&) {
                ++comparison.not_covered;
                continue;
            }
            if (!state) {
                ++comparison.unhealthy;
                continue;
            }
            comparison.distances.push_back(length(difference(state->position, *position)));
        }
    }
    return comparison;
}

// IS-GPS-200 positions of the day's broadcast file against the IGS final
// orbits. The broadcast orbit is of the antenna phase centre, the precise
// one of the centre of mass (about 1 m apart along the nadir): the bounds
// hold that difference.
TEST(BroadcastOrbits, GpsAgainstIgsFinalOrbits) {
    const BroadcastOrbits broadcast(read_navigation_file(data + "brdc1820.10n"));
    const Sp3Orbits precise = read_sp3_file(data + "igs15904.sp3");
    const std::vector<std::string> unhealthy = {"G01", "G25"};
    EXPECT_EQ(broadcast.unhealthy(), unhealthy);
    const Comparison comparison = compare(broadcast, precise, 'G');
    const double median = quantile(comparison.distances, 0.5);
    const double p95 = quantile(comparison.distances, 0.95);
    std::printf("GPS broadcast - IGS final (brdc1820.10n, igs15904.sp3): %zu positions, median %.3f m, "
                "95th percentile %.3f m, largest %.3f m; %d unhealthy skipped, %d outside every record\n",
                comparison.distances.size(), median, p95, quantile(comparison.distances, 1.0), comparison.unhealthy,
                comparison.not_covered);
    EXPECT_GE(comparison.distances.size(), 30u * 90u);  // 30 healthy satellites, nearly every epoch
    EXPECT_LT(median, 3.0);
    EXPECT_LT(p95, 6.0);
}

// The Glonass ICD's integration of the state vectors (UTC epochs) against
// ESA's final orbits (GPS time). Most satellites agree within a few metres
// (the antenna phase centre about 2 m below the centre of mass, seen as the
// radial -1.9 to -2.6 m of every satellite at tb).
//
// R03 is left out of the 10 m: its broadcast states are 20 m off the precise
// orbit at tb itself, where nothing is integrated (the record's own position
// against the SP3 interpolated at tb: median 20.1 m over its 47 records, of
// which -19.9 m along the track, -1.7 m radial like every other satellite's
// antenna offset, 0.5 m across; the others 2.5 to 6.5 m). That is 5.5 ms of
// its motion, where the other satellites' along-track offsets are within
// 1.8 ms: not a time tag of ours, which all satellites share. Its 48 records
// have one tb each, channel 5 (shared with R07, its antipode, as the plan
// gives), nothing unhealthy; with the luni-solar terms set to zero the error
// 885 s from tb moves from 20.0 m to 19.7 m; its records agree with each
// other at the switch-over (the next test). The error is in the broadcast
// states themselves. The check below keeps it in view: it fails should R03's
// records ever come near the precise orbit.
TEST(BroadcastOrbits, GlonassAgainstEsaFinalOrbits) {
    const BroadcastOrbits broadcast(read_navigation_file(data + "brdc0910.09g"));
    const Sp3Orbits precise = read_sp3_file(data + "esa15253.sp3");
    EXPECT_EQ(broadcast.unhealthy(), std::vector<std::string>{"R18"});
    const Comparison comparison = compare(broadcast, precise, 'R');
    const double median = quantile(comparison.distances, 0.5);
    const double p95 = quantile(comparison.distances, 0.95);
    std::printf("Glonass broadcast - ESA final (brdc0910.09g, esa15253.sp3): %zu positions, median %.3f m, "
                "95th percentile %.3f m, largest %.3f m; %d outside every record\n",
                comparison.distances.size(), median, p95, quantile(comparison.distances, 1.0), comparison.not_covered);
    const SatelliteId faulty{'R', 3};
    // Per satellite, the error 15 s from tb and 885 s from it (the SP3
    // epochs fall so against the records' tb of hh:15:15 and hh:45:15 GPS).
    std::vector<double> near_tb, far_from_tb, all_but_faulty;
    for (const SatelliteId& satellite : broadcast.satellites()) {
        const auto found = precise.samples.find(satellite);
        if (found == precise.samples.end()) continue;
        const auto& samples = found->second;
        std::vector<double> errors;
        for (std::size_t epoch = 0; epoch < precise.epochs.size(); ++epoch) {
            const GlonassEphemeris* record = broadcast.glonass_record(satellite, precise.epochs[epoch]);
            if (record == nullptr || !healthy(*record) || !samples[epoch].position) continue;
            const double error = length(difference(glonass_state(*record, precise.epochs[epoch]).position,
                                                   *samples[epoch].position));
            errors.push_back(error);
            if (satellite != faulty) all_but_faulty.push_back(error);
            const double from_tb = std::abs(seconds_between(precise.epochs[epoch], record->reference_time));
            (from_tb < 60.0 ? near_tb : far_from_tb).push_back(error);
        }
        std::printf("  %s: median %.3f m, 95th percentile %.3f m\n", satellite.name().c_str(), quantile(errors, 0.5),
                    quantile(errors, 0.95));
    }
    std::printf("  15 s from tb: median %.3f m; 885 s from tb: median %.3f m; all but R03: 95th percentile %.3f m\n",
                quantile(near_tb, 0.5), quantile(far_from_tb, 0.5), quantile(all_but_faulty, 0.95));
    EXPECT_GE(comparison.distances.size(), 15u * 90u);
    EXPECT_LT(median, 5.0);
    EXPECT_LT(quantile(all_but_faulty, 0.95), 10.0) << "every satellite but R03";
    EXPECT_LT(quantile(far_from_tb, 0.5) - quantile(near_tb, 0.5), 1.0) << "the integration's share over 15 min";

    // R03's records at their own tb, unintegrated, against the precise orbit:
    // the offset lies along the track.
    std::vector<double> at_tb, along_track;
    const NavigationFile file = read_navigation_file(data + "brdc0910.09g");
    for (const GlonassEphemeris& record : file.glonass) {
        if (record.satellite != faulty) continue;
        Sp3State truth;
        try {
            truth = sp3_state(precise, faulty, record.reference_time);
        } catch (const InputError&) {
            continue;  // the last tb, beyond the file's last epoch
        }
        const Vector3d offset = difference(record.position, truth.position);
        at_tb.push_back(length(offset));
        // The track's direction is that of the inertial velocity, v + omega x r.
        constexpr double earth_rate = 7.292115e-5;
        const Vector3d& r = truth.position;
        const Vector3d inertial = {truth.velocity[0] - earth_rate * r[1], truth.velocity[1] + earth_rate * r[0],
                                   truth.velocity[2]};
        along_track.push_back(std::abs(dot(offset, inertial)) / length(inertial));
    }
    ASSERT_GE(at_tb.size(), 40u);
    std::printf("  R03 at tb: median %.3f m, of which along the track %.3f m\n", quantile(at_tb, 0.5),
                quantile(along_track, 0.5));
    EXPECT_GT(quantile(at_tb, 0.5), 15.0) << "R03's broadcast states at tb";
    EXPECT_GT(quantile(along_track, 0.5), 0.9 * quantile(at_tb, 0.5)) << "R03's offset along the track";
}

// Each Glonass record integrated 15 min forward against the next integrated
// 15 min back, where the choice passes from one to the other.
TEST(BroadcastOrbits, ConsecutiveGlonassRecordsAgreeAtTheSwitchOver) {
    for (const char* name : {"brdc0910.09g", "VILL00ESP_R_20181700000_01D_MN.rnx.gz"}) {
        const NavigationFile file = read_navigation_file(data + name);
        std::map<SatelliteId, std::vector<const GlonassEphemeris*>> by_satellite;
        for (const GlonassEphemeris& record : file.glonass) {
            if (healthy(record)) by_satellite[record.satellite].push_back(&record);
        }
        std::vector<double> distances;
        for (auto& [satellite, records] : by_satellite) {
            std::stable_sort(records.begin(), records.end(), [](const GlonassEphemeris* a, const GlonassEphemeris* b) {
                return a->reference_time < b->reference_time;
            });
            for (std::size_t k = 0; k + 1 < records.size(); ++k) {
                const double apart = seconds_between(records[k + 1]->reference_time, records[k]->reference_time);
                if (apart <= 0.0 || apart > 2 * validity_half_width(*records[k])) continue;
                const GpsTime middle = records[k]->reference_time.plus(apart / 2);
                distances.push_back(length(difference(glonass_state(*records[k], middle).position,
                                                      glonass_state(*records[k + 1], middle).position)));
            }
        }
        std::printf("%s: Glonass records against their next at the switch-over: %zu pairs, median %.3f m, 95th "
                    "percentile %.3f m, largest %.3f m\n",
                    name, distances.size(), quantile(distances, 0.5), quantile(distances, 0.95), quantile(distances, 1.0));
        EXPECT_GE(distances.size(), 100u) << name;
        EXPECT_LE(quantile(distances, 0.95), 3.0) << name;
    }
}

// Each record of the mixed RINEX 3 file against the next of the same
// satellite, both taken halfway between their reference times (where the
// choice passes from one to the other). Records of one upload agree within
// 3 m. Pairs that span two uploads differ by the broadcast orbits' own
// errors, a few metres, and are held only to the bound on the largest (a
// model fault): for GPS, a toe off the whole hour (hh:59:44) is the first of
// a new upload, so pairs ending on one, or 16 s apart (the old upload's next
// record beside the new one's first), span two (above 3 m: G18 at 18:59:52,
// 19:59:52 and 20:59:52, G32 at 18:59:52); for BeiDou, an AODE (the age of
// the orbit's data, in hours) that falls marks a new orbit determination
// (above 3 m: C11 at 05:30:14, AODE 20 then 1); Galileo records more than
// 3 h apart, with the station's gaps between them, are each taken near the
// end of their 4 h validity (above 3 m: E09 at 10:40:00, 3 h 40 min apart).
TEST(BroadcastOrbits, ConsecutiveRecordsAgreeAtTheSwitchOver) {
    const NavigationFile file = read_navigation_file(data + "VILL00ESP_R_20181700000_01D_MN.rnx.gz");
    std::map<SatelliteId, std::vector<const KeplerEphemeris*>> by_satellite;
    for (const KeplerEphemeris& record : file.kepler) {
        if (healthy(record)) by_satellite[record.satellite].push_back(&record);
    }
    const auto one_upload = [](const KeplerEphemeris& a, const KeplerEphemeris& b, double apart) {
        switch (a.satellite.system) {
        case 'G': return std::fmod(b.toe_seconds, 3600.0) == 0.0 && apart >= 3600.0;
        case 'C': return b.issue_of_data >= a.issue_of_data;
        default: return apart <= 3.0 * 3600.0;
        }
    };
    struct Pairs {
        std::vector<double> distances;  // of one upload
        int across = 0;                 // pairs across two uploads
        std::string worst;
        double worst_distance = 0.0;
    };
    std::map<char, Pairs> pairs;
    for (auto& [satellite, records] : by_satellite) {
        std::stable_sort(records.begin(), records.end(),
                         [](const KeplerEphemeris* a, const KeplerEphemeris* b) { return a->toe < b->toe; });
        for (std::size_t k = 0; k + 1 < records.size(); ++k) {
            const KeplerEphemeris& a = *records[k];
            const KeplerEphemeris& b = *records[k + 1];
            const double apart = seconds_between(b.toe, a.toe);
            if (apart <= 0.0 || apart / 2 > validity_half_width(a)) continue;  // the same toe, or not neighbours
            const GpsTime middle = a.toe.plus(apart / 2);
            const double distance = length(difference(kepler_state(a, middle).position, kepler_state(b, middle).position));
            const std::string pair = satellite.name() + " at " + time_text(middle) + " (lines " + std::to_string(a.line) +
                                     " and " + std::to_string(b.line) + ")";
            Pairs& system = pairs[satellite.system];
            if (one_upload(a, b, apart)) {
                system.distances.push_back(distance);
                EXPECT_LE(distance, 3.0) << pair << ", of one upload";
            } else {
                ++system.across;
            }
            if (distance > system.worst_distance) {
                system.worst_distance = distance;
                system.worst = pair;
            }
        }
    }
    for (const char system : {'G', 'E', 'C'}) {
        const Pairs& p = pairs[system];
        std::printf("%c records against their next at the switch-over: %zu pairs of one upload, median %.3f m, "
                    "largest %.3f m; %d across uploads; largest of all %.3f m (%s)\n",
                    system, p.distances.size(), quantile(p.distances, 0.5), quantile(p.distances, 1.0), p.across,
                    p.worst_distance, p.worst.c_str());
        EXPECT_GE(p.distances.size(), 40u) << system;
        EXPECT_LE(p.worst_distance, 10.0) << system << ": the largest, " << p.worst;
    }
}

// BeiDou C05 is geostationary at 58.75 E: with the ICD's own rotation its
// position stays within its inclination of the equator at that longitude,
// moving at most omega r sin(i) (110 m/s for 2 degrees). Without the 5 degree
// tilt it would swing 6 degrees of latitude at 340 m/s.
TEST(BroadcastOrbits, BeidouGeostationarySatelliteStaysInPlace) {
    const BroadcastOrbits broadcast(read_navigation_file(data + "VILL00ESP_R_20181700000_01D_MN.rnx.gz"));
    const SatelliteId c05{'C', 5};
    ASSERT_TRUE(beidou_geostationary(c05));
    for (int hour = 0; hour < 24; hour += 3) {
        const GpsTime time = gps(2018, 6, 19, hour, 0, 0.0);
        const SatelliteState state = broadcast.state(c05, time).value();
        const double radius = length(state.position);
        const double latitude = std::asin(state.position[2] / radius) * 180.0 / M_PI;
        const double longitude = std::atan2(state.position[1], state.position[0]) * 180.0 / M_PI;
        const std::string at = time_text(time);
        EXPECT_NEAR(radius, 42164.2e3, 30e3) << at;
        EXPECT_LT(std::abs(latitude), 2.0) << at;
        EXPECT_NEAR(longitude, 58.75, 0.5) << at;
        EXPECT_LT(length(state.velocity), 110.0) << at;
    }
}

// Velocities against the central difference of positions 1 s apart, for each
// model (BeiDou's inclined and geostationary apart) and the integration.
TEST(BroadcastOrbits, VelocityIsTheRateOfThePosition) {
    const BroadcastOrbits mixed(read_navigation_file(data + "VILL00ESP_R_20181700000_01D_MN.rnx.gz"));
    const BroadcastOrbits glonass(read_navigation_file(data + "brdc0910.09g"));
    struct Case {
        const BroadcastOrbits& orbits;
        SatelliteId satellite;
        GpsTime time;
    };
    const std::vector<Case> cases = {
        {mixed, {'G', 1}, gps(2018, 6, 19, 0, 40, 0.0)},   {mixed, {'E', 1}, gps(2018, 6, 18, 16, 10, 0.0)},
        {mixed, {'C', 5}, gps(2018, 6, 18, 23, 20, 0.0)},  {mixed, {'C', 11}, gps(2018, 6, 19, 0, 20, 0.0)},
        {mixed, {'R', 1}, gps(2018, 6, 18, 18, 25, 0.0)},  {glonass, {'R', 2}, gps(2009, 4, 1, 0, 25, 0.0)},
    };
    for (const Case& c : cases) {
        const std::string name = c.satellite.name() + " at " + time_text(c.time);
        const SatelliteState state = c.orbits.state(c.satellite, c.time).value();
        const SatelliteState before = c.orbits.state(c.satellite, c.time.plus(-1.0)).value();
        const SatelliteState after = c.orbits.state(c.satellite, c.time.plus(1.0)).value();
        const Vector3d rate = scaled(difference(after.position, before.position), 0.5);
        EXPECT_LT(length(difference(rate, state.velocity)), 1e-3) << name;
    }
}

// Which record a time takes: the nearest healthy reference time within its
// validity; none valid is an error naming the satellite and the time.
TEST(BroadcastOrbits, RecordValidAtTheTime) {
    const BroadcastOrbits gps_orbits(read_navigation_file(data + "brdc1820.10n"));
    const BroadcastOrbits glonass(read_navigation_file(data + "brdc0910.09g"));
    const SatelliteId g02{'G', 2};
    // G02's records of 00:00:00, 01:59:44 (a new upload) and 02:00:00.
    EXPECT_EQ(gps_orbits.kepler_record(g02, gps(2010, 7, 1, 0, 59, 0.0))->toe, gps(2010, 7, 1, 0, 0, 0.0));
    EXPECT_EQ(gps_orbits.kepler_record(g02, gps(2010, 7, 1, 1, 1, 0.0))->toe, gps(2010, 7, 1, 1, 59, 44.0));
    EXPECT_EQ(gps_orbits.kepler_record(g02, gps(2010, 7, 1, 1, 59, 53.0))->toe, gps(2010, 7, 1, 2, 0, 0.0));
    // G01 and G25 are marked unhealthy: skipped, not an error.
    EXPECT_FALSE(gps_orbits.state({'G', 25}, gps(2010, 7, 1, 12, 0, 0.0)).has_value());
    // R18 unhealthy at 16:15 and 16:45 UTC only.
    EXPECT_FALSE(glonass.state({'R', 18}, gps(2009, 4, 1, 16, 15, 15.0)).has_value());
    EXPECT_TRUE(glonass.state({'R', 18}, gps(2009, 4, 1, 15, 45, 15.0)).has_value());

    struct Case {
        const char* name;
        const BroadcastOrbits& orbits;
        SatelliteId satellite;
        GpsTime time;
        std::string message;
    };
    const std::string gps_file = data + "brdc1820.10n";
    const std::string glonass_file = data + "brdc0910.09g";
    const std::vector<Case> cases = {
        {"a day after the file", gps_orbits, g02, gps(2010, 7, 3, 0, 0, 0.0),
         gps_file + ": no broadcast record of G02 is valid at 2010-07-03 00:00:00.000 GPST (nothing is extrapolated "
                    "beyond a record's fit interval)"},
        {"before the first record's fit interval", gps_orbits, g02, gps(2010, 6, 30, 21, 59, 0.0),
         gps_file + ": no broadcast record of G02 is valid at 2010-06-30 21:59:00.000 GPST (nothing is extrapolated "
                    "beyond a record's fit interval)"},
        {"a satellite the file does not hold", gps_orbits, {'E', 11}, gps(2010, 7, 1, 0, 0, 0.0),
         gps_file + ": no broadcast record of E11"},
        // The last R02 record is at 23:45:00 UTC: valid to 00:00:15 GPS, 15 min later.
        {"Glonass beyond 15 min of tb", glonass, {'R', 2}, gps(2009, 4, 2, 0, 0, 16.0),
         glonass_file + ": no broadcast record of R02 is valid at 2009-04-02 00:00:16.000 GPST (nothing is "
                        "extrapolated beyond a record's fit interval)"},
    };
    for (const Case& c : cases) {
        try {
            c.orbits.state(c.satellite, c.time);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const InputError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.name;
        }
    }
    EXPECT_TRUE(glonass.state({'R', 2}, gps(2009, 4, 2, 0, 0, 15.0)).has_value());
}

// brdc1820.10n holds a G01 record of 06:00 (line 937) marked healthy with
// another satellite's clock (3.6e-4 s where G01's others give -1.36e-4 s)
// and an orbit far from G01's: it is dropped, named once, and G01 at 06:00
// is taken from the record of 05:59:44, marked unhealthy like G01's others.
// The records of the other files all lie on their neighbours' orbits.
TEST(BroadcastOrbits, RecordOffItsNeighboursOrbitIsDropped) {
    const NavigationFile file = read_navigation_file(data + "brdc1820.10n");
    const SatelliteId g01{'G', 1};
    const GpsTime six = gps(2010, 7, 1, 6, 0, 0.0);
    // The fault itself: the record against its neighbours, halfway to each.
    const KeplerEphemeris* suspect = nullptr;
    const KeplerEphemeris *before = nullptr, *after = nullptr;
    for (const KeplerEphemeris& record : file.kepler) {
        if (record.satellite != g01) continue;
        if (record.toe == six) suspect = &record;
        if (record.toe == gps(2010, 7, 1, 5, 59, 44.0)) before = &record;
        if (record.toe == gps(2010, 7, 1, 8, 0, 0.0)) after = &record;
    }
    ASSERT_TRUE(suspect && before && after);
    EXPECT_TRUE(healthy(*suspect));
    const GpsTime early = before->toe.plus(8.0), late = six.plus(3600.0);
    EXPECT_GT(length(difference(kepler_state(*suspect, early).position, kepler_state(*before, early).position)), 1e6);
    EXPECT_GT(length(difference(kepler_state(*suspect, late).position, kepler_state(*after, late).position)), 1e6);
    EXPECT_LT(length(difference(kepler_state(*before, late).position, kepler_state(*after, late).position)), 10.0)
        << "G01's neighbouring records agree with each other";

    const BroadcastOrbits orbits(file);
    EXPECT_EQ(orbits.suspect(), std::vector<std::string>{"G01 record of 2010-07-01 06:00:00.000 GPST (" + data +
                                                         "brdc1820.10n line 937: off the orbit of its neighbouring "
                                                         "records)"});
    EXPECT_EQ(orbits.kepler_record(g01, six)->toe, before->toe);
    EXPECT_FALSE(orbits.state(g01, six).has_value());
    for (const char* name : {"brdc0910.09g", "VILL00ESP_R_20181700000_01D_MN.rnx.gz"}) {
        EXPECT_EQ(BroadcastOrbits(read_navigation_file(data + name)).suspect(), std::vector<std::string>{}) << name;
    }
}

// A day's GPS and Glonass files taken together: each satellite from its
// file, the unhealthy of both named, errors naming both files.
TEST(BroadcastOrbits, SeveralFilesTogether) {
    const std::vector<NavigationFile> files = {read_navigation_file(data + "brdc1820.10n"),
                                               read_navigation_file(data + "brdc0910.09g")};
    const BroadcastOrbits both(files);
    const BroadcastOrbits gps_only(files[0]);
    const BroadcastOrbits glonass_only(files[1]);
    EXPECT_EQ(both.satellites().size(), gps_only.satellites().size() + glonass_only.satellites().size());
    const std::vector<std::string> unhealthy = {"G01", "G25", "R18"};
    EXPECT_EQ(both.unhealthy(), unhealthy);
    const GpsTime gps_day = gps(2010, 7, 1, 6, 0, 0.0), glonass_day = gps(2009, 4, 1, 6, 0, 0.0);
    EXPECT_EQ(both.state({'G', 5}, gps_day)->position, gps_only.state({'G', 5}, gps_day)->position);
    EXPECT_EQ(both.state({'R', 7}, glonass_day)->position, glonass_only.state({'R', 7}, glonass_day)->position);
    try {
        both.state({'R', 7}, gps_day);
        ADD_FAILURE() << "no error";
    } catch (const InputError& error) {
        EXPECT_EQ(std::string(error.what()),
                  data + "brdc1820.10n, " + data + "brdc0910.09g: no broadcast record of R07 is valid at 2010-07-01 "
                  "06:00:00.000 GPST (nothing is extrapolated beyond a record's fit interval)");
    }
}

// The validity of a record as its system's documents give it: a GPS fit
// interval of hours (0: 4 h), QZSS's flag (0: 2 h), Galileo's 4 h, BeiDou's
// hourly records, each centred on toe.
TEST(BroadcastOrbits, ValidityOfEachSystemsRecords) {
    const std::string record =
        "X01 2018 06 19 00 00 00-5.758972838521E-05-3.524291969370E-12 0.000000000000E+00\n"
        "     9.000000000000E+01-7.156250000000E+01 4.524474176796E-09-2.657888864334E+00\n"
        "    -3.848224878311E-06 7.913668872789E-03 4.895031452179E-06 5.153671504974E+03\n"
        "     1.728000000000E+05 7.078051567078E-08-3.123503769555E+00-2.309679985046E-07\n"
        "     9.718659910566E-01 2.913125000000E+02 6.424360696638E-01-8.149268021152E-09\n"
        "    -5.000208278745E-12 1.000000000000E+00WWWWWWWWWWWWWWWWWWW 0.000000000000E+00\n"
        "     2.800000000000E+00 0.000000000000E+00 5.587935447693E-09 9.000000000000E+01\n"
        "     1.656180000000E+05FFFFFFFFFFFFFFFFFFF\n";
    const std::string header =
        "     3.03           N: GNSS NAV DATA    M: MIXED            RINEX VERSION / TYPE\n"
        "                                                            END OF HEADER       \n";
    struct Case {
        const char* name;
        std::string satellite;
        std::string week;  // BeiDou's own weeks
        std::string fit;
        double hours;  // either side of toe
    };
    const std::vector<Case> cases = {
        {"GPS, fit interval unknown", "G01", " 2.006000000000E+03", " 0.000000000000E+00", 2.0},
        {"GPS, fit interval of 4 h", "G01", " 2.006000000000E+03", " 4.000000000000E+00", 2.0},
        {"GPS, fit interval of 8 h", "G01", " 2.006000000000E+03", " 8.000000000000E+00", 4.0},
        {"QZSS, fit flag 0", "J01", " 2.006000000000E+03", " 0.000000000000E+00", 1.0},
        {"QZSS, fit flag 1", "J01", " 2.006000000000E+03", " 1.000000000000E+00", 2.0},
        {"Galileo", "E01", " 2.006000000000E+03", " 0.000000000000E+00", 2.0},
        {"BeiDou", "C11", " 6.500000000000E+02", " 0.000000000000E+00", 1.0},
    };
    for (const Case& c : cases) {
        std::string text = record;
        text.replace(0, 3, c.satellite);
        text.replace(text.find("WWWW"), 19, c.week);
        text.replace(text.find("FFFF"), 19, c.fit);
        TextInput input = TextInput::from_text("fit.rnx", header + text);
        const BroadcastOrbits orbits(read_navigation(input));
        const SatelliteId satellite = orbits.satellites().at(0);
        // toe is 00:00:00 of the system's time (BeiDou's 14 s after GPS's).
        const GpsTime toe = gps(2018, 6, 19, 0, 0, c.satellite[0] == 'C' ? 14.0 : 0.0);
        for (const double sign : {-1.0, 1.0}) {
            EXPECT_TRUE(orbits.state(satellite, toe.plus(sign * c.hours * 3600.0)).has_value()) << c.name;
            EXPECT_THROW(orbits.state(satellite, toe.plus(sign * (c.hours * 3600.0 + 1.0))), InputError) << c.name;
        }
    }
}

}  // namespace
}  // namespace tavo
