// The seeds of the phase screens: a documented hash that every platform
// computes alike, and seeds the library gives a screen of its own.
#include "link/screen_seed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace tavo {
namespace {

TEST(ScreenIdentity, IsTheFnv1aHashOfTheValuesInTheirByteForm) {
    // Published FNV-1a test vectors: "" 0x811c9dc5, "foob" (the integer
    // 0x626f6f66 taken from its least significant byte) 0x3f5076ef.
    EXPECT_EQ(ScreenIdentity().value(), 0x811c9dc5u);
    EXPECT_EQ(ScreenIdentity().add(std::int32_t{0x626f6f66}).value(), 0x3f5076efu);
    // A real is its IEEE bits: 1.0f is 0x3f800000; -0 is +0.
    EXPECT_EQ(ScreenIdentity().add(1.0f).value(), ScreenIdentity().add(std::int32_t{0x3f800000}).value());
    EXPECT_EQ(ScreenIdentity().add(-0.0f).value(), ScreenIdentity().add(0.0f).value());
    // A text is its length, then its bytes: "ab" then "c" is not "a" then "bc".
    EXPECT_NE(ScreenIdentity().add("ab").add("c").value(), ScreenIdentity().add("a").add("bc").value());
}

TEST(ScreenIdentity, OfALinkStepAndItsSeedsAreFixedNumbers) {
    // Computed independently (Python struct packing of the same byte form):
    // what a run on any platform or library gives this link-step.
    const std::uint32_t identity = link_screen_identity("Sao_Luis", "gps", 8, 1.57542e9f, "2020-01-01T21:00:00Z");
    EXPECT_EQ(identity, 1824212126u);
    EXPECT_EQ(realisation_seed(identity, 0), 1156749807);
    EXPECT_EQ(realisation_seed(identity, 1), 701551813);
    EXPECT_EQ(realisation_seed(identity, 2), 619124166);
}

TEST(ScreenIdentity, SeedsAreNeverTheFixedScreenAndRarelyRepeat) {
    std::set<std::int32_t> seeds;
    for (std::uint32_t identity : {0u, 1u, 2u, 0xffffffffu, 0x80000000u, 1824212126u})
        for (int r = 0; r < 200; ++r) {
            const std::int32_t seed = realisation_seed(identity, r);
            EXPECT_GE(seed, 1) << identity << " " << r;
            EXPECT_LE(seed, 2147483645) << identity << " " << r;
            seeds.insert(seed);
        }
    EXPECT_EQ(seeds.size(), 1200u);
}

}  // namespace
}  // namespace tavo
