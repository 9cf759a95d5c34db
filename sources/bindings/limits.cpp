// The table of input limits for the module's checks (tavo/__init__.py), so
// that an argument is refused or warned about in the words of data.txt and
// tavo-query.
#include <pybind11/stl.h>

#include "bindings/bindings.h"
#include "scenario/input_limits.h"

namespace tavo::bindings {

namespace py = pybind11;

namespace {

// Hands the table of input limits and its checks to Python. A check takes a limit's key and a
// value: the key is looked up first, and an unknown one throws std::invalid_argument, which
// pybind11 raises as ValueError. The whole table goes out as a list of dictionaries, one per
// limit, in table order.
const InputLimit& limit_of(const std::string& key) {
    const InputLimit* limit = input_limit(key);
    if (!limit) throw std::invalid_argument("no input limit named " + key);
    return *limit;
}

py::list limits_listed() {
    py::list rows;
    for (const InputLimit* limit : input_limits) {
        py::dict row;
        // The texts are copied into std::string, so the row holds Python strings of its own.
        row["key"] = std::string(limit->key);
        row["quantity"] = std::string(limit->quantity);
        row["unit"] = std::string(limit->unit);
        row["low"] = limit->low;
        row["high"] = limit->high;
        row["whole"] = limit->whole;
        row["used_low"] = limit->used_low;
        row["used_high"] = limit->used_high;
        row["why"] = std::string(limit->why);
        rows.append(row);
    }
    return rows;
}

}  // namespace

void add_limits(py::module_& module) {
    using namespace pybind11::literals;
    module.def("input_limits", &limits_listed);
    module.def("limit_fault", [](const std::string& key, double value) { return limit_fault(limit_of(key), value); },
               "key"_a, "value"_a);
    // Takes the same key and value as limit_fault, so a caller can ask for both in turn.
    module.def("limit_warning",
               [](const std::string& key, double value) { return limit_warning(limit_of(key), value); }, "key"_a,
               "value"_a);
    module.def("limit_number", &limit_number, "value"_a);
    module.def("input_limits_markdown", &input_limits_markdown);
}

}  // namespace tavo::bindings
