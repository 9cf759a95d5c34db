// The profiles kept by a density model: whatever the sizes of the recent list
// and of the hashed table, a point gets the profile built for its own bits
// under the conditions of its query, and a kept profile is not built again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "ionosphere/recent_profiles.h"

namespace tavo {
namespace {

struct Query {
    double latitude, longitude;
    double universal_time;
};

// A profile that names the inputs it was built from.
PeakedProfile profile_of(const Query& q) {
    DensityProfile parameters;
    parameters.hm_f2 = 300;
    parameters.b2_bot = 40;
    parameters.h0 = 50;
    parameters.nm_f2 = 1;
    parameters.hm_e = q.latitude;
    parameters.hm_f1 = q.longitude;
    parameters.a3 = q.universal_time;
    return PeakedProfile(parameters);
}

// Points as the rays of a few map points ask about them: many distinct
// places, each asked about again later, some differing in the last bit only,
// some after a change of conditions.
std::vector<Query> ray_like_queries() {
    // A ray's coordinates are 32-bit values made 64-bit, with their low bits
    // 0, and those of one ray's stages lie close together: a hash that
    // looked at the low bits only, or at a few, would crowd them in a few sets.
    std::vector<Query> queries;
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < 900; ++i) {
            const float latitude = -60.0f + 0.137f * static_cast<float>(i);
            const float longitude = 10.0f + 1e-4f * static_cast<float>(i % 30);
            queries.push_back({latitude, longitude, 12});
            if (i % 7 == 0) queries.push_back({std::nextafter(latitude, 90.0f), longitude, 12});
            if (i % 50 == 0) queries.push_back({latitude, longitude, 12.5});
        }
    return queries;
}

TEST(RecentProfiles, EveryPointGetsTheProfileOfItsOwnInputsAtAnySizes) {
    const std::vector<Query> queries = ray_like_queries();
    // (recent points, hashed slots): none hashed, tables far smaller than the
    // places asked about (every set in use, entries replaced), one of no
    // power of two, and the default.
    const std::tuple<int, std::size_t> sizes[] = {{1, 0}, {16, 0}, {1, 2}, {1, 8}, {16, 64}, {2, 1000},
                                                  {1, default_hashed_profiles}, {16, default_hashed_profiles}};
    for (const auto& [recent, slots] : sizes) {
        RecentProfiles profiles(recent, slots);
        for (std::size_t k = 0; k < queries.size(); ++k) {
            const Query& q = queries[k];
            RecentPoint& point = profiles.point(q.latitude, q.longitude, 4, 120, q.universal_time,
                                                [&] { return profile_of(q); });
            const DensityProfile& p = point.profile().profile;
            ASSERT_TRUE(p.hm_e == q.latitude && p.hm_f1 == q.longitude && p.a3 == q.universal_time)
                << "recent " << recent << ", slots " << slots << ": query " << k << " at " << q.latitude << " "
                << q.longitude << " got the profile of " << p.hm_e << " " << p.hm_f1 << " (time " << p.a3 << ")";
        }
    }
}

TEST(RecentProfiles, TheHashedTableBuildsEachPlaceOnceWhileItHoldsThemAll) {
    // The distinct (point, conditions) pairs fit the default table with room
    // to spare; a build per pair and no more, except after a change of
    // conditions, which forgets every profile.
    const std::vector<Query> queries = ray_like_queries();
    RecentProfiles profiles(16, default_hashed_profiles);
    std::map<std::tuple<double, double, double>, int> builds;
    int expected = 0;
    double last_time = queries.front().universal_time;
    std::map<std::tuple<double, double>, bool> seen_since_change;
    for (const Query& q : queries) {
        if (q.universal_time != last_time) {
            seen_since_change.clear();
            last_time = q.universal_time;
        }
        if (!seen_since_change[{q.latitude, q.longitude}]) {
            seen_since_change[{q.latitude, q.longitude}] = true;
            ++expected;
        }
        profiles.point(q.latitude, q.longitude, 4, 120, q.universal_time, [&] {
            ++builds[{q.latitude, q.longitude, q.universal_time}];
            return profile_of(q);
        });
    }
    int built = 0;
    for (const auto& [key, count] : builds) built += count;
    // Two entries per set of 2048: the 1 000 places of one time fit unless
    // three of them share a set, which the hash makes rare; allow a few.
    EXPECT_GE(built, expected);
    EXPECT_LE(built, expected + expected / 50) << "built " << built << " profiles for " << expected
                                               << " places asked under unchanged conditions";
}

TEST(RecentProfiles, AFailedBuildKeepsNothing) {
    for (const std::size_t slots : {std::size_t{0}, std::size_t{2}, default_hashed_profiles}) {
        RecentProfiles profiles(4, slots);
        const Query q{10, 20, 12};
        EXPECT_THROW(profiles.point(q.latitude, q.longitude, 4, 120, 12,
                                    []() -> PeakedProfile { throw std::runtime_error("no coefficients"); }),
                     std::runtime_error);
        int builds = 0;
        RecentPoint& point = profiles.point(q.latitude, q.longitude, 4, 120, 12, [&] {
            ++builds;
            return profile_of(q);
        });
        EXPECT_EQ(builds, 1) << "slots " << slots << ": a failed build was remembered";
        EXPECT_EQ(point.profile().profile.hm_e, q.latitude) << "slots " << slots;
    }
}

}  // namespace
}  // namespace tavo
