/* The scintillation propagation engine: the three operations of the shared
 * library phase (libphase.so).
 *
 * Every argument is passed by address, scalars included; arrays are
 * contiguous and owned by the caller, and the library keeps no pointer after
 * a call returns. Reals are 32-bit IEEE floats unless stated, integers 32-bit.
 * The operations print nothing and return no status. They keep no state
 * between calls, so they may be called from several threads at once on
 * separate arrays. An argument they cannot work with (a path without points,
 * a sample count that is not a power of two, a zero or non-finite wave number,
 * a negative or non-finite variance, a screen length of zero, a sample that is
 * not finite) or work storage that cannot be obtained ends the process with
 * one line on the standard error stream.
 *
 * Calling sequence per link: EQLAYER; when the phase variance it returns is
 * greater than 0, PHASE fills a screen of 16384 samples and SOLVEPE propagates
 * it over the screen distance (screen length 2500 m, n = 16384).
 *
 * Fortran callers bind the names through bind(C), for example:
 *
 *   interface
 *     subroutine EQLAYER(n, local_time, screen_distance, phase_variance, path, &
 *                        density, wave_number, geomagnetic_table) bind(C, name="EQLAYER")
 *       import :: c_int, c_float, c_double
 *       integer(c_int), intent(in) :: n
 *       real(c_float), intent(in) :: local_time, wave_number
 *       real(c_float), intent(out) :: screen_distance, phase_variance
 *       real(c_double), intent(in) :: path(6, *)
 *       real(c_float), intent(in) :: density(*), geomagnetic_table(2, 36, 89)
 *     end subroutine
 *     subroutine PHASE(screen, phase_variance, reserved, project_folder, &
 *                      project_folder_length) bind(C, name="PHASE")
 *       import :: c_float, c_char, c_size_t
 *       real(c_float), intent(out) :: screen(*)
 *       real(c_float), intent(in) :: phase_variance, reserved
 *       character(kind=c_char), intent(in) :: project_folder(*)
 *       integer(c_size_t), value :: project_folder_length
 *     end subroutine
 *     subroutine SOLVEPE(x_axis, frequency_axis, phase, screen_length, distance, &
 *                        field, n, wave_number) bind(C, name="SOLVEPE")
 *       import :: c_int, c_float, c_float_complex
 *       real(c_float), intent(out) :: x_axis(*), frequency_axis(*)
 *       real(c_float), intent(inout) :: phase(*)
 *       real(c_float), intent(in) :: screen_length, distance, wave_number
 *       complex(c_float_complex), intent(out) :: field(*)
 *       integer(c_int), intent(in) :: n
 *     end subroutine
 *   end interface
 */
#ifndef TAVO_PHASE_H
#define TAVO_PHASE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Equivalent thin layer of the path.
 *   n: number of path points (2 to 10000).
 *   local_time: local time of the link (hours, 0 <= t < 24).
 *   screen_distance: out, straight-line distance from path point 1 (the
 *     receiver) to the point of peak electron density (m).
 *   phase_variance: out, phase variance of the layer (rad^2), summed over
 *     the path length inside it (a slant path counts its length, not its
 *     rise); 0 when no point lies in the active layer (always by day, 4 h to
 *     19 h).
 *   path: 6 doubles per point, point after point; the first three are the
 *     Earth-centred Earth-fixed position (m), the others are not read.
 *   density: electron density per point (electrons per m^3).
 *   wave_number: 2 pi f / c of the carrier (rad/m), c = 3.0e8 m/s.
 *   geomagnetic_table: corrected geomagnetic table, 2 x 36 x 89 floats
 *     (component fastest, then longitude column 0..350 degrees, then latitude
 *     row 88..-88 degrees), as read from "cglalo.dat". */
void EQLAYER(const int* n, const float* local_time, float* screen_distance, float* phase_variance,
             const double* path, const float* density, const float* wave_number,
             const float* geomagnetic_table);

/* Random phase screen of 16384 samples over 2500 m with a power-law spectrum
 * (outer scale 500 m, spectral index 3), drawn from the same seed at every
 * call, scaled to the requested variance.
 *   screen: out, 16384 phases (rad) of sample variance phase_variance.
 *   phase_variance: requested variance (rad^2), not negative; 0 gives a screen
 *     of zeros.
 *   reserved: not read.
 *   project_folder, project_folder_length: the project folder as a
 *     blank-padded text and its length in characters; not read. */
void PHASE(float* screen, const float* phase_variance, const float* reserved, const char* project_folder,
           size_t project_folder_length);

/* Parabolic-equation (Fresnel) propagation of the field exp(-i phase) leaving
 * the screen over the given distance.
 *   x_axis: out, n transverse positions of the received field (m): the
 *     points of the screen's samples, screen_length / n apart from
 *     -screen_length / 2 (the screen is periodic over its length).
 *   frequency_axis: out, n spatial frequencies of the screen field's spectrum
 *     (cycles per m), 1 / screen_length apart from -n / (2 screen_length).
 *   phase: in, the screen (rad); out, the unwrapped phase of the received
 *     field (rad).
 *   screen_length: length of the screen (m).
 *   distance: propagation distance from the screen to the receiver (m).
 *   field: out, n complex values as interleaved real and imaginary parts.
 *   n: number of samples, a power of two (at least 2).
 *   wave_number: the carrier's wave number (rad/m). */
void SOLVEPE(float* x_axis, float* frequency_axis, float* phase, const float* screen_length,
             const float* distance, float* field, const int* n, const float* wave_number);

#ifdef __cplusplus
}
#endif

#endif
