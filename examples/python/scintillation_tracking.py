"""A scintillation time series multiplied into a GPS L1 carrier with thermal
noise, tracked by a second-order phase-locked loop: the loop's phase error
and its cycle slips, with and without the scintillation.

    PYTHONPATH=build/python python3 examples/python/scintillation_tracking.py [OUTPUT.png]
"""

import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

import tavo

# Sao Luis at 23 h local time (2 h UT), a satellite 60 degrees up to the north.
station = tavo.Station(latitude_deg=-2.5167, longitude_deg=-44.3, altitude_km=0.05, mask_angle_deg=10.0)
transmitter = tavo.Transmitter(elevation_deg=60.0, azimuth_deg=0.0, altitude_km=20200.0)
rate_hz = 1000.0  # one sample per 1 ms integration of the loop
series = tavo.scintillation_series(station=station, transmitter=transmitter, time="2020-03-21T02:00:00",
                                   frequency_hz=1575.42e6, flux=180.0, duration_s=120.0, sample_rate_hz=rate_hz)
amplitude = series["real"].values + 1j * series["imag"].values.astype(np.float64)

# The prompt correlator's output per 1 ms: the carrier's complex amplitude
# with the residual phase of the loop, plus complex Gaussian noise of
# C/N0 = 40 dB-Hz (signal power 1, noise variance 1 / (C/N0 T) per sample).
integration_s = 1.0 / rate_hz
carrier_to_noise_density = 10.0 ** (40.0 / 10.0)
noise_sigma = np.sqrt(1.0 / (carrier_to_noise_density * integration_s) / 2.0)
generator = np.random.default_rng(2020)
noise = noise_sigma * (generator.standard_normal(amplitude.size) + 1j * generator.standard_normal(amplitude.size))


def track(carrier, bandwidth_hz=10.0):
    """A second-order PLL (loop filter of natural frequency B_L / 0.53,
    damping 0.707) with an arctangent discriminator on the noisy `carrier`:
    the loop's phase error (rad) against the carrier's own phase, unwrapped,
    per sample."""
    signal = carrier + noise
    natural = bandwidth_hz / 0.53
    proportional = 2.0 * 0.707 * natural * 2.0 * np.pi * integration_s
    integral = (natural * 2.0 * np.pi) ** 2 * integration_s ** 2
    estimate, frequency = 0.0, 0.0
    true_phase = np.unwrap(np.angle(carrier))
    error = np.empty(signal.size)
    for k, sample in enumerate(signal):
        discriminated = np.angle(sample * np.exp(-1j * estimate))
        frequency += integral * discriminated
        estimate += frequency + proportional * discriminated
        error[k] = estimate - true_phase[k]
    return error


scintillated = track(amplitude)
undisturbed = track(np.ones_like(amplitude))
# A cycle slip is a step of the loop's phase error past +-pi (a second-order
# loop with an arctangent discriminator holds its error within one cycle).
slips = int(np.count_nonzero(np.abs(np.diff(np.round(scintillated / (2.0 * np.pi)))) > 0))
calm_slips = int(np.count_nonzero(np.abs(np.diff(np.round(undisturbed / (2.0 * np.pi)))) > 0))

time = series["time"].values
figure, (intensity_axes, error_axes) = plt.subplots(2, 1, sharex=True, figsize=(9, 6))
intensity_axes.plot(time, series["intensity_db"].values, lw=0.5)
intensity_axes.set_ylabel("intensity (dB)")
error_axes.plot(time, np.degrees(scintillated), lw=0.5, label="scintillated")
error_axes.plot(time, np.degrees(undisturbed), lw=0.5, label="undisturbed")
error_axes.set_ylabel("PLL phase error (deg)")
error_axes.set_xlabel("time (s)")
error_axes.legend(fontsize="small")
figure.suptitle(f"GPS L1, S4 {series.attrs['s4']:.2f}, sigma-phi {series.attrs['sigma_phi_rad']:.2f} rad, "
                f"C/N0 40 dB-Hz, B_L 10 Hz")
output = sys.argv[1] if len(sys.argv) > 1 else "scintillation_tracking.png"
figure.savefig(output, dpi=100)
print(f"S4 {series.attrs['s4']:.2f}, {series.attrs['screens']} screens; phase error rms "
      f"{np.degrees(np.std(scintillated - np.round(scintillated / (2 * np.pi)) * 2 * np.pi)):.1f} deg "
      f"(undisturbed {np.degrees(np.std(undisturbed)):.1f} deg); cycle slips {slips} (undisturbed {calm_slips}); "
      f"written {output}")
