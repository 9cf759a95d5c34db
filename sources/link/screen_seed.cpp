/*
 * Hashes what identifies a screen into 32 bits and derives a seed per realisation from that. Both
 * the order of the add calls and the byte order are part of the result, so changing either changes
 * every seed. The unsigned arithmetic wraps modulo 2^32 by definition.
 */
#include "link/screen_seed.h"

#include <bit>

namespace tavo {

void ScreenIdentity::add_byte(std::uint8_t byte) {
    hash_ ^= byte;
    hash_ *= 16777619u;
}

ScreenIdentity& ScreenIdentity::add(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) add_byte(static_cast<std::uint8_t>(bits >> shift));
    return *this;
}

ScreenIdentity& ScreenIdentity::add(float value) {
    // -0 and +0 are the same carrier, time or place.
    const float canonical = value == 0.0f ? 0.0f : value;
    return add(std::bit_cast<std::int32_t>(canonical));
}

// With the length first, "ab" then "c" differs from "a" then "bc".
ScreenIdentity& ScreenIdentity::add(std::string_view text) {
    add(static_cast<std::int32_t>(text.size()));
    for (const char c : text) add_byte(static_cast<std::uint8_t>(c));
    return *this;
}

std::uint32_t link_screen_identity(std::string_view station, std::string_view transmitter, int number,
                                   float frequency_hz, std::string_view utc_instant) {
    ScreenIdentity identity;
    identity.add(station).add(transmitter).add(static_cast<std::int32_t>(number)).add(frequency_hz).add(utc_instant);
    return identity.value();
}

std::int32_t realisation_seed(std::uint32_t identity, int realisation) {
    ScreenIdentity continued;
    continued.add(static_cast<std::int32_t>(identity)).add(static_cast<std::int32_t>(realisation));
    std::uint32_t h = continued.value();
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    // The remainder is at most 2147483644, so adding 1 still fits a signed 32-bit integer.
    return static_cast<std::int32_t>(1u + h % 2147483645u);
}

}  // namespace tavo
