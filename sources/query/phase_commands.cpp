// Subcommands over the scintillation engine, calling the phase library as the
// links run does.
#include <string>

#include "link/scintillation_effects.h"
#include "query/query.h"
#include "scenario/scenario.h"

namespace tavo {

// screen PHASE_VARIANCE DISTANCE_M FREQUENCY_HZ -> s4 sigma_phi mean_intensity
int query_screen(const QueryContext& context, std::span<const double> arguments) {
    const double phase_variance = arguments[0], distance = arguments[1], frequency = arguments[2];
    const ReceivedField statistics =
        receive_through_screen(static_cast<float>(phase_variance), static_cast<float>(distance),
                               wave_number(static_cast<float>(frequency)), std::string(folder_text_width, ' '));
    const double values[] = {statistics.s4, statistics.sigma_phi_rad, statistics.mean_intensity};
    print_query_result(context, "s4 sigma_phi mean_intensity", values);
    return query_done;
}

}  // namespace tavo
