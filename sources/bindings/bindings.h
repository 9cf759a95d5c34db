// The parts of the Python module tavo, each adding its functions to the module.
#pragma once

#include <pybind11/pybind11.h>

namespace tavo::bindings {

void add_models(pybind11::module_& module);  // models.cpp
void add_link(pybind11::module_& module);    // link.cpp
void add_map(pybind11::module_& module);     // map.cpp
void add_run(pybind11::module_& module);     // run.cpp
void add_limits(pybind11::module_& module);  // limits.cpp

}  // namespace tavo::bindings
