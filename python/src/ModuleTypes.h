#pragma once

#include <tandrelxml/config/NativeTandrelXmlConfig.h>

#include <pybind11/pybind11.h>

namespace TandrelPython {

namespace py = pybind11;

// Classes the module makes rather than binds: an IntEnum, an exception, the
// check's named tuples. The module keeps a reference to each for the
// interpreter's lifetime, so these never dangle.
struct ModuleTypes {
    PyObject* ProjectStatusEnum = nullptr;
    PyObject* ProjectRefused = nullptr;
    PyObject* OutputRefused = nullptr;
    PyObject* ProjectCheck = nullptr;
    PyObject* Finding = nullptr;
    PyObject* Plan = nullptr;
    PyObject* BoundaryCondition = nullptr;
    PyObject* TimeStep = nullptr;
    PyObject* PlannedGoal = nullptr;
};

ModuleTypes& Types();

// The tandrelxml.ProjectStatus member of `status`.
py::object StatusObject(Tessaly::CorvaneUtils::NativeTandrelXmlConfig::ProjectStatus status);

} // namespace TandrelPython
