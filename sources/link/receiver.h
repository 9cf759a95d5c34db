// The ground station's receiver, as the tracking model of a link sees it.
#pragma once

namespace tavo {

// Tracking-loop characteristics of the ground station's receiver.
struct Receiver {
    float mask_angle = 5.0f;                  // elevation mask (degrees)
    float temperature_c = 0.0f;               // receiver temperature (degrees Celsius)
    float bandwidth_pll_hz = 10.0f;           // phase-locked loop bandwidth (Hz)
    float bandwidth_dll_hz = 10.0f;           // delay-locked loop bandwidth (Hz)
    float integration_time_s = 0.01f;         // predetection integration time (s)
    float loop_order = 3.0f;                  // order of the phase-locked loop
    float oscillator_noise = 0.122f;          // phase noise of the oscillator (rad)
    float loop_natural_frequency_hz = 1.91f;  // natural frequency of the loop (Hz)
    float correlator_spacing = 0.1f;          // early-late spacing (chips)
    float chip_length_m = 293.0523f;          // length of one code chip (m)
    float insertion_loss_db = 2.5f;           // losses between antenna and receiver (dB)

    bool operator==(const Receiver&) const = default;
};

}  // namespace tavo
