// Seeds of the phase screens: each link-step (or map point) gets its own
// realisation of the random screen from what identifies it, so that its
// results do not depend on the threads or processes that computed it.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavo {

// A 32-bit FNV-1a hash (offset basis 2166136261, prime 16777619) of the
// values that identify a screen, added in order in a byte form that is the
// same on every platform: an integer as its four bytes from the least
// significant, a real as the four bytes of its IEEE single-precision bits
// the same way (-0 as +0), a text as its length (an integer) then its bytes.
class ScreenIdentity {
public:
    ScreenIdentity& add(std::int32_t value);
    ScreenIdentity& add(float value);
    ScreenIdentity& add(std::string_view text);
    std::uint32_t value() const { return hash_; }

private:
    void add_byte(std::uint8_t byte);
    std::uint32_t hash_ = 2166136261u;
};

// The identity of a link-step of a links run: the station's name, the kind
// of transmitter as results.csv names it ("gps", "fixed_point", ...), the
// PRN or the number of the link, the carrier (Hz) and the ISO 8601 UTC
// instant of the step ("2020-01-01T21:00:00Z"), added in that order.
std::uint32_t link_screen_identity(std::string_view station, std::string_view transmitter, int number,
                                   float frequency_hz, std::string_view utc_instant);

// The seed of realisation `realisation` (0, 1, ...) of the screen of
// `identity`: the FNV-1a hash of the identity's value and the realisation
// number (as two integers), mixed by the finaliser of MurmurHash3 (so that neighbouring identities
// give unrelated seeds) and brought into 1 .. 2147483645 as 1 + (h mod
// 2147483645). Never 0, the library's fixed screen; every seed of that
// range has its own screen.
std::int32_t realisation_seed(std::uint32_t identity, int realisation);

}  // namespace tavo
