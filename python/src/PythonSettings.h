#pragma once

#include <pybind11/pybind11.h>

namespace TandrelPython {

// tandrelxml.Settings: the settings tree for scripts.
void BindSettings(pybind11::module_& module);

} // namespace TandrelPython
