#pragma once

#include <pybind11/pybind11.h>

namespace TandrelPython {

// tandrelxml.Transient, Project, Result, write_config_files and
// write_config_file: the host's run for scripts.
void BindWrite(pybind11::module_& module);

} // namespace TandrelPython
