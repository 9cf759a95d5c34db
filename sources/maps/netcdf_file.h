// A NetCDF file being written through the netCDF-C library, shared by the
// writers of maps.nc and of the scintillation series. Only the writers built
// with the library include it.
#pragma once

#include <netcdf.h>
#include <netcdf_mem.h>

#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "platform/text_file.h"

namespace tavo {

// A NetCDF file being written, on disk or in memory: every call of the
// library is checked, and the file is closed however the writing ends.
class NetcdfFile {
public:
    enum class Place { disk, memory };
    NetcdfFile(const std::string& path, Place place) : path_(path) {
        check(place == Place::disk ? nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &id_)
                                   : nc_create_mem(path.c_str(), NC_NETCDF4, 64 * 1024, &id_));
        open_ = true;
    }
    ~NetcdfFile() {
        if (open_) nc_close(id_);
    }
    NetcdfFile(const NetcdfFile&) = delete;
    NetcdfFile& operator=(const NetcdfFile&) = delete;

    int id() const { return id_; }

    void check(int status) const {
        if (status != NC_NOERR) throw InputError(path_ + ": " + nc_strerror(status));
    }

    int dimension(const char* name, std::size_t length) {
        int dimension_id = 0;
        check(nc_def_dim(id_, name, length, &dimension_id));
        return dimension_id;
    }

    int variable(std::string_view name, nc_type type, std::span<const int> dimensions) {
        int variable_id = 0;
        check(nc_def_var(id_, std::string(name).c_str(), type, static_cast<int>(dimensions.size()), dimensions.data(),
                         &variable_id));
        return variable_id;
    }

    void text(int variable_id, const char* name, std::string_view value) {
        check(nc_put_att_text(id_, variable_id, name, value.size(), value.data()));
    }
    void number(int variable_id, const char* name, float value) {
        check(nc_put_att_float(id_, variable_id, name, NC_FLOAT, 1, &value));
    }

    void close() {
        open_ = false;
        check(nc_close(id_));
    }

    // The bytes of a file made in memory, which closes it.
    std::string close_to_bytes() {
        open_ = false;
        NC_memio memory{};
        check(nc_close_memio(id_, &memory));
        std::string bytes(static_cast<const char*>(memory.memory), memory.size);
        std::free(memory.memory);
        return bytes;
    }

private:
    std::string path_;
    int id_ = 0;
    bool open_ = false;
};

}  // namespace tavo
