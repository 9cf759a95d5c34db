// First-order (weak-scattering) theory of a phase screen propagated by
// SOLVEPE, applied to the screen's own Fourier components: the intensity is
// 1 + 2 (screen filtered by sin p) and the phase -(screen filtered by cos p),
// p = (2 pi nu)^2 z / 2k the Fresnel propagator's phase at spatial frequency nu.
#pragma once

#include <span>
#include <vector>

namespace tavo {

class WeakScatteringPrediction {
public:
    // screen: phases (rad) over screen_length; wave_number: rad/m.
    WeakScatteringPrediction(std::span<const float> screen, float wave_number);

    // Standard deviation of the relative intensity at distance (m).
    double s4(double distance) const;
    // Standard deviation of the phase (rad) at distance (m), after its least-squares line.
    double sigma_phi(double distance) const;

private:
    double fresnel_phase(std::size_t bin, double distance) const;

    std::vector<float> spectrum_;  // DFT of the screen, interleaved real and imaginary parts
    double wave_number_;
};

// Standard deviation (divisor n) of a series after its least-squares line against the sample number.
double detrended_deviation(std::span<const float> series);

}  // namespace tavo
