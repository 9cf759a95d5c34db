// What a map run gives, point by point and as a whole grid, and the outputs
// that take it: the console blocks, the synthesis files, the tables, scenes
// and pictures, maps.nc, and a collector of the grids in memory.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/result_quantities.h"
#include "link/geophysical_data.h"
#include "maps/ionex.h"
#include "maps/map_netcdf.h"
#include "maps/map_point.h"
#include "platform/text_file.h"
#include "scenario/scenario.h"

namespace tavo {

// One point of a map, as its process computed it; plain values, so that the
// processes of a job gather them as they are.
struct MapPointRecord {
    int number = 0;  // in the grid, from 1, longitude index fastest
    MapPointPlace place;
    float end_altitude_km = map_end_altitude_km;
    MapPointResult result;  // the scintillation members are 0 in a map without scintillations
};

// An output of a map run. It is given the points in grid order, from the
// first; complete() follows the last point of a run that reached the end of
// its grid, and is not called on a run stopped short.
class MapRecordSink {
public:
    virtual ~MapRecordSink() = default;
    virtual void point(const MapPointRecord& record) = 0;
    virtual void complete() {}
};

// A grid of maps.nc: its variable name, what it is and its units (UDUNITS).
struct MapGridName {
    std::string_view name;
    std::string_view long_name;
    std::string_view units;
};

// The grids of maps.nc in the file's order, the map variables of the result
// quantities (TEC and Faraday rotation, then with the scintillation maps S4
// and sigma-phi). Other gridded results (the Python module's maps) take these
// names and units.
std::vector<MapGridName> map_grid_names(bool scintillation_maps);

// Number of points of a map grid (latitude count times longitude count);
// 0 when either count is negative.
int map_point_count(const MapGrid& grid);

// One grid of a map: a map variable of the result quantities and its value
// at every point, longitude index fastest.
struct MapGridValues {
    const MapVariable* variable = nullptr;
    std::vector<float> values;
};

// The map of a run in memory, as maps.nc holds it: the axes, the local time
// of every point and the grids of map_grid_names, in its order. A point not
// received holds NaN everywhere.
struct MapGrids {
    std::vector<float> latitudes_deg;     // of the grid rows, as the points are placed
    std::vector<float> longitudes_deg;    // of the grid columns, likewise
    std::vector<float> local_time_hours;  // of every point, longitude index fastest
    std::vector<MapGridValues> grids;
    int points_received = 0;

    // The values of the grid of that variable name; a name maps.nc would not
    // hold for this map is a fault of the caller (std::logic_error).
    std::span<const float> values(std::string_view name) const;
    int point_count() const { return static_cast<int>(local_time_hours.size()); }
    // Every point is in.
    bool complete() const { return points_received == point_count(); }
};

// Keeps the points of the scenario's map grid in a MapGrids.
class MapGridCollector : public MapRecordSink {
public:
    explicit MapGridCollector(const Scenario& scenario);
    void point(const MapPointRecord& record) override;
    const MapGrids& grids() const { return grids_; }

private:
    MapGrids grids_;
};

// What maps.nc holds of the map: the collected grids (which the layers
// show, and must outlive them) with the scenario of the map and the tables
// the models read.
MapDataset map_dataset(const Scenario& scenario, const GeophysicalData& geophysical_data, const MapGrids& grids);

// The console block of every point (heading, line of sight, TEC and, where
// the link crosses scintillating plasma, the scintillation ratio) unless
// `quiet`; at the end, the lines that say which map files this program
// cannot write.
class MapConsoleSink : public MapRecordSink {
public:
    MapConsoleSink(const Scenario& scenario, bool quiet, TextOutput& console)
        : scenario_(scenario), quiet_(quiet), console_(console) {}
    void point(const MapPointRecord& record) override;
    void complete() override;

private:
    const Scenario& scenario_;
    bool quiet_;
    TextOutput& console_;
};

// A synthesis file: its column titles, then one record per point (the
// scintillation synthesis only in a run with scintillations).
class MapSynthesisSink : public MapRecordSink {
public:
    enum class Kind { mean_effects, scintillation };
    MapSynthesisSink(Kind kind, const Scenario& scenario, TextOutput& file);
    void point(const MapPointRecord& record) override;

private:
    Kind kind_;
    const Scenario& scenario_;
    TextOutput& file_;
};

// At the end, from the collected grids: the text table, the VRML scene and
// the picture of the TEC map and, when the scenario asks for the
// scintillation maps, of the phase scintillation and S4 maps, in the
// project folder; the coastlines are read from `coastline_file`. With
// more than one thread the maps are written side by side, each telling the
// console in map order.
class MapFilesSink : public MapRecordSink {
public:
    MapFilesSink(const Scenario& scenario, const MapGrids& grids, std::string project_folder,
                 std::string coastline_file, int threads, TextOutput& console, std::string program_folder)
        : scenario_(scenario), grids_(grids), project_folder_(std::move(project_folder)),
          coastline_file_(std::move(coastline_file)), threads_(threads), console_(console),
          program_folder_(std::move(program_folder)) {}
    void point(const MapPointRecord&) override {}
    void complete() override;

private:
    const Scenario& scenario_;
    const MapGrids& grids_;
    std::string project_folder_;  // ends with a separator
    std::string coastline_file_;
    int threads_;
    TextOutput& console_;
    std::string program_folder_;  // its field model draws the dip lines on the pictures; none without
};

// At the end, from the collected grids: maps.nc in the project folder, with
// the scenario of the map and the tables the models read. Nothing for a
// grid without points, or in a program built without NetCDF.
class MapNetcdfSink : public MapRecordSink {
public:
    MapNetcdfSink(const Scenario& scenario, const MapGrids& grids, const GeophysicalData& geophysical_data,
                  std::string project_folder)
        : scenario_(scenario), grids_(grids), geophysical_data_(geophysical_data),
          project_folder_(std::move(project_folder)) {}
    void point(const MapPointRecord&) override {}
    void complete() override;

private:
    const Scenario& scenario_;
    const MapGrids& grids_;
    const GeophysicalData& geophysical_data_;
    std::string project_folder_;  // ends with a separator
};

// At the end of a run with a TEC map, from the collected grids: maps.ionex
// in the project folder, the TEC map in IONEX 1.1 (0.1 TECU, the map's
// date as its epoch and the file's date). A grid whose start or step is not
// a whole number of tenths of a degree, which IONEX's header cannot say, is
// not written: the console says why. Nothing for a map without a TEC map or
// a grid without points.
class MapIonexSink : public MapRecordSink {
public:
    MapIonexSink(const Scenario& scenario, const MapGrids& grids, std::string project_folder, TextOutput& console)
        : scenario_(scenario), grids_(grids), project_folder_(std::move(project_folder)), console_(console) {}
    void point(const MapPointRecord&) override {}
    void complete() override;

private:
    const Scenario& scenario_;
    const MapGrids& grids_;
    std::string project_folder_;  // ends with a separator
    TextOutput& console_;
};

// The IONEX file of a map run's TEC map, or none when IONEX cannot hold its
// grid (`why_not` then says why).
std::optional<IonexFile> map_ionex(const Scenario& scenario, const MapGrids& grids, std::string* why_not = nullptr);

}  // namespace tavo
