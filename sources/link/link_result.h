// The results of one link at one time step, as the writers of the console
// blocks and of the result files receive them.
#pragma once

namespace tavo {

// Mean effects of the ionosphere along the traced ray.
struct MeanEffects {
    float tec_units = 0;            // slant TEC (1e16 electrons/m^2)
    float range_delay_m = 0;        // ionospheric range delay (m)
    float phase_rad = 0;            // ionospheric phase (rad)
    float faraday_rotation_deg = 0; // Faraday rotation (degrees)
    float angular_deviation_mrad = 0; // angle between the ray end and the transmitter seen from the station (mrad)
    float pseudo_range_m = 0;       // straight distance from the station to the ray end (m)
    float doppler_hz = 0;           // Doppler shift (Hz)
    float received_power_db = 0;    // received power (dB)
};

// Scintillation effects; all zero where the link crosses no irregularities.
struct ScintillationEffects {
    bool layer_active = false;          // the equivalent layer has a positive phase variance
    float s4 = 0;                       // intensity scintillation index
    float sigma_phi_rad = 0;            // phase scintillation (rad)
    float angular_spread_mrad = 0;      // angular spread (mrad)
    float coherence_length_m = 0;       // coherence length (m; written in km)
    float pll_jitter_deg = 0;           // phase-locked loop jitter (degrees)
    float dll_jitter_m = 0;             // delay-locked loop jitter (m)
    float carrier_to_noise_db = 0;      // C/N in the PLL bandwidth (dB)
    float loss_of_lock_probability = 0; // probability of loss of lock
    float range_fluctuation_m = 0;      // r.m.s. range fluctuation (m)
    float coherence_time_s = 0;         // coherence time (s)
    float coherence_bandwidth = 0;      // coherence bandwidth (fraction of the carrier)
    float arrival_angle_mrad = 0;       // arrival-angle fluctuation (mrad)
    float s4_spread = 0;                // standard deviation of S4 over the screen's realisations
    float sigma_phi_spread_rad = 0;     // likewise of sigma-phi (rad)
};

// Where and when the link was seen.
struct LinkSighting {
    int prn = 0;                 // PRN of a constellation satellite, 0 for other links
    float ut_hours = 0;          // universal time (hours)
    float local_time_hours = 0;  // local time at the station (hours)
    float azimuth_deg = 0;
    float elevation_deg = 0;
    float latitude_deg = 0;      // transmitter latitude (degrees)
    float longitude_deg = 0;     // transmitter longitude (degrees)
};

}  // namespace tavo
