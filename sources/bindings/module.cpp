// The compiled part of the Python package tavo (tavo/__init__.py gives the
// public functions their keywords, defaults and documentation).
#include "bindings/bindings.h"
#include "driver/run.h"
#include "link/mean_effects.h"
#include "platform/parallel.h"
#include "platform/text_file.h"

PYBIND11_MODULE(_tavo, module) {
    module.doc() = "The models, links, maps and runs of tavo";
    // The program's own failures keep their message (file, line, cause).
    pybind11::register_exception<tavo::InputError>(module, "InputError", PyExc_RuntimeError);
    pybind11::register_exception<tavo::RayPathOverflow>(module, "RayPathOverflow", PyExc_RuntimeError);
    module.def("default_thread_count", &tavo::default_thread_count);
    // The program's version ("tavo 5.1"), so that the module and tavo --version never differ.
    std::string version(tavo::version_text());
    version = version.substr(version.find(' ') + 1);
    module.attr("__version__") = version.substr(0, version.find('\n'));
    tavo::bindings::add_models(module);
    tavo::bindings::add_link(module);
    tavo::bindings::add_map(module);
    tavo::bindings::add_run(module);
    tavo::bindings::add_limits(module);
}
