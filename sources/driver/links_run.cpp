#include "driver/links_run.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "driver/run_carriers.h"
#include "link/carrier_combinations.h"
#include "link/geometry.h"
#include "link/link_effects.h"
#include "link/mean_effects.h"
#include "link/scintillation_effects.h"
#include "link/screen_seed.h"
#include "ionosphere/electron_density_model.h"
#include "magnetic_field/magnetic_field.h"
#include "orbits/almanac_orbit.h"
#include "orbits/orbit_source.h"
#include "orbits/satellite_list.h"
#include "platform/interchange_text.h"
#include "platform/parallel.h"
#include "platform/progress.h"
#include "platform/process.h"
#include "scenario/almanac.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

struct OrbitSatellite;

// One link of a frequency pass, as the loop sets it up.
struct LinkTask {
    int list_index = 0;  // index into the satellite list or the per-link lists
    int prn = 0;         // constellation satellites only (of orbit files: the place in the sources' list)
    char system = 0;     // a satellite of orbit files: its RINEX system letter ('T' for a TLE)
    float glonass_channel = 0;  // a Glonass satellite's frequency channel
    float frequency_hz = 0;
    int carrier = 0;            // the place of the carrier in the link's list
    std::string carrier_name;
    int day_offset = 0;  // whole days from the first step's UT date to the day of ut_hours
    float ut_hours = 0;
    float local_time_hours = 0;
    int month = 0;  // of the step's UT date, for the ionosphere
    TransmitterPlacement placement;
    std::optional<Vector3> velocity_m_s;  // transmitter velocity, when known
    // A satellite of orbit files: where it stood at the step (the list of the
    // step is replaced while the link is traced and handed on).
    std::shared_ptr<const OrbitSatellite> orbit;
};

// A link set up in order: where its transmitter is and whether it is seen.
struct PlannedLink {
    LinkTask task;
    LinkGeometry geometry;
    SatelliteLocation location;
    std::optional<Vector3> velocity_m_s;
};

// Consecutive links of one time step, set up in order. A block of the run
// holds whole steps, except a step of more links than a block, which is cut
// into pieces.
struct StepPiece {
    int step = 0;
    bool opens_step = false;   // starts with the step's first link (or the step has none)
    bool closes_step = false;  // ends with its last link
    std::vector<PlannedLink> links;
};
using Block = std::vector<StepPiece>;

// Links set up, traced and handed to the sinks together, at most two blocks
// at a time (one handed on while the next is traced): memory stays the same
// however long the run, and the files grow block by block.
constexpr std::size_t block_links = 4096;

// The system of a satellite of orbit files as results.csv's transmitter column names it.
std::string_view system_name(char system) {
    switch (system) {
    case 'G': return "gps";
    case 'E': return "galileo";
    case 'C': return "beidou";
    case 'R': return "glonass";
    case 'J': return "qzss";
    case 'T': return "tle";
    default: return "satellite";
    }
}

// The sources of the scenario's orbit files, as one.
std::unique_ptr<OrbitSource> scenario_orbits(const Scenario& s) {
    std::vector<std::unique_ptr<OrbitSource>> sources;
    for (const OrbitFile& orbit : s.orbit_files) {
        switch (orbit.kind) {
        case OrbitFileKind::navigation: sources.push_back(navigation_orbits(orbit.file, orbit.selection)); break;
        case OrbitFileKind::precise: sources.push_back(precise_orbits(orbit.file, orbit.selection)); break;
        case OrbitFileKind::two_line_elements:
            sources.push_back(two_line_element_orbits(orbit.file, orbit.selection));
            break;
        }
    }
    return combined_orbits(std::move(sources));
}

// A satellite of orbit files at a step, as the links take it (32-bit place,
// as every transmitter of a link has).
struct OrbitSatellite {
    SatelliteFix fix;
    int key = 0;  // place in the sources' list, from 1
    GeographicPosition geographic;
    Vector3 velocity_m_s{};
};

Vector3 difference_rate(const Vector3& now, const Vector3& before, float seconds) {
    const Vector3 change = difference(now, before);
    return {change[0] / seconds, change[1] / seconds, change[2] / seconds};
}

class LinksRun {
public:
    LinksRun(const Scenario& scenario, LinkLists& links, const LinksRunContext& context,
             std::span<LinksRecordSink* const> sinks, CpuInstants& cpu_instants)
        : scenario_(scenario),
          links_(links),
          context_(context),
          cpu_instants_(cpu_instants),
          group_(context.group ? *context.group : ProcessGroup()),
          sinks_(group_.leader() ? sinks : std::span<LinksRecordSink* const>()),
          field_coefficients_(IgrfCoefficientFile::read_program_folder(context.program_folder)),
          start_week_(first_step_week(scenario)) {}

    LinksRunEnd run() {
        const float inputs_read = process_cpu_seconds();
        for (int station = 1; station <= scenario_.station_count && !end_.interrupting_signal; ++station)
            run_station(station);
        if (!group_.leader()) return end_;
        RunEnded ended{constellation_run() ? &constellation_ : nullptr, &satellites_, {}};
        ended.orbit_satellites.assign(orbit_labels_.begin(), orbit_labels_.end());
        for (LinksRecordSink* sink : sinks_) sink->run_ended(ended);
        record_run_stages(cpu_instants_, inputs_read, scintillation_cpu_seconds_, process_cpu_seconds());
        return end_;
    }

private:
    bool constellation_run() const { return is_constellation(scenario_.transmitter_kind); }
    bool orbit_files_run() const { return scenario_.transmitter_kind == TransmitterKind::orbit_files; }
    bool trajectory_run() const { return scenario_.transmitter_kind == TransmitterKind::trajectory; }

    // The time steps of a station, block by block: each block is set up in
    // order (cheap), its visible links are traced on all threads, then it is
    // handed to the sinks in order, and they flush. A stop asked for by a
    // signal ends the run at a block boundary.
    void run_station(int station) {
        const Scenario& s = scenario_;
        station_ = station_frame(s.station_latitude, s.station_longitude, s.station_altitude_km);
        StationOpened opened{station, s.station_name, s.station_latitude, s.station_longitude, s.station_altitude_km, {}};
        if (constellation_run()) {
            if (s.transmitter_kind == TransmitterKind::galileo) {
                constellation_ = build_galileo_constellation();
            } else {
                read_almanac(s.almanac_file, constellation_);
                if (constellation_.satellite_count == 0)
                    throw InputError(std::string(trimmed(s.almanac_file)) +
                                     ": the almanac holds no satellite record (\"**\" header and its lines): no link "
                                     "to compute");
                opened.almanac = almanac_reading();
            }
        }
        if (orbit_files_run() && !orbits_) {
            orbits_ = scenario_orbits(s);
            const std::vector<SatelliteId> listed = orbits_->satellites();
            std::string systems;
            for (std::size_t k = 0; k < listed.size(); ++k) {
                orbit_keys_[{listed[k].system, listed[k].number}] = static_cast<int>(k) + 1;
                if (systems.find(listed[k].system) == std::string::npos) systems += listed[k].system;
            }
            refuse_carriers_of_one_name(s, systems);
        }
        for (LinksRecordSink* sink : sinks_) sink->station_opened(opened);
        if (opened.almanac && opened.almanac->age_warning && context_.warnings && group_.leader())
            context_.warnings->write_line("tavo: warning: " + *opened.almanac->age_warning);
        end_.step_count = std::max(1, s.time_step_count);
        next_step_ = {};
        ProgressLine progress("time steps", end_.step_count, group_.job_leader());
        // Each block is traced on the workers while this thread writes the
        // one before it; a block is written only once the one before it is.
        Block block = plan_block();
        std::vector<LinkEffects> effects = gathered(trace_share(visible_links(block), nullptr));
        while (true) {
            std::optional<TracedBlock> next;
            if (next_step_.step <= end_.step_count) next.emplace(plan_block(), *this);
            if (group_.leader()) {
                feed_block(station, block, std::move(effects));
                for (LinksRecordSink* sink : sinks_) sink->block_ended();
                progress.update(end_.steps_done);
            }
            end_.interrupting_signal = agreed_interruption();
            if (end_.interrupting_signal || !next) return;
            effects = gathered(next->share_effects());
            block = next->take_block();
        }
    }

    // A block whose visible links are traced on the workers from the moment
    // it is planned. Leaving it unfinished (a stop, a failed write) tells the
    // workers to leave the rest of its links and waits for them.
    class TracedBlock {
    public:
        TracedBlock(Block block, LinksRun& run) : block_(std::move(block)) {
            const std::vector<const PlannedLink*> visible = run.visible_links(block_);
            tracing_ = std::async(std::launch::async, [this, &run, visible] {
                return run.trace_share(visible, &abandoned_);
            });
        }
        TracedBlock(const TracedBlock&) = delete;
        TracedBlock& operator=(const TracedBlock&) = delete;
        ~TracedBlock() {
            if (!tracing_.valid()) return;
            abandoned_ = true;
            tracing_.wait();
        }

        // The effects of this process's share, once traced; rethrows what a
        // link raised.
        std::vector<LinkEffects> share_effects() { return tracing_.get(); }
        Block take_block() { return std::move(block_); }

    private:
        Block block_;
        std::atomic<bool> abandoned_{false};
        std::future<std::vector<LinkEffects>> tracing_;
    };

    // The next links in order, whole steps until the block is full; every
    // step counts at least one, so that steps without links fill it too.
    Block plan_block() {
        Block block;
        std::size_t planned = 0;
        while (planned < block_links && next_step_.step <= end_.step_count) {
            StepPiece piece{next_step_.step, next_step_.next_link == 0, false, {}};
            if (piece.opens_step) begin_step();
            // The carriers of a link stay in one piece, for their combinations.
            while (next_step_.next_link < next_step_.link_count && planned < block_links) {
                for (PlannedLink& link : plan_link(next_step_.next_link++)) {
                    piece.links.push_back(std::move(link));
                    ++planned;
                }
            }
            if (next_step_.next_link == next_step_.link_count) {
                piece.closes_step = true;
                planned += piece.links.empty() ? 1 : 0;
                next_step_ = {next_step_.step + 1, 0, 0, {}, {}, {}};
            }
            block.push_back(std::move(piece));
        }
        return block;
    }

    // The start in UTC: GPS time less the leap seconds, in the whole seconds
    // of the clock of #time, so that its day is the one first_step_date took.
    static float utc_start_week_seconds(const Scenario& s) {
        if (s.gps_minus_utc_seconds == 0) return s.start_week_seconds;
        return std::round(s.start_week_seconds) - static_cast<float>(s.gps_minus_utc_seconds);
    }

    // The GPS week of the first step: the week of its date, whose Sunday is
    // as many days before it as start_week_seconds counts.
    static std::optional<int> first_step_week(const Scenario& s) {
        if (!is_calendar_date(s.first_step_date)) return std::nullopt;
        // first_step_date is in UTC, as the week's time behind GPS time is.
        const long long days_into_week = static_cast<long long>(std::floor(utc_start_week_seconds(s) / 86400.0f));
        return gps_week_of(date_after(s.first_step_date, -days_into_week));
    }

    // The almanac read: its week, and when the scenario has a date, its
    // reference (its first record's week and time of applicability) and a
    // warning when a step lies more than four weeks from it.
    AlmanacReading almanac_reading() const {
        const Scenario& s = scenario_;
        AlmanacReading reading{constellation_.almanac_weeks[0], std::nullopt, std::nullopt};
        if (!start_week_) return reading;
        const AlmanacRecord& first = constellation_.slots[0];
        const int reference_week = resolved_almanac_week(constellation_.almanac_weeks[0], *start_week_);
        const GpsDate reference = gps_date(reference_week, first.time_of_applicability);
        const std::string reference_text = date_text(reference.date) + " " + clock_text(reference.seconds_of_day) +
                                           " GPS time (week " + std::to_string(reference_week) + ")";
        reading.reference = reference_text;
        const auto days_from_reference = [&](int step) {
            const StepTime time = step_time(step, s.time_step_hours, s.start_week_seconds);
            const double weeks = static_cast<double>(*start_week_ + time.weeks_after_start - reference_week);
            return (weeks * 604800.0 + time.t - first.time_of_applicability) / 86400.0;
        };
        const double first_days = days_from_reference(1);
        const double last_days = days_from_reference(std::max(1, s.time_step_count));
        const double age_days = std::max(std::fabs(first_days), std::fabs(last_days));
        constexpr double four_weeks_days = 28;
        if (age_days <= four_weeks_days) return reading;
        char age[32];
        std::snprintf(age, sizeof age, "%.1f", age_days);
        reading.age_warning = constellation_.source + ": the almanac's reference time is " + reference_text +
                              ", and steps of the run lie up to " + age +
                              " days from it: an almanac degrades by kilometres over weeks";
        return reading;
    }

    static std::string date_text(const CalendarDate& date) {
        return std::to_string(date.day_of_month) + " " + std::to_string(date.month) + " " + std::to_string(date.year);
    }
    static std::string clock_text(double seconds) {
        const long long whole = static_cast<long long>(std::floor(seconds));
        char text[64];
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
        return text;
    }

    // The satellites and the number of links of the step about to be set up.
    void begin_step() {
        const Scenario& s = scenario_;
        next_step_.time = step_time(next_step_.step, s.time_step_hours, s.start_week_seconds);
        next_step_.universal_time = step_time(next_step_.step, s.time_step_hours, utc_start_week_seconds(s));
        if (is_calendar_date(s.first_step_date)) {
            next_step_.instant = step_instant(next_step_.universal_time);
            // Steps in GPS time are as far apart in UTC unless a leap second
            // came between the start and the step: its UTC is then as many
            // seconds earlier.
            const int leap_seconds_since_start =
                s.gps_minus_utc_seconds == 0 ? 0 : gps_minus_utc(next_step_.instant) - s.gps_minus_utc_seconds;
            if (leap_seconds_since_start != 0)
                next_step_.universal_time =
                    step_time(next_step_.step, s.time_step_hours,
                              utc_start_week_seconds(s) - static_cast<float>(leap_seconds_since_start));
        }
        const std::optional<int> week =
            start_week_ ? std::optional<int>(*start_week_ + next_step_.time.weeks_after_start) : std::nullopt;
        if (constellation_run()) satellites_.update(satellite_positions(next_step_.time.t, constellation_, week));
        if (orbit_files_run()) place_orbit_satellites();
        // A scenario may count more links than it has entries for (the maps
        // dialogue leaves the lists empty): only listed links are run.
        next_step_.link_count = constellation_run()  ? satellites_.count()
                                : orbit_files_run() ? static_cast<int>(orbit_satellites_.size())
                                                    : std::min(s.link_count, static_cast<int>(links_.size()));
    }

    // The GPS instant of a step from its universal time as the start's leap
    // seconds give it (whole seconds): in a run in GPS time, that time read
    // back with the same leap seconds (the steps follow GPS time across a
    // leap second); in a run in UT, the UTC instant with the leap seconds in
    // force on its day.
    GpsTime step_instant(const StepTime& universal_time) const {
        const Scenario& s = scenario_;
        const CalendarDate day = date_after(s.first_step_date, universal_time.days_after_start);
        const double seconds = std::round(static_cast<double>(universal_time.ut_hours) * 3600.0);
        const CalendarTime midnight{day.year, day.month, day.day_of_month, 0, 0, 0.0};
        if (s.gps_minus_utc_seconds != 0)
            return gps_time_from_calendar(midnight, TimeScale::gps).plus(seconds + s.gps_minus_utc_seconds);
        return gps_time_from_calendar(midnight, TimeScale::utc).plus(seconds);
    }

    // Where the satellites of the orbit files stand at the step. A satellite
    // without a valid record then is left out (the sources name those they
    // skip, once); a step at which none has one is refused by the sources.
    void place_orbit_satellites() {
        if (!is_calendar_date(scenario_.first_step_date))
            throw InputError("the satellites of orbit files need the date of the run (#time)");
        orbit_satellites_.clear();
        for (SatelliteFix& fix : orbits_->fixes_at(next_step_.instant)) {
            OrbitSatellite satellite;
            const auto key = orbit_keys_.find({fix.satellite.system, fix.satellite.number});
            satellite.key = key != orbit_keys_.end() ? key->second : static_cast<int>(orbit_keys_.size()) + 1;
            const Vector3 position_km{static_cast<float>(fix.position_m[0] / 1000.0),
                                      static_cast<float>(fix.position_m[1] / 1000.0),
                                      static_cast<float>(fix.position_m[2] / 1000.0)};
            satellite.geographic = geographic_position(position_km);
            satellite.velocity_m_s = {static_cast<float>(fix.velocity_m_s[0]), static_cast<float>(fix.velocity_m_s[1]),
                                      static_cast<float>(fix.velocity_m_s[2])};
            orbit_labels_.emplace(satellite.key, fix.label);
            satellite.fix = std::move(fix);
            orbit_satellites_.push_back(std::make_shared<const OrbitSatellite>(std::move(satellite)));
        }
        if (links_.size() < orbit_satellites_.size()) {
            const std::size_t n = orbit_satellites_.size();
            for (std::vector<float>* list : {&links_.latitude, &links_.longitude, &links_.altitude, &links_.elevation,
                                             &links_.azimuth, &links_.time_hours, &links_.local_time})
                list->resize(n, 0.0f);
        }
        if (context_.warnings && group_.leader())
            for (const std::string& skipped : orbits_->skipped())
                if (warned_.insert(skipped).second) context_.warnings->write_line("tavo: warning: left out of the run: " + skipped);
    }

    LinkTask orbit_task(int index, const StepTime& time) {
        const std::shared_ptr<const OrbitSatellite>& shared = orbit_satellites_[static_cast<std::size_t>(index)];
        const OrbitSatellite& satellite = *shared;
        LinkTask task;
        task.orbit = shared;
        task.list_index = index;
        task.prn = satellite.key;
        task.system = satellite.fix.satellite.system;
        task.glonass_channel = static_cast<float>(satellite.fix.glonass_channel);
        place_satellite(task, time, satellite.geographic, satellite.velocity_m_s);
        return task;
    }

    // A satellite's link at the step's time: where it stands, written into entry
    // `task.list_index` of the link lists, and how it moves.
    void place_satellite(LinkTask& task, const StepTime& time, const GeographicPosition& geographic,
                         const Vector3& velocity_m_s) {
        task.day_offset = time.days_after_start;
        task.ut_hours = time.ut_hours;
        task.local_time_hours = local_time_hours(time.ut_hours, scenario_.station_longitude);
        const std::size_t i = static_cast<std::size_t>(task.list_index);
        links_.latitude[i] = geographic.latitude_deg;
        links_.longitude[i] = geographic.longitude_deg;
        links_.altitude[i] = geographic.altitude_km;
        links_.local_time[i] = task.local_time_hours;
        task.placement = {Placement::position, links_.latitude[i], links_.longitude[i], links_.altitude[i], 0, 0};
        task.velocity_m_s = velocity_m_s;
    }

    // The link `index` of the step at each of its carriers, in their order.
    std::vector<PlannedLink> plan_link(int index) {
        const Scenario& s = scenario_;
        // The ionosphere and the written times take UTC; the orbits took the step's own time.
        const StepTime& time = next_step_.universal_time;
        LinkTask task = constellation_run() ? satellite_task(index, time)
                        : orbit_files_run() ? orbit_task(index, time)
                                            : link_task(index, time);
        task.month = date_after(s.first_step_date, time.days_after_start).month;
        const std::vector<Carrier> carriers = link_carriers(s, task.system);
        std::vector<PlannedLink> planned(carriers.size());
        for (std::size_t k = 0; k < carriers.size(); ++k) {
            PlannedLink& link = planned[k];
            link.task = task;
            link.task.carrier = static_cast<int>(k);
            link.task.carrier_name = carriers[k].name;
            link.task.frequency_hz = link_carrier_hz(carriers[k], s.transmitter_kind, task.system, task.glonass_channel);
            place_link(link);
        }
        if (planned.front().geometry.visible && constellation_run()) satellites_.mark_visible(index);
        return planned;
    }

    LinkTask satellite_task(int index, const StepTime& time) {
        const TrackedSatellite& satellite = satellites_.satellites()[static_cast<std::size_t>(index)];
        LinkTask task;
        task.list_index = index;
        task.prn = satellite.prn;
        task.glonass_channel = constellation_.glonass_channels[static_cast<std::size_t>(satellite.slot)];
        place_satellite(task, time, satellite.geographic, satellite.velocity_m_s);
        return task;
    }

    // A trajectory point carries its own time; a fixed point is seen at
    // every step's time.
    LinkTask link_task(int index, const StepTime& time) {
        const std::size_t i = static_cast<std::size_t>(index);
        LinkTask task;
        task.list_index = index;
        task.ut_hours = trajectory_run()
                            ? link_universal_time_hours(scenario_.start_clock_hours, links_.time_hours[i])
                            : time.ut_hours;
        // A trajectory's times count from 0 h of the start day and may pass 24 h.
        if (!trajectory_run()) task.day_offset = time.days_after_start;
        task.local_time_hours = local_time_hours(task.ut_hours, scenario_.station_longitude);
        links_.local_time[i] = task.local_time_hours;
        task.placement = listed_placement(i);
        return task;
    }

    // Where the link list places its transmitter `i` (0-based).
    TransmitterPlacement listed_placement(std::size_t i) const {
        return {scenario_.placement, links_.latitude[i], links_.longitude[i], links_.altitude[i],
                links_.elevation[i], links_.azimuth[i]};
    }

    // Geometry, location and velocity of a link; a transmitter given by its
    // direction gets its position written back into the link's lists.
    void place_link(PlannedLink& link) {
        const LinkTask& task = link.task;
        const std::size_t i = static_cast<std::size_t>(task.list_index);
        link.geometry = link_geometry(station_, task.placement, wave_number(task.frequency_hz),
                                      scenario_.receiver.mask_angle);
        if (task.placement.form == Placement::direction) {
            links_.latitude[i] = link.geometry.transmitter_latitude_deg;
            links_.longitude[i] = link.geometry.transmitter_longitude_deg;
        }
        link.location = {task.local_time_hours, task.ut_hours, links_.latitude[i], links_.longitude[i],
                         links_.altitude[i]};
        link.velocity_m_s = transmitter_velocity(task);
    }

    // Constellation satellites move with the velocity of their orbit at the
    // step; a trajectory's transmitter with the central difference of its
    // neighbouring points (one-sided at the ends; none for a single point or
    // neighbours at the same time).
    std::optional<Vector3> transmitter_velocity(const LinkTask& task) const {
        if (constellation_run() || orbit_files_run()) return task.velocity_m_s;
        if (!trajectory_run()) return std::nullopt;
        const auto i = static_cast<std::size_t>(task.list_index);
        const std::size_t last = std::min(static_cast<std::size_t>(scenario_.link_count), links_.size()) - 1;
        const std::size_t before = i > 0 ? i - 1 : i, after = i < last ? i + 1 : i;
        const float seconds = (links_.time_hours[after] - links_.time_hours[before]) * 3600.0f;
        if (!(seconds != 0.0f)) return std::nullopt;
        const auto position_m = [&](std::size_t j) {
            return link_geometry(station_, listed_placement(j), 1.0f, scenario_.receiver.mask_angle).transmitter_position_m;
        };
        return difference_rate(position_m(after), position_m(before), seconds);
    }

    // The signal that stops the run, as its leader received it: every
    // process of the group stops at the same block.
    std::optional<int> agreed_interruption() const {
        std::optional<int> signal;
        if (context_.interruption) signal = context_.interruption->requested();
        if (group_.size() == 1) return signal;
        const std::string agreed = group_.broadcast(signal ? std::to_string(*signal) : "");
        return agreed.empty() ? std::nullopt : std::optional<int>(std::stoi(agreed));
    }

    static std::vector<const PlannedLink*> visible_links(const Block& block) {
        std::vector<const PlannedLink*> visible;
        for (const StepPiece& piece : block)
            for (const PlannedLink& link : piece.links)
                if (link.geometry.visible) visible.push_back(&link);
        return visible;
    }

    // The effects of this process's share of the visible links, in order, on
    // all threads; the worker of each thread is kept from block to block.
    // Once `abandoned` is set the links not yet begun are left untraced.
    std::vector<LinkEffects> trace_share(const std::vector<const PlannedLink*>& visible,
                                         const std::atomic<bool>* abandoned) {
        const IndexRange share = group_.share(static_cast<int>(visible.size()));
        std::vector<LinkEffects> effects(static_cast<std::size_t>(share.size()));
        const int year = scenario_.year;
        parallel_for<LinkWorker>(
            workers_, share.size(), context_.threads,
            [&] {
                return LinkWorker(context_.program_folder, field_coefficients_, year, context_.recent_profiles,
                                  context_.geophysical_data->dip_latitudes);
            },
            [&](int index, LinkWorker& worker) {
                if (abandoned && *abandoned) return;
                effects[static_cast<std::size_t>(index)] =
                    effects_of(*visible[static_cast<std::size_t>(share.begin + index)], worker);
            });
        return effects;
    }

    // The effects of every process's share, in order, on the leader. The
    // run log counts the scintillation step of this process's own links.
    std::vector<LinkEffects> gathered(std::vector<LinkEffects> share_effects) {
        for (const LinkEffects& effects : share_effects) scintillation_cpu_seconds_ += effects.scintillation_cpu_seconds;
        if (group_.size() == 1) return share_effects;
        return gather_in_rank_order(group_, share_effects);
    }

    LinkEffects effects_of(const PlannedLink& link, LinkWorker& worker) const {
        const Scenario& s = scenario_;
        const LinkTask& task = link.task;
        LinkSetup setup;
        setup.year = s.year;
        setup.month = task.month;
        setup.flux = s.flux;
        setup.ut_hours = task.ut_hours;
        setup.local_time_hours = task.local_time_hours;
        setup.frequency_hz = task.frequency_hz;
        setup.transmitter_altitude_km = link.location.altitude_km;
        setup.velocity_m_s = link.velocity_m_s;
        setup.shell_height_km = s.shell_height_km;
        setup.budget = {s.transmitted_power_db, s.atmospheric_losses_db, s.transmitter_gain_pattern,
                        s.transmitter_kind == TransmitterKind::galileo || task.system == 'E'};
        if (s.scintillations) {
            setup.receiver = &s.receiver;
            setup.corrected_geomagnetic = &context_.geophysical_data->corrected_geomagnetic;
            setup.project_folder = fixed_text(context_.project_folder, folder_text_width);
            setup.screen_identity = screen_identity(task);
            setup.screen_realisations = s.screen_realisations;
            setup.series_layer = series_step(task);
        }
        return link_effects(link.geometry, setup, worker);
    }

    // A step at one of the times of #scintillation_series (within a second).
    bool series_step(const LinkTask& task) const {
        if (!scenario_.scintillation_series) return false;
        const std::vector<float>& times = scenario_.scintillation_series->ut_hours;
        return std::any_of(times.begin(), times.end(),
                           [&](float hours) { return std::fabs(hours - task.ut_hours) * 3600.0f < 1.0f; });
    }

    // The series of a link whose layer was kept, made on the process that
    // feeds the sinks, from the link's own screens.
    std::shared_ptr<const ScintillationSeries> series_of(const LinkTask& task, const LinkEffects& effects) const {
        if (!effects.series_layer) return nullptr;
        const Scenario::SeriesPlan& plan = *scenario_.scintillation_series;
        return std::make_shared<const ScintillationSeries>(
            scintillation_series(*effects.series_layer, {plan.duration_s, plan.sample_rate_hz}, screen_identity(task),
                                 fixed_text(context_.project_folder, folder_text_width)));
    }

    // The ISO 8601 UTC instant of a link's step, as results.csv names it.
    std::string utc_instant(const LinkTask& task) const {
        const CalendarDate& first = scenario_.first_step_date;
        return utc_instant_text(first.year, first.month, first.day_of_month,
                                static_cast<double>(task.day_offset) * 86400.0 +
                                    static_cast<double>(task.ut_hours) * 3600.0);
    }

    // What tells a link-step from every other of the run, and of other runs
    // of the same station: the station, the transmitter, the carrier and the
    // instant. Its screens follow from it alone, whatever thread or process
    // traces the link.
    std::uint32_t screen_identity(const LinkTask& task) const {
        if (orbit_files_run()) {
            const SatelliteFix& fix = orbit_satellites_of_link(task).fix;
            return link_screen_identity(trimmed(scenario_.station_name), system_name(task.system), fix.satellite.number,
                                        task.frequency_hz, utc_instant(task));
        }
        return link_screen_identity(trimmed(scenario_.station_name), transmitter_kind_name(scenario_.transmitter_kind),
                                    constellation_run() ? task.prn : task.list_index + 1, task.frequency_hz,
                                    utc_instant(task));
    }

    // A block's records to every sink, in order; a link whose ray overflowed
    // its path fails the run once the sinks have had it.
    void feed_block(int station, const Block& block, std::vector<LinkEffects> effects) {
        auto next_effects = effects.begin();
        for (const StepPiece& piece : block) {
            if (piece.opens_step) {
                const StepOpened opened{piece.step, scenario_.frequency_hz, constellation_run()};
                for (LinksRecordSink* sink : sinks_) sink->step_opened(opened);
                in_view_ = 0;
            }
            // The carriers of one link come together: their combinations go with each.
            for (std::size_t first = 0; first < piece.links.size();) {
                std::size_t end = first + 1;
                while (end < piece.links.size() && piece.links[end].task.carrier > 0) ++end;
                std::vector<LinkDone> carriers;
                for (std::size_t k = first; k < end; ++k) {
                    const PlannedLink& link = piece.links[k];
                    carriers.push_back(link_done(station, piece.step, link));
                    if (link.geometry.visible) {
                        carriers.back().effects = std::move(*next_effects++);
                        carriers.back().series = series_of(link.task, *carriers.back().effects);
                    }
                }
                add_carrier_pairs(carriers);
                for (LinkDone& done : carriers) {
                    for (LinksRecordSink* sink : sinks_) sink->link_done(done);
                    if (!done.visible) continue;
                    if (done.effects->ray_overflow) throw RayPathOverflow();
                    // The satellites in view count each transmitter once.
                    if (done.carrier == 0) ++in_view_;
                    // A link out of view writes no record: the count is that of the records.
                    ++end_.links_done;
                }
                first = end;
            }
            if (!piece.closes_step) continue;
            ++end_.steps_done;
            const StepClosed closed{piece.step, in_view_};
            for (LinksRecordSink* sink : sinks_) sink->step_closed(closed);
        }
    }

    // The combinations of each pair of a traced link's carriers, to each of
    // its carriers' links (none in a run of one carrier).
    void add_carrier_pairs(std::vector<LinkDone>& carriers) const {
        if (!several_carriers(scenario_) || carriers.size() < 2) return;
        for (const LinkDone& done : carriers)
            if (!done.traced()) return;
        std::vector<CarrierPairResult> pairs;
        for (std::size_t i = 0; i < carriers.size(); ++i)
            for (std::size_t j = i + 1; j < carriers.size(); ++j) {
                const LinkDone& first = carriers[i];
                const LinkDone& second = carriers[j];
                const auto delay = [](const LinkDone& done) {
                    return CarrierDelay{done.frequency_hz,
                                        total_group_delay_m(done.effects->mean_effects, done.effects->higher_order)};
                };
                pairs.push_back(
                    {first.carrier_name + "_" + second.carrier_name, carrier_combination(delay(first), delay(second))});
            }
        for (LinkDone& done : carriers) done.carrier_pairs = pairs;
    }

    // What the sinks take of a planned link, before its effects.
    LinkDone link_done(int station, int step, const PlannedLink& link) const {
        const LinkTask& task = link.task;
        LinkDone done;
        done.station = station;
        done.step = step;
        done.prn = task.prn;
        done.link_number = task.list_index + 1;
        done.frequency_hz = task.frequency_hz;
        done.carrier = task.carrier;
        if (several_carriers(scenario_)) done.carrier_name = task.carrier_name;
        done.utc_instant = utc_instant(task);
        done.location = link.location;
        done.sighting = {task.prn,
                         task.ut_hours,
                         task.local_time_hours,
                         link.geometry.azimuth_deg,
                         link.geometry.elevation_deg,
                         link.location.latitude_deg,
                         link.location.longitude_deg,
                         station_.latitude_deg,
                         station_.longitude_deg,
                         station_.altitude_km};
        done.visible = link.geometry.visible;
        if (orbit_files_run()) {
            const OrbitSatellite& satellite = orbit_satellites_of_link(task);
            done.satellite = satellite.fix.label;
            done.system = system_name(task.system);
            // The fixed-column records show the satellite's number within its system.
            done.sighting.prn = satellite.fix.satellite.number;
        }
        return done;
    }

    // The satellite of a link of orbit files, as the link keeps it.
    static const OrbitSatellite& orbit_satellites_of_link(const LinkTask& task) { return *task.orbit; }

    // The step being set up: its number, the next of its links, how many it has.
    struct NextStep {
        int step = 1;
        int next_link = 0;
        int link_count = 0;
        StepTime time;            // in the scenario's time (GPS time or UT), for the orbits
        StepTime universal_time;  // the same instant in UTC
        GpsTime instant;          // the same instant, when the run has a date
    };

    const Scenario& scenario_;
    LinkLists& links_;
    const LinksRunContext& context_;
    CpuInstants& cpu_instants_;
    const ProcessGroup group_;
    const std::span<LinksRecordSink* const> sinks_;  // none on the processes that do not write
    const IgrfCoefficientFile field_coefficients_;

    StationFrame station_;
    Constellation constellation_;
    SatelliteList satellites_;
    WorkerSlots<LinkWorker> workers_;
    NextStep next_step_;
    int in_view_ = 0;  // visible links of the step being handed on
    float scintillation_cpu_seconds_ = 0;  // of this process's links traced so far
    LinksRunEnd end_;
    std::optional<int> start_week_;  // GPS week of the first step, when the scenario has a date
    // A run of orbit files: the sources, each satellite's place in their
    // list, the satellites of the step being set up, the names of those that
    // had a position, and the skipped satellites already said.
    std::unique_ptr<OrbitSource> orbits_;
    std::map<std::pair<char, int>, int> orbit_keys_;
    std::vector<std::shared_ptr<const OrbitSatellite>> orbit_satellites_;
    std::map<int, std::string> orbit_labels_;
    std::set<std::string> warned_;
};

}  // namespace

LinksRunEnd run_links(const Scenario& scenario, LinkLists& links, const LinksRunContext& context,
                      std::span<LinksRecordSink* const> sinks, CpuInstants& cpu_instants) {
    return LinksRun(scenario, links, context, sinks, cpu_instants).run();
}

}  // namespace tavo
