#pragma once

#include <pybind11/pybind11.h>

namespace TandrelPython {

// tandrelxml.goal_initial_values and raw_goal_values, of a settings file and
// of a document's text.
void BindGoals(pybind11::module_& module);

} // namespace TandrelPython
