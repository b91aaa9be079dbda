#pragma once

#include <pybind11/pybind11.h>

namespace TandrelPython {

// tandrelxml.check and check_projects: the library's pre-flight check, its
// findings and plan as named tuples of plain values.
void BindCheck(pybind11::module_& module);

} // namespace TandrelPython
