/*
 * Turns broadcast satellite records into Earth-fixed positions and velocities at a requested time.
 * On construction the records of the input files are grouped by satellite, healthy ones whose
 * orbit contradicts their neighbours are removed, and the satellites left with an unhealthy record
 * are listed. A query then picks the valid record with the nearest reference time, yields nothing
 * if that one is unhealthy, and otherwise evaluates it with closed Kepler formulas or, for
 * Glonass, by integrating the equations of motion. The neighbour check uses the same evaluators,
 * so they depend on the record and time alone.
 */
#include "orbits/broadcast_orbits.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tavo {

namespace {

struct KeplerConstants {
    double mu;           // m^3/s^2
    double earth_rate;   // rad/s
};

// The values each interface document prescribes for its own model.
KeplerConstants constants_of(char system) {
    switch (system) {
    case 'E': return {3.986004418e14, 7.2921151467e-5};
    case 'C': return {3.986004418e14, 7.292115e-5};
    default: return {3.986005e14, 7.2921151467e-5};  // GPS, QZSS
    }
}

// Kepler's equation M = E - e sin E by Newton's iteration.
double eccentric_anomaly(double mean_anomaly, double eccentricity) {
    // The mean anomaly itself is the first guess, which suits the small eccentricities of
    // navigation orbits. With M = 1 and e = 0.01 the first step is about -0.00846, giving E =
    // 1.00846. M need not be reduced to one turn, because E enters the step only through its sine
    // and cosine and its difference from M.
    double e_anomaly = mean_anomaly;
    for (int iteration = 0; iteration < 30; ++iteration) {
        const double step = (e_anomaly - eccentricity * std::sin(e_anomaly) - mean_anomaly) /
                            (1.0 - eccentricity * std::cos(e_anomaly));
        e_anomaly -= step;
        // The test comes after the correction, so the last small step is kept too. The cap of 30
        // ends the loop when rounding keeps the step above the threshold, as it can for a large M.
        if (std::abs(step) < 1e-14) break;
    }
    return e_anomaly;
}

// A rotation of the position and velocity about the z axis by `angle`, with
// the rate of the angle: the frame turning by angle (positive east).
void rotate_z(Vector3d& position, Vector3d& velocity, double angle, double rate) {
    const double c = std::cos(angle), s = std::sin(angle);
    // Copies are needed because the velocity line uses the old position after it has been
    // overwritten. Its rate terms are the derivative of the rotation matrix applied to that old
    // position. A quarter turn takes (0, 1, 0) to (1, 0, 0).
    const Vector3d p = position, v = velocity;
    position = {c * p[0] + s * p[1], -s * p[0] + c * p[1], p[2]};
    velocity = {c * v[0] + s * v[1] + rate * (-s * p[0] + c * p[1]), -s * v[0] + c * v[1] + rate * (-c * p[0] - s * p[1]),
                v[2]};
}

// The same kind of rotation about the x axis, for a fixed angle: without a rate, the velocity
// turns exactly as the position does. An angle of -5 degrees takes (0, 1, 0) to about (0, 0.996,
// 0.087).
void rotate_x(Vector3d& position, Vector3d& velocity, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const Vector3d p = position, v = velocity;
    position = {p[0], c * p[1] + s * p[2], -s * p[1] + c * p[2]};
    velocity = {v[0], c * v[1] + s * v[2], -s * v[1] + c * v[2]};
}

// PZ-90 constants of the Glonass ICD.
constexpr double glonass_mu = 3.986004418e14;
constexpr double glonass_radius = 6378136.0;
constexpr double glonass_j2 = 1.08262575e-3;
constexpr double glonass_earth_rate = 7.292115e-5;

// The time derivative of the pair (position, velocity), which is what the Runge-Kutta steps of
// glonass_state combine.
struct GlonassDerivative {
    Vector3d velocity;
    Vector3d acceleration;
};

// The equations of motion in the rotating PZ-90 frame: central field, J2,
// centrifugal and Coriolis terms, and the broadcast luni-solar acceleration.
GlonassDerivative glonass_derivative(const Vector3d& position, const Vector3d& velocity, const Vector3d& lunisolar) {
    // The distance from the Earth's centre divides several terms below, so the position must not
    // be the zero vector.
    const double r2 = dot(position, position);
    const double r = std::sqrt(r2);
    const double mu_r3 = glonass_mu / (r2 * r);
    // The factor shared by the J2 terms of the three axes. They differ only in the bracket: 1 - 5
    // z^2/r^2 for x and y, 3 - 5 z^2/r^2 for z, so on the equator the extra pull is simply this
    // factor times x and y, inward.
    const double oblate = 1.5 * glonass_j2 * glonass_mu * glonass_radius * glonass_radius / (r2 * r2 * r);
    const double z2_r2 = position[2] * position[2] / r2;
    const double w2 = glonass_earth_rate * glonass_earth_rate;
    const auto& [x, y, z] = position;
    GlonassDerivative d;
    d.velocity = velocity;
    // The frame turns about z, so x and y carry the centrifugal and Coriolis terms and z has
    // neither. The Coriolis signs are opposite: motion along y accelerates +x, motion along x
    // accelerates -y.
    d.acceleration = {-mu_r3 * x - oblate * x * (1.0 - 5.0 * z2_r2) + w2 * x + 2.0 * glonass_earth_rate * velocity[1] +
                          lunisolar[0],
                      -mu_r3 * y - oblate * y * (1.0 - 5.0 * z2_r2) + w2 * y - 2.0 * glonass_earth_rate * velocity[0] +
                          lunisolar[1],
                      -mu_r3 * z - oblate * z * (3.0 - 5.0 * z2_r2) + lunisolar[2]};
    return d;
}

// The reference time of either kind of record.
const GpsTime& reference_of(const KeplerEphemeris& record) { return record.toe; }
const GpsTime& reference_of(const GlonassEphemeris& record) { return record.reference_time; }

template <typename Record>
double distance_in_time(const Record& record, const GpsTime& time) {
    return std::abs(seconds_between(time, reference_of(record)));
}

// The record valid at the time nearest its reference time (of two as near,
// a healthy one, then the later in the file); nothing when none is valid.
template <typename Record>
const Record* select(const std::vector<Record>& records, const GpsTime& time) {
    const Record* best = nullptr;
    double best_distance = 0.0;
    for (const Record& record : records) {
        const double distance = distance_in_time(record, time);
        // The limit itself still counts as valid: a half width of 7200 s accepts a record exactly
        // 7200 s away.
        if (distance > validity_half_width(record)) continue;
        // Distance decides before health, so a nearer unhealthy record beats a farther healthy one
        // and the satellite is then skipped. At equal distance a later record replaces the best
        // unless that would exchange a healthy one for an unhealthy one. The result points into
        // `records` and is valid only while that vector is unchanged.
        if (best == nullptr || distance < best_distance ||
            (distance == best_distance && (healthy(record) || !healthy(*best)))) {
            best = &record;
            best_distance = distance;
        }
    }
    return best;
}

// The position at a time of either kind of record.
Vector3d position_of(const KeplerEphemeris& record, const GpsTime& time) { return kepler_state(record, time).position; }
Vector3d position_of(const GlonassEphemeris& record, const GpsTime& time) { return glonass_state(record, time).position; }

// Which of one satellite's records lie off the orbit of their neighbours:
// the records of the nearest earlier and later reference times whose
// validity reaches halfway to theirs.
template <typename Record>
std::vector<bool> off_their_neighbours(const std::vector<Record>& records) {
    const std::size_t count = records.size();
    // Positions are sorted instead of the records, so the caller's order, which its list of file
    // names matches, stays intact. Below, k, a and b count along `order`, while the returned flags
    // are indexed as `records` is.
    std::vector<std::size_t> order(count);
    for (std::size_t k = 0; k < count; ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return reference_of(records[a]) < reference_of(records[b]); });
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    // The position in `order` of the neighbour before (after) the k-th, or none.
    const auto neighbour = [&](std::size_t k, int direction) {
        const GpsTime& own = reference_of(records[order[k]]);
        for (std::size_t j = k; direction < 0 ? j > 0 : j + 1 < count;) {
            j = direction < 0 ? j - 1 : j + 1;
            const Record& other = records[order[j]];
            const double apart = std::abs(seconds_between(reference_of(other), own));
            // Records of the same reference time, such as a repeat from another file, are no
            // neighbours; the search goes past them to a different time.
            if (apart == 0.0) continue;
            // The comparison is made halfway, so both records must be valid there. With half
            // widths of 3600 s, records 7200 s apart still qualify (3600 is not above 3600), while
            // those 10800 s apart do not (5400 is). The search stops at the first different time
            // and looks no farther. Health plays no part here, so an unhealthy record can still be
            // a neighbour.
            if (apart / 2 > std::min(validity_half_width(other), validity_half_width(records[order[k]]))) return none;
            return j;
        }
        return none;
    };
    const auto disagree = [&](std::size_t a, std::size_t b) {
        const Record& first = records[order[a]];
        const Record& second = records[order[b]];
        // The signed half distance gives the same midpoint whichever of the two records is the
        // earlier.
        const GpsTime middle =
            reference_of(first).plus(seconds_between(reference_of(second), reference_of(first)) / 2);
        return length(difference(position_of(first, middle), position_of(second, middle))) >
               BroadcastOrbits::suspect_distance;
    };
    std::vector<bool> off(count, false);
    for (std::size_t k = 0; k < count; ++k) {
        // A record marked unhealthy is never used: left as it is, it keeps
        // its satellite skipped at its time.
        if (!healthy(records[order[k]])) continue;
        const std::size_t before = neighbour(k, -1), after = neighbour(k, +1);
        bool suspect = false;
        if (before != none && after != none) {
            // Disagreement on both sides is required because one bad record also makes its good
            // neighbours disagree with it. If C is off among A to E, then B disagrees with C but
            // agrees with A and is kept, while C disagrees with B and D and is flagged.
            suspect = disagree(k, before) && disagree(k, after);
        } else if (before != none || after != none) {
            const std::size_t only = before != none ? before : after;
            // With a neighbour on one side only, a disagreement cannot tell which of the two is
            // wrong, so the neighbour's own next neighbour in the same direction decides. With
            // just two reference times there is none, and neither record is flagged.
            const std::size_t beyond = neighbour(only, before != none ? -1 : +1);
            suspect = beyond != none && disagree(k, only) && !disagree(only, beyond);
        }
        off[order[k]] = suspect;
    }
    return off;
}

// Drops the suspect records of every satellite, naming each in `names`;
// `file_of` gives the file of each record.
template <typename Record>
void drop_suspects(std::map<SatelliteId, std::vector<Record>>& by_satellite,
                   const std::map<SatelliteId, std::vector<std::string>>& file_of, std::vector<std::string>& names) {
    for (auto& [satellite, records] : by_satellite) {
        // Entry k of this list is the file of records[k], which holds because the constructor
        // appends to both maps together. A satellite missing from `file_of` would make at() throw.
        const std::vector<std::string>& files = file_of.at(satellite);
        // All flags are worked out before a record is removed, so a removal cannot change the
        // neighbours of the records still to be judged.
        const std::vector<bool> off = off_their_neighbours(records);
        std::vector<Record> kept;
        for (std::size_t k = 0; k < records.size(); ++k) {
            if (!off[k]) {
                kept.push_back(records[k]);
                continue;
            }
            names.push_back(satellite.name() + " record of " + time_text(reference_of(records[k])) + " (" +
                            files[k] + " line " + std::to_string(records[k].line) +
                            ": off the orbit of its neighbouring records)");
        }
        // From here on the records may be fewer than the file names, and the two lists no longer
        // match by index.
        records = std::move(kept);
    }
}

}  // namespace

bool beidou_geostationary(const SatelliteId& satellite) {
    return satellite.system == 'C' &&
           ((satellite.number >= 1 && satellite.number <= 5) || (satellite.number >= 59 && satellite.number <= 63));
}

SatelliteState kepler_state(const KeplerEphemeris& record, const GpsTime& time) {
    const KeplerConstants constants = constants_of(record.satellite.system);
    const double a = record.sqrt_a * record.sqrt_a;
    const double e = record.eccentricity;
    // Both times are continuous counts, so no correction at the week's end is needed: a record at
    // second 604000 used at second 2000 of the next week gives tk = 2800 s.
    const double tk = seconds_between(time, record.toe);
    const double n = std::sqrt(constants.mu / (a * a * a)) + record.delta_n;
    const double mean_anomaly = record.m0 + n * tk;
    const double e_anomaly = eccentric_anomaly(mean_anomaly, e);
    const double sin_e = std::sin(e_anomaly), cos_e = std::cos(e_anomaly);
    const double one_minus = 1.0 - e * cos_e;
    const double root = std::sqrt(1.0 - e * e);
    // Both arguments lack the common divisor 1 - e cos E, which is positive for e below 1 and so
    // does not alter the angle. The jump of atan2 at half a turn is harmless, since phi is used
    // only within sines and cosines.
    const double true_anomaly = std::atan2(root * sin_e, cos_e - e);
    const double phi = true_anomaly + record.omega;
    const double sin_2phi = std::sin(2.0 * phi), cos_2phi = std::cos(2.0 * phi);

    // The broadcast harmonic corrections, at twice the argument of latitude, for the angle, the
    // radius and the inclination. All three take the uncorrected phi, not u.
    const double u = phi + record.cus * sin_2phi + record.cuc * cos_2phi;
    const double r = a * one_minus + record.crs * sin_2phi + record.crc * cos_2phi;
    const double i = record.i0 + record.idot * tk + record.cis * sin_2phi + record.cic * cos_2phi;

    // Rates: dE/dt = n / (1 - e cos E), dnu/dt = dE/dt sqrt(1 - e^2) / (1 - e cos E).
    const double e_rate = n / one_minus;
    const double phi_rate = e_rate * root / one_minus;
    // This and the next two lines differentiate u, r and i above term by term; a change to one of
    // those formulas needs the matching change here.
    const double u_rate = phi_rate * (1.0 + 2.0 * (record.cus * cos_2phi - record.cuc * sin_2phi));
    const double r_rate = a * e * sin_e * e_rate + 2.0 * phi_rate * (record.crs * cos_2phi - record.crc * sin_2phi);
    const double i_rate = record.idot + 2.0 * phi_rate * (record.cis * cos_2phi - record.cic * sin_2phi);

    const double x_orbit = r * std::cos(u), y_orbit = r * std::sin(u);
    const double x_orbit_rate = r_rate * std::cos(u) - y_orbit * u_rate;
    const double y_orbit_rate = r_rate * std::sin(u) + x_orbit * u_rate;

    const bool geostationary = beidou_geostationary(record.satellite);
    // The node: Earth-fixed for the others; for BeiDou's geostationary
    // satellites in an inertial frame of the week's start, turned below.
    const double node_rate = geostationary ? record.omega_dot : record.omega_dot - constants.earth_rate;
    const double node = record.omega0 + node_rate * tk - constants.earth_rate * record.toe_seconds;
    const double cos_node = std::cos(node), sin_node = std::sin(node);
    const double cos_i = std::cos(i), sin_i = std::sin(i);

    SatelliteState state;
    state.position = {x_orbit * cos_node - y_orbit * cos_i * sin_node, x_orbit * sin_node + y_orbit * cos_i * cos_node,
                      y_orbit * sin_i};
    // The node's motion enters through the x and y just computed, so the position has to be set
    // first and must not yet be rotated.
    state.velocity = {x_orbit_rate * cos_node - y_orbit_rate * cos_i * sin_node +
                          y_orbit * sin_i * sin_node * i_rate - state.position[1] * node_rate,
                      x_orbit_rate * sin_node + y_orbit_rate * cos_i * cos_node -
                          y_orbit * sin_i * cos_node * i_rate + state.position[0] * node_rate,
                      y_orbit_rate * sin_i + y_orbit * cos_i * i_rate};
    if (geostationary) {
        // Rz(OmegaE tk) Rx(-5 deg) of the BeiDou ICD.
        constexpr double tilt = -5.0 * 3.14159265358979323846 / 180.0;
        // The tilt comes before the turn about z; the two rotations do not commute. The second
        // also passes the Earth's rate, which makes the velocity relative to the rotating Earth.
        rotate_x(state.position, state.velocity, tilt);
        rotate_z(state.position, state.velocity, constants.earth_rate * tk, constants.earth_rate);
    }
    return state;
}

SatelliteState glonass_state(const GlonassEphemeris& record, const GpsTime& time) {
    const double span = seconds_between(time, record.reference_time);
    // Fourth-order Runge-Kutta in equal steps of at most 60 s.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(span) / 60.0)));
    const double h = span / steps;
    Vector3d p = record.position, v = record.velocity;
    // The luni-solar acceleration is held constant over the whole span.
    const Vector3d& a = record.acceleration;
    for (int step = 0; step < steps; ++step) {
        // The slopes are taken at the start, twice at the midpoint and at the end of the step. No
        // time is passed, as the equations do not contain it explicitly.
        const GlonassDerivative k1 = glonass_derivative(p, v, a);
        const GlonassDerivative k2 =
            glonass_derivative(sum(p, scaled(k1.velocity, h / 2)), sum(v, scaled(k1.acceleration, h / 2)), a);
        const GlonassDerivative k3 =
            glonass_derivative(sum(p, scaled(k2.velocity, h / 2)), sum(v, scaled(k2.acceleration, h / 2)), a);
        const GlonassDerivative k4 = glonass_derivative(sum(p, scaled(k3.velocity, h)), sum(v, scaled(k3.acceleration, h)), a);
        // The four slopes are complete by now, so updating p and v axis by axis cannot disturb
        // them.
        for (int axis = 0; axis < 3; ++axis) {
            p[axis] += h / 6 * (k1.velocity[axis] + 2 * k2.velocity[axis] + 2 * k3.velocity[axis] + k4.velocity[axis]);
            v[axis] += h / 6 *
                       (k1.acceleration[axis] + 2 * k2.acceleration[axis] + 2 * k3.acceleration[axis] + k4.acceleration[axis]);
        }
    }
    return {p, v};
}

double validity_half_width(const KeplerEphemeris& record) {
    // The full interval in hours, halved on return. A system without a case below keeps 4 h, which
    // is 7200 s either side.
    double hours = 4.0;
    switch (record.satellite.system) {
    case 'G':
        // The values 0 and 1 are read as flags, others as hours. Flag 1 gives 6 h, so 10800 s
        // either side; a value of 8 gives 14400 s.
        hours = record.fit_interval == 0.0 ? 4.0 : record.fit_interval == 1.0 ? 6.0 : record.fit_interval;
        break;
    case 'J':
        hours = record.fit_interval == 0.0 ? 2.0 : record.fit_interval == 1.0 ? 4.0 : record.fit_interval;
        break;
    case 'E': hours = 4.0; break;
    case 'C': hours = 2.0; break;
    }
    return hours * 3600.0 / 2.0;
}

double validity_half_width(const GlonassEphemeris&) { return 15.0 * 60.0; }

// Only a health of exactly zero counts as healthy; the individual bits of the word are not told
// apart.
bool healthy(const KeplerEphemeris& record) { return record.health == 0.0; }
bool healthy(const GlonassEphemeris& record) { return record.health == 0.0; }

BroadcastOrbits::BroadcastOrbits(const NavigationFile& file) : BroadcastOrbits(std::span(&file, 1)) {}

BroadcastOrbits::BroadcastOrbits(std::span<const NavigationFile> files) {
    // The file of each record, for the names of the dropped ones.
    std::map<SatelliteId, std::vector<std::string>> kepler_file, glonass_file;
    for (const NavigationFile& file : files) {
        files_ += (files_.empty() ? "" : ", ") + file.name;
        for (const KeplerEphemeris& record : file.kepler) {
            // The record is copied, so the object does not need the navigation files afterwards.
            // Each record and its file name must be appended together, or drop_suspects would name
            // the wrong file.
            kepler_[record.satellite].push_back(record);
            kepler_file[record.satellite].push_back(file.name);
        }
        for (const GlonassEphemeris& record : file.glonass) {
            glonass_[record.satellite].push_back(record);
            glonass_file[record.satellite].push_back(file.name);
        }
    }
    // Dropping skips unhealthy records, so the list built below still sees every one of them.
    drop_suspects(kepler_, kepler_file, suspect_);
    drop_suspects(glonass_, glonass_file, suspect_);

    std::set<SatelliteId> unhealthy;
    for (const auto& [satellite, records] : kepler_) {
        for (const KeplerEphemeris& record : records) {
            if (!healthy(record)) unhealthy.insert(record.satellite);
        }
    }
    for (const auto& [satellite, records] : glonass_) {
        for (const GlonassEphemeris& record : records) {
            if (!healthy(record)) unhealthy.insert(record.satellite);
        }
    }
    for (const SatelliteId& satellite : unhealthy) unhealthy_.push_back(satellite.name());
}

std::vector<SatelliteId> BroadcastOrbits::satellites() const {
    std::set<SatelliteId> all;
    for (const auto& [satellite, records] : kepler_) all.insert(satellite);
    for (const auto& [satellite, records] : glonass_) all.insert(satellite);
    // The set merges both maps and orders by system letter, then number: C21, E11, G05, R07.
    return {all.begin(), all.end()};
}

const KeplerEphemeris* BroadcastOrbits::kepler_record(const SatelliteId& satellite, const GpsTime& time) const {
    const auto found = kepler_.find(satellite);
    // Null stands both for an unknown satellite and for no valid record. The record found may be
    // unhealthy, as that is not checked here. It belongs to this object and must not outlive it.
    return found == kepler_.end() ? nullptr : select(found->second, time);
}

const GlonassEphemeris* BroadcastOrbits::glonass_record(const SatelliteId& satellite, const GpsTime& time) const {
    const auto found = glonass_.find(satellite);
    return found == glonass_.end() ? nullptr : select(found->second, time);
}

void BroadcastOrbits::outside(const SatelliteId& satellite, const GpsTime& time) const {
    throw InputError(files_ + ": no broadcast record of " + satellite.name() + " is valid at " + time_text(time) +
                     " (nothing is extrapolated beyond a record's fit interval)");
}

std::optional<SatelliteState> BroadcastOrbits::state(const SatelliteId& satellite, const GpsTime& time) const {
    // A satellite with Kepler records is settled in this branch, by a state, an empty result or
    // the exception from `outside`; its Glonass records would not be consulted.
    if (const auto found = kepler_.find(satellite); found != kepler_.end()) {
        const KeplerEphemeris* record = select(found->second, time);
        if (record == nullptr) outside(satellite, time);
        if (!healthy(*record)) return std::nullopt;
        return kepler_state(*record, time);
    }
    if (const auto found = glonass_.find(satellite); found != glonass_.end()) {
        const GlonassEphemeris* record = select(found->second, time);
        if (record == nullptr) outside(satellite, time);
        if (!healthy(*record)) return std::nullopt;
        return glonass_state(*record, time);
    }
    // Reached only when the satellite is in neither map, which the message keeps apart from a time
    // outside the validity of its records.
    throw InputError(files_ + ": no broadcast record of " + satellite.name());
}

}  // namespace tavo
