#include "magnetic_field/util_mag.h"

#include <cmath>
#include <limits>

namespace tavo {

namespace {

// Node (column j, row i), both counted from 1.
CorrectedGeomagnetic node(const float* table, int column, int row) {
    const int index = 2 * ((column - 1) + cgm_columns * (row - 1));
    return {table[index], table[index + 1]};
}

// Corrected coordinates of a geographic pole, the corner of its polar cap
// outside the table: the mean direction of the corrected positions of the
// row 2 degrees from the pole. The ring of nodes surrounds the pole, so its
// image surrounds the pole's image, whatever the epoch of the table.
CorrectedGeomagnetic pole(const float* table, int row) {
    constexpr double radians = 3.14159265358979323846 / 180.0;
    double x = 0, y = 0, z = 0;
    for (int column = 1; column <= cgm_columns; ++column) {
        const CorrectedGeomagnetic corrected = node(table, column, row);
        const double latitude = corrected.latitude_deg * radians, longitude = corrected.longitude_deg * radians;
        x += std::cos(latitude) * std::cos(longitude);
        y += std::cos(latitude) * std::sin(longitude);
        z += std::sin(latitude);
    }
    double longitude = std::atan2(y, x) / radians;
    if (longitude < 0) longitude += 360.0;
    return {static_cast<float>(std::atan2(z, std::hypot(x, y)) / radians), static_cast<float>(longitude)};
}

float interpolate(float a, float b, float c, float d, float p, float q) {
    return b + (c - b) * q + (a - b) * p + (b + d - a - c) * q * p;
}

}  // namespace

CorrectedGeomagnetic CGLAL1(float latitude_deg, float longitude_deg, const float* table) {
    // A non-finite longitude has no column; it would index outside the table.
    if (!std::isfinite(latitude_deg) || !std::isfinite(longitude_deg)) {
        constexpr float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan};
    }
    float latitude = latitude_deg;
    float longitude = longitude_deg;
    while (latitude > 90.0f) {
        latitude = 180.0f - latitude;
        longitude = longitude + 180.0f;
    }
    while (latitude < -90.0f) {
        latitude = -180.0f - latitude;
        longitude = longitude + 180.0f;
    }
    longitude = std::fmod(longitude, 360.0f);
    if (longitude < 0.0f) longitude = longitude + 360.0f;
    // A longitude a hair below 0 rounds to exactly 360 above: it is the meridian 0,
    // and keeping 360 would put it in column 1 with a fraction of 36.
    if (longitude >= 360.0f) longitude = 0.0f;

    int row = static_cast<int>((90.0f - latitude) / 2.0f);
    int column = static_cast<int>(longitude / 10.0f) + 1;
    if (column > cgm_columns) column -= cgm_columns;
    if (column < 1) column += cgm_columns;
    int right_column = column + 1;
    if (right_column > cgm_columns) right_column -= cgm_columns;

    // A and D on the row nearer the north, B and C on the row below; A and B
    // on the left column.
    CorrectedGeomagnetic a, b, c, d;
    if (row < 1) {
        row = 0;
        a = d = pole(table, 1);
        b = node(table, column, 1);
        c = node(table, right_column, 1);
    } else if (row > cgm_rows - 1) {
        row = cgm_rows;
        a = node(table, column, cgm_rows);
        d = node(table, right_column, cgm_rows);
        b = c = pole(table, cgm_rows);
    } else {
        a = node(table, column, row);
        d = node(table, right_column, row);
        b = node(table, column, row + 1);
        c = node(table, right_column, row + 1);
    }

    // Corners on both sides of the corrected meridian 0/360 are brought onto one side.
    float* const corner_longitudes[] = {&a.longitude_deg, &b.longitude_deg, &c.longitude_deg,
                                        &d.longitude_deg};
    float largest = *corner_longitudes[0];
    for (const float* value : corner_longitudes) largest = std::fmax(largest, *value);
    for (float* value : corner_longitudes)
        if (largest - *value > 180.0f) *value = *value + 360.0f;

    const float lower_latitude = 88.0f - 2.0f * static_cast<float>(row);
    const float left_longitude = 10.0f * static_cast<float>(column) - 10.0f;
    const float p = (latitude - lower_latitude) / 2.0f;
    const float q = (longitude - left_longitude) / 10.0f;

    CorrectedGeomagnetic result{
        interpolate(a.latitude_deg, b.latitude_deg, c.latitude_deg, d.latitude_deg, p, q),
        interpolate(a.longitude_deg, b.longitude_deg, c.longitude_deg, d.longitude_deg, p, q)};
    if (result.longitude_deg > 360.0f) result.longitude_deg = result.longitude_deg - 360.0f;
    return result;
}

}  // namespace tavo
