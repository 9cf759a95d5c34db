// Converts coastline polylines (segments introduced by lines starting with
// ">", then "longitude latitude" in degrees per line) into the coastline file
// "world.dat": one free-format record per point, polyline number, point
// number, latitude and longitude in units of 1e-4 radian.
//
// The scene writer joins consecutive records closer than 300 km and less than
// 60 degrees of longitude apart. When a polyline would start that close to the
// end of the previous one, a separator record (numbers 0 0) goes between
// them at the geographic south pole, half a turn of longitude away, which no
// coastline comes within 300 km of.
//
// Usage: make_world POLYLINE_FILE OUTPUT_FILE
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/free_format.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double record_units_per_radian = 1e4;
constexpr double joining_distance_km = 300.0;
constexpr double joining_longitude_step = pi / 3.0;
constexpr double sphere_radius_km = 6371.2;

static const Layout world_record{"2I6,2F10.1"};

struct Point {
    double latitude = 0;   // radians
    double longitude = 0;  // radians
};

std::vector<std::vector<Point>> read_polylines(TextInput& input) {
    std::vector<std::vector<Point>> polylines;
    while (const std::optional<std::string> line = input.next_line()) {
        if (line->starts_with(">")) {
            polylines.emplace_back();
            continue;
        }
        const std::vector<std::string> words = split_words(*line);
        if (words.empty()) continue;
        double longitude = 0, latitude = 0;
        if (polylines.empty() || words.size() != 2 || !parse_real(words[0], longitude) ||
            !parse_real(words[1], latitude))
            input.fail("a segment header or a longitude and a latitude in degrees");
        polylines.back().push_back({latitude * pi / 180.0, longitude * pi / 180.0});
    }
    return polylines;
}

// The joining rule of the scene writer, on the values as the file holds them.
bool joined(const Point& a, const Point& b) {
    const double d_lat = std::fabs(a.latitude - b.latitude);
    const double d_lon = std::fabs(a.longitude - b.longitude);
    const double distance = std::acos(std::cos(d_lat) * std::cos(d_lon)) * sphere_radius_km;
    return distance < joining_distance_km && d_lon < joining_longitude_step;
}

// A point rounded as the file records it.
Point recorded(const Point& p) {
    return {std::round(p.latitude * record_units_per_radian * 10.0) / (record_units_per_radian * 10.0),
            std::round(p.longitude * record_units_per_radian * 10.0) / (record_units_per_radian * 10.0)};
}

void write_point(TextOutput& output, int polyline, int number, const Point& p) {
    output.write(world_record, {polyline, number, p.latitude * record_units_per_radian,
                                p.longitude * record_units_per_radian});
}

void run(const std::string& polyline_path, const std::string& output_path) {
    TextInput input = TextInput::open(polyline_path);
    const std::vector<std::vector<Point>> polylines = read_polylines(input);
    TextOutput output = TextOutput::create(output_path);
    bool any_written = false;
    Point last{};
    int polyline_number = 0;
    for (const std::vector<Point>& polyline : polylines) {
        if (polyline.size() < 2) continue;
        ++polyline_number;
        if (any_written && joined(last, recorded(polyline.front()))) {
            const double opposite = last.longitude > 0 ? last.longitude - pi : last.longitude + pi;
            write_point(output, 0, 0, {-pi / 2.0, opposite});
        }
        int number = 0;
        for (const Point& p : polyline) write_point(output, polyline_number, ++number, p);
        last = recorded(polyline.back());
        any_written = true;
    }
    output.flush();
}

}  // namespace
}  // namespace tavo

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_world POLYLINE_FILE OUTPUT_FILE\n");
        return 2;
    }
    try {
        tavo::run(argv[1], argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_world: %s\n", error.what());
        return 1;
    }
    return 0;
}
