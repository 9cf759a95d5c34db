// The profiles of the last few distinct points a density model was asked
// about under one set of conditions.
//
// A ray asks about the same few points again and again: the four points
// around a position and the position itself at every stage of a step, the
// same points at two stages of a step, the last points of a step at the
// first stage of the next, and a vertical ray the same latitude and
// longitude for many steps. With a 32-bit ray state, two stages of a step
// often ask about the very same heights too. A point is recognised by the
// exact bits of its latitude and longitude, a height by its exact bits, so a
// remembered profile or density is the one that the same inputs would give
// again.
//
// Behind the last few points, a table of many more profiles, found by a hash
// of the point, keeps what the rays of a map point or a link asked about
// before: the rays of one map point come back to the same places far more
// often than a short list of recent points can tell, and scanning a longer
// list costs more than the builds it saves.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "ionosphere/nequick_profile.h"

namespace tavo {

// A remembered point: its profile and the densities of the last heights asked.
class RecentPoint {
public:
    explicit RecentPoint(const PeakedProfile& profile) : profile_(profile) {}

    const PeakedProfile& profile() const { return profile_; }

    // Electron density (electrons/m^3) of the profile at height_km (km).
    double density(double height_km) {
        const std::uint64_t height = std::bit_cast<std::uint64_t>(height_km);
        for (std::size_t k = 0; k < heights_in_use_; ++k)
            if (heights_[k] == height) return densities_[k];
        const double value = profile_density(profile_, height_km);
        heights_[next_height_] = height;
        densities_[next_height_] = value;
        next_height_ = (next_height_ + 1) % heights_.size();
        heights_in_use_ = std::min(heights_in_use_ + 1, heights_.size());
        return value;
    }

private:
    PeakedProfile profile_;
    // The two heights of each of the last two stages at the point itself.
    std::array<std::uint64_t, 4> heights_{};
    std::array<double, 4> densities_{};
    std::size_t heights_in_use_ = 0;
    std::size_t next_height_ = 0;
};

// Profiles of many points under one set of conditions, in sets of two
// entries chosen by a hash of the point's bits. A point found gives the
// profile built for those very bits; one not found is built and takes the
// place of the entry of its set used less recently.
class HashedProfiles {
public:
    // slots: the number of profiles kept (a power of two; fewer than 2 keep none).
    explicit HashedProfiles(std::size_t slots) : sets_(std::bit_floor(slots / ways)) {}

    // The profile of the point (exact bits of its latitude and longitude),
    // built by `build` when the table does not hold it.
    template <class Build>
    PeakedProfile profile(std::uint64_t latitude, std::uint64_t longitude, Build&& build) {
        if (sets_ == 0) return build();
        if (entries_.empty()) entries_.resize(sets_ * ways);
        Entry* const set = &entries_[index(latitude, longitude)];
        for (std::size_t way = 0; way < ways; ++way) {
            Entry& entry = set[way];
            if (entry.generation == generation_ && entry.latitude == latitude && entry.longitude == longitude) {
                set[0].newer_way = static_cast<std::uint8_t>(way);
                return *entry.profile;
            }
        }
        const std::size_t way = set[0].generation != generation_   ? 0
                                : set[1].generation != generation_ ? 1
                                                                   : 1 - set[0].newer_way;
        Entry& entry = set[way];
        entry.generation = 0;  // nothing is kept when building fails
        entry.profile.emplace(build());
        entry.latitude = latitude;
        entry.longitude = longitude;
        entry.generation = generation_;
        set[0].newer_way = static_cast<std::uint8_t>(way);
        return *entry.profile;
    }

    // Forgets every profile (the conditions changed): the entries of earlier
    // generations count as free, so that none is cleared one by one.
    void forget() {
        if (++generation_ == 0) {
            for (Entry& entry : entries_) entry.generation = 0;
            generation_ = 1;
        }
    }

private:
    static constexpr std::size_t ways = 2;
    struct Entry {
        std::uint64_t latitude = 0, longitude = 0;
        std::uint32_t generation = 0;  // 0: never filled
        std::uint8_t newer_way = 0;    // in a set's first entry: the way found or built last
        std::optional<PeakedProfile> profile;
    };

    // The first entry of the point's set: the high bits of a multiplicative
    // hash of all the bits. The coordinates of a ray are 32-bit values made
    // 64-bit, whose low 29 bits are 0: they are folded onto the others first.
    std::size_t index(std::uint64_t latitude, std::uint64_t longitude) const {
        std::uint64_t mixed = latitude ^ std::rotl(longitude, 32);
        mixed ^= mixed >> 29;
        mixed *= 0x9E3779B97F4A7C15ull;
        const int bits = std::countr_zero(sets_);
        return bits == 0 ? 0 : static_cast<std::size_t>(mixed >> (64 - bits)) * ways;
    }

    std::size_t sets_;
    std::vector<Entry> entries_;  // made at the first query
    std::uint32_t generation_ = 1;
};

// Profiles kept in the hashed table behind the recent points by default:
// about three times the distinct places that the rays of a 2-degree map
// point ask about.
inline constexpr std::size_t default_hashed_profiles = 4096;

class RecentProfiles {
public:
    // capacity: the number of points remembered (at least 1); hashed_slots:
    // the profiles of the table behind them (a power of two, 0 for none).
    explicit RecentProfiles(int capacity, std::size_t hashed_slots = default_hashed_profiles)
        : capacity_(capacity < 1 ? 1 : static_cast<std::size_t>(capacity)), hashed_(hashed_slots) {
        points_.reserve(capacity_);
        remembered_.reserve(capacity_);
    }

    // The point under the conditions (month, flux, universal time) of the
    // query, its profile built by `build` when the point is not among the
    // remembered ones. Other conditions than those of the last query forget
    // every point. Nothing is remembered when building fails.
    template <class Build>
    RecentPoint& point(double latitude_deg, double longitude_deg, int month, double flux,
                                 double universal_time_hours, Build&& build) {
        use_conditions(month, flux, universal_time_hours);
        return point(latitude_deg, longitude_deg, build);
    }

    // The conditions of the queries that follow (see point above).
    void use_conditions(int month, double flux, double universal_time_hours) {
        const Conditions conditions{month, std::bit_cast<std::uint64_t>(flux),
                                    std::bit_cast<std::uint64_t>(universal_time_hours)};
        if (conditions_ != conditions) {
            points_.clear();
            remembered_.clear();
            followers_.clear();
            oldest_ = 0;
            conditions_ = conditions;
            hashed_.forget();
        }
    }

    // The point under the conditions last given to use_conditions.
    template <class Build>
    RecentPoint& point(double latitude_deg, double longitude_deg, Build&& build) {
        // A ray asks about its points in the same order step after step:
        // the point asked about after the last one is most often the one
        // asked about after it the time before. Then every point is read.
        const Point point{std::bit_cast<std::uint64_t>(latitude_deg), std::bit_cast<std::uint64_t>(longitude_deg)};
        if (last_ < points_.size()) {
            if (points_[last_] == point) return remembered_[last_];
            const std::size_t follower = followers_[last_];
            if (follower < points_.size() && points_[follower] == point) return found(follower);
        }
        for (std::size_t k = 0; k < points_.size(); ++k)
            if (points_[k] == point) return found(k);
        RecentPoint built(hashed_.profile(point.latitude, point.longitude, build));
        std::size_t entry = oldest_;
        if (points_.size() < capacity_) {
            entry = points_.size();
            points_.push_back(point);
            remembered_.push_back(built);
            followers_.push_back(capacity_);
        } else {
            points_[entry] = point;
            remembered_[entry] = built;
            oldest_ = (oldest_ + 1) % capacity_;
        }
        return found(entry);
    }

private:
    using Conditions = std::tuple<int, std::uint64_t, std::uint64_t>;
    struct Point {
        std::uint64_t latitude, longitude;
        bool operator==(const Point&) const = default;
    };

    // The entry asked about now, noted as the follower of the last one.
    RecentPoint& found(std::size_t entry) {
        if (last_ < followers_.size()) followers_[last_] = entry;
        last_ = entry;
        return remembered_[entry];
    }

    std::size_t capacity_;
    std::optional<Conditions> conditions_;
    std::vector<Point> points_;
    std::vector<RecentPoint> remembered_;   // with the points, entry by entry
    std::vector<std::size_t> followers_;    // the entry asked about after each one, last time
    std::size_t oldest_ = 0;  // the entry replaced next once all are in use
    std::size_t last_ = 0;    // the entry found or built last
    HashedProfiles hashed_;
};

}  // namespace tavo
