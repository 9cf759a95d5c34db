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

class RecentProfiles {
public:
    // capacity: the number of points remembered (at least 1).
    explicit RecentProfiles(int capacity) : capacity_(capacity < 1 ? 1 : static_cast<std::size_t>(capacity)) {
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
        const Conditions conditions{month, std::bit_cast<std::uint64_t>(flux),
                                    std::bit_cast<std::uint64_t>(universal_time_hours)};
        if (conditions_ != conditions) {
            points_.clear();
            remembered_.clear();
            followers_.clear();
            oldest_ = 0;
            conditions_ = conditions;
        }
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
        RecentPoint built(build());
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
};

}  // namespace tavo
