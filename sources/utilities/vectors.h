// Three-component vectors (Earth-centred positions, directions, velocities) of
// 32-bit or 64-bit reals, and the few operations the geometry and the rays need.
// Each keeps the plain order of operations, so results do not depend on which
// caller computes them.
#pragma once

#include <array>
#include <cmath>

namespace tavo {

using Vector3 = std::array<float, 3>;
using Vector3d = std::array<double, 3>;

template <typename Real>
Real dot(const std::array<Real, 3>& a, const std::array<Real, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

template <typename Real>
Real length(const std::array<Real, 3>& a) {
    return std::sqrt(dot(a, a));
}

// a - b
template <typename Real>
std::array<Real, 3> difference(const std::array<Real, 3>& a, const std::array<Real, 3>& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

template <typename Real>
std::array<Real, 3> sum(const std::array<Real, 3>& a, const std::array<Real, 3>& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

template <typename Real>
std::array<Real, 3> scaled(const std::array<Real, 3>& a, Real factor) {
    return {a[0] * factor, a[1] * factor, a[2] * factor};
}

// a / |a|, as a scaled by the reciprocal of its length.
template <typename Real>
std::array<Real, 3> normalised(const std::array<Real, 3>& a) {
    return scaled(a, Real(1) / length(a));
}

}  // namespace tavo
