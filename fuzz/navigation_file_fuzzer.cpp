// A RINEX navigation file, plain or gzip-compressed (named .gz when it starts as
// gzip does), and the orbit of each of its first records near its reference time.
#include "fuzz/scratch_file.h"
#include "orbits/broadcast_orbits.h"
#include "orbits/rinex_navigation.h"
#include "platform/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavo;
    const bool gzip = size >= 2 && data[0] == 0x1f && data[1] == 0x8b;
    const std::string path = fuzzing::write_scratch_file(gzip ? "navigation.rnx.gz" : "navigation.rnx", data, size);
    try {
        const NavigationFile file = read_navigation_file(path);
        for (std::size_t k = 0; k < file.kepler.size() && k < 8; ++k) {
            try {
                kepler_state(file.kepler[k], file.kepler[k].toe.plus(600.0));
            } catch (const InputError&) {
            }
        }
        for (std::size_t k = 0; k < file.glonass.size() && k < 8; ++k) {
            try {
                glonass_state(file.glonass[k], file.glonass[k].reference_time.plus(300.0));
            } catch (const InputError&) {
            }
        }
    } catch (const InputError&) {
    }
    return 0;
}
