// Subcommands over the geomagnetic data: the IGRF field, the corrected
// geomagnetic coordinates and the dip-latitude grid.
#include <cmath>
#include <string>

#include "link/geophysical_data.h"
#include "ionosphere/electron_density_model.h"
#include "magnetic_field/magnetic_field.h"
#include "magnetic_field/util_mag.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "query/query.h"

namespace tavo {

// Answers one-point queries on the geomagnetic field, the corrected coordinates and the dip
// latitudes. Each query takes its arguments by position, gets its data from the QueryModels shared
// through the context, and prints one row under a header. The arguments are indexed unchecked, so
// their count must be verified before a query runs.
std::optional<double> table_year_argument(std::span<const double> arguments, std::size_t year_index) {
    if (arguments.size() > year_index) return arguments[year_index];
    return std::nullopt;
}

// Keeps one table, keyed by the optional year: 2010, 2010, 2015 loads twice, and no year is a key
// of its own. A call with another year overwrites what an earlier returned reference points to.
const CorrectedGeomagneticTable& QueryModels::corrected_geomagnetic(std::optional<double> table_year) {
    if (!corrected_geomagnetic_ || corrected_geomagnetic_->year != table_year)
        corrected_geomagnetic_ = {table_year, corrected_geomagnetic_of(program_folder_, table_year)};
    return corrected_geomagnetic_->table;
}

// Read once whatever the year, since the caller picks the block.
const IgrfCoefficientFile& QueryModels::field_coefficients() {
    if (!field_coefficients_) field_coefficients_ = IgrfCoefficientFile::read_program_folder(program_folder_);
    return *field_coefficients_;
}

// field ALT_KM LAT LON YEAR -> D I F grid_variation
int query_field(const QueryContext& context, std::span<const double> arguments) {
    const float altitude = static_cast<float>(arguments[0]);
    const float latitude = static_cast<float>(arguments[1]);
    const float longitude = static_cast<float>(arguments[2]);
    // The block check and the model both use this narrowed year, so they cannot disagree.
    const float year = static_cast<float>(arguments[3]);
    const IgrfCoefficientFile& coefficients = context.models.field_coefficients();
    // Without a block for the year the model would give a zero field.
    if (coefficients.block_for(year) == nullptr || year < coefficients.blocks().front().first_year) {
        // In stream mode run_stream strips this prefix and puts the message in the query's ERROR
        // line.
        context.errors << "tavo-query: no coefficient block in " << igrf_file_path(context.program_folder)
                       << " covers the year " << arguments[3] << '\n';
        return query_bad_arguments;
    }
    GeomagneticField field;
    field.init_geomagnetic_field(coefficients, year);
    const GeomagneticElements e = field.geomagnetic_field(altitude, latitude, longitude, year);
    const double values[] = {e.declination_deg, e.inclination_deg, e.total_intensity_nt, e.grid_variation_deg};
    print_query_result(context, "D I F grid_variation", values);
    return query_done;
}

// cgm LAT LON [YEAR] -> cgm_latitude cgm_longitude
int query_cgm(const QueryContext& context, std::span<const double> arguments) {
    // With two arguments index 2 is past the end, giving no year.
    const CorrectedGeomagneticTable& table = context.models.corrected_geomagnetic(table_year_argument(arguments, 2));
    const CorrectedGeomagnetic point =
        CGLAL1(static_cast<float>(arguments[0]), static_cast<float>(arguments[1]), table.data());
    const double values[] = {point.latitude_deg, point.longitude_deg};
    print_query_result(context, "cgm_latitude cgm_longitude", values);
    return query_done;
}

// dip LAT LON [YEAR] -> dip_latitude modip
int query_dip(const QueryContext& context, std::span<const double> arguments) {
    const double latitude = arguments[0];
    ElectronDensityModel& model = context.models.density(table_year_argument(arguments, 2));
    const double dip_latitude = model.dip_latitude(latitude, arguments[1]);
    // The modip needs the geographic latitude as well as the dip latitude.
    const double values[] = {dip_latitude, magnetic_dip(dip_latitude, latitude).modip_deg};
    print_query_result(context, "dip_latitude modip", values);
    return query_done;
}

}  // namespace tavo
