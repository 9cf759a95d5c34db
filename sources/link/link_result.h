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

// Delay terms beyond the first order along the traced ray, for one carrier
// (m; positive lengthens the group path). Double precision: they are
// millimetres on paths of 20000 km. Zero where not computed.
struct HigherOrderEffects {
    double second_order_delay_m = 0;     // the field term: integral of N B cos(theta) ds / f^3
    double third_order_delay_m = 0;      // integral of N^2 ds / f^4 and the field's B^2 term
    double bending_excess_m = 0;         // ray length minus the straight distance to the ray's end
    double bending_delay_change_m = 0;   // first-order delay along the ray minus along the straight line
    // The first-order delay along the ray, summed in double at the same
    // chords: the 32-bit range delay's sum is off by 1e-5 of itself, a
    // millimetre in the difference of two carriers.
    double first_order_delay_m = 0;
};

// Where the straight line from the station to the transmitter crosses the
// thin shell, the vertical TEC there and the shell's mapping factor; the same
// for every carrier. Zero where not computed.
struct PiercePoint {
    double latitude_deg = 0;        // geodetic (WGS-84)
    double longitude_deg = 0;       // east, 0 to 360
    double shell_height_km = 0;
    double vertical_tec_units = 0;  // TECU
    double mapping_factor = 0;      // slant over vertical: 1 / cos of the zenith angle at the pierce point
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
    float station_latitude_deg = 0;   // geodetic (degrees)
    float station_longitude_deg = 0;  // east (degrees)
    float station_altitude_km = 0;    // above the WGS-84 ellipsoid (km)
};

}  // namespace tavo
