// Subcommands over the electron density model: the density at a point, the
// profile parameters above a point, the CCIR maps alone and the vertical TEC.
#include <span>

#include "ionosphere/electron_density_model.h"
#include "ionosphere/vertical_tec.h"
#include "link/geophysical_data.h"
#include "query/query.h"

namespace tavo {

namespace {

// The conditions of a query, within their ranges (main.cpp checks them).
struct ModelArguments {
    double latitude_deg;
    double longitude_deg;
    int month;
    double flux_or_r12;
    double universal_time_hours;
};

// LAT LON MONTH FLUX UT (or R12 in place of FLUX) from `first` on.
ModelArguments model_arguments(std::span<const double> arguments, std::size_t first) {
    return {arguments[first], arguments[first + 1], static_cast<int>(arguments[first + 2]), arguments[first + 3],
            arguments[first + 4]};
}

// The density model with the dip latitudes of the optional YEAR after the
// five conditions starting at `first` (without it, those of the latest epoch).
ElectronDensityModel& model_of(const QueryContext& context, std::span<const double> arguments, std::size_t first) {
    return context.models.density(table_year_argument(arguments, first + 5));
}

}  // namespace

ElectronDensityModel& QueryModels::density(std::optional<double> table_year) {
    if (!density_ || density_->year != table_year)
        density_ = {table_year, std::make_unique<ElectronDensityModel>(program_folder_, default_recent_profiles,
                                                                        dip_latitude_files_of(table_year))};
    return *density_->table;
}

// density HEIGHT_KM LAT LON MONTH FLUX UT [YEAR] -> electron_density (m^-3)
int query_density(const QueryContext& context, std::span<const double> arguments) {
    const ModelArguments a = model_arguments(arguments, 1);
    ElectronDensityModel& model = model_of(context, arguments, 1);
    const double values[] = {model.electron_density(arguments[0], a.latitude_deg, a.longitude_deg, a.month,
                                                    a.flux_or_r12, a.universal_time_hours)};
    print_query_result(context, "electron_density", values);
    return query_done;
}

// profile LAT LON MONTH FLUX UT [YEAR] -> foF2 M3000F2 foE foF1 (MHz) hmF2 hmF1 hmE (km) NmF2 (m^-3) modip (degrees)
int query_profile(const QueryContext& context, std::span<const double> arguments) {
    const ModelArguments a = model_arguments(arguments, 0);
    ElectronDensityModel& model = model_of(context, arguments, 0);
    const PointIonosphere point =
        model.point_ionosphere(a.latitude_deg, a.longitude_deg, a.month, a.flux_or_r12, a.universal_time_hours);
    const double values[] = {point.ccir.fo_f2,      point.ccir.m3000_f2,    point.e_layers.fo_e,
                             point.e_layers.fo_f1,  point.profile.hm_f2,    point.profile.hm_f1,
                             point.profile.hm_e,    point.profile.nm_f2 * 1e11, point.modip_deg};
    print_query_result(context, "foF2 M3000F2 foE foF1 hmF2 hmF1 hmE NmF2 modip", values);
    return query_done;
}

// ccir MODIP LAT LON MONTH R12 UT -> foF2 (MHz) M3000F2
int query_ccir(const QueryContext& context, std::span<const double> arguments) {
    const ModelArguments a = model_arguments(arguments, 1);
    ElectronDensityModel& model = context.models.density(std::nullopt);
    const CcirValues maps =
        model.ccir_maps(arguments[0], a.latitude_deg, a.longitude_deg, a.month, a.flux_or_r12, a.universal_time_hours);
    const double values[] = {maps.fo_f2, maps.m3000_f2};
    print_query_result(context, "foF2 M3000F2", values);
    return query_done;
}

// vtec LAT LON MONTH FLUX UT [YEAR] -> vertical_tec (TEC units)
int query_vtec(const QueryContext& context, std::span<const double> arguments) {
    const ModelArguments a = model_arguments(arguments, 0);
    ElectronDensityModel& model = model_of(context, arguments, 0);
    const double values[] = {
        vertical_tec(model, a.latitude_deg, a.longitude_deg, a.month, a.flux_or_r12, a.universal_time_hours)};
    print_query_result(context, "vertical_tec", values);
    return query_done;
}

}  // namespace tavo
