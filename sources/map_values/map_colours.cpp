#include "map_values/map_colours.h"

#include <algorithm>
#include <cmath>

namespace tavo {

ValueScale magnitude_scale(std::span<const float> values) {
    if (values.empty()) return {};
    ValueScale scale{std::fabs(values.front()), std::fabs(values.front())};
    for (const float value : values) {
        scale.lowest = std::min(scale.lowest, std::fabs(value));
        scale.highest = std::max(scale.highest, std::fabs(value));
    }
    return scale;
}

int palette_index(float value, const ValueScale& scale) {
    if (scale.uniform()) return 0;
    const float position = std::floor(255.0f * (std::fabs(value) - scale.lowest) / (scale.highest - scale.lowest));
    return std::isfinite(position) ? static_cast<int>(std::clamp(position, 0.0f, 255.0f)) : 0;
}

}  // namespace tavo
