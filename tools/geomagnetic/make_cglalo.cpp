// Builds the corrected geomagnetic table "cglalo.dat" of one epoch with this
// project's field model (see corrected_geomagnetic_tracer.h for the method).
// The nodes lie at geographic latitudes 88, 86, ..., -88 and longitudes 0,
// 10, ..., 350 on the sphere of 6371.2 km; layout 8F6.1.
//
// Usage: make_cglalo IGRF_FILE EPOCH OUTPUT_FILE
//        make_cglalo IGRF_FILE --poles   (corrected coordinates of the
//        geographic poles for every block epoch)
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "corrected_geomagnetic_tracer.h"
#include "platform/free_format.h"
#include "platform/parallel.h"
#include "platform/text_file.h"

namespace tavo {
namespace {

static const Layout table_record{"8F6.1"};

void write_table(const IgrfCoefficientFile& coefficients, float epoch, const std::string& output_path) {
    const CorrectedGeomagneticTable table =
        CorrectedGeomagneticTracer::table(coefficients, epoch, default_thread_count());
    const std::vector<FieldValue> values(table.begin(), table.end());
    TextOutput output = TextOutput::create(output_path);
    output.write(table_record, values);
    output.flush();
}

void print_poles(const IgrfCoefficientFile& coefficients) {
    std::printf("# epoch north_latitude north_longitude south_latitude south_longitude\n");
    for (const IgrfBlock& block : coefficients.blocks()) {
        CorrectedGeomagneticTracer tracer(coefficients, block.epoch);
        const CorrectedGeomagnetic north = tracer.traced(90.0, 0.0).value();
        const CorrectedGeomagnetic south = tracer.traced(-90.0, 0.0).value();
        std::printf("%.1f %.2f %.2f %.2f %.2f\n", block.epoch, north.latitude_deg, north.longitude_deg,
                    south.latitude_deg, south.longitude_deg);
    }
}

}  // namespace
}  // namespace tavo

int main(int argc, char** argv) {
    double epoch = 0;
    const bool poles = argc == 3 && std::string(argv[2]) == "--poles";
    if (!poles && (argc != 4 || !tavo::parse_real(argv[2], epoch))) {
        std::fprintf(stderr, "usage: make_cglalo IGRF_FILE EPOCH OUTPUT_FILE\n"
                             "       make_cglalo IGRF_FILE --poles\n");
        return 2;
    }
    try {
        tavo::TextInput igrf = tavo::TextInput::open(argv[1]);
        const tavo::IgrfCoefficientFile coefficients = tavo::IgrfCoefficientFile::read(igrf);
        if (poles)
            tavo::print_poles(coefficients);
        else
            tavo::write_table(coefficients, static_cast<float>(epoch), argv[3]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_cglalo: %s\n", error.what());
        return 1;
    }
    return 0;
}
