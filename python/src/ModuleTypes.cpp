/*
 * Keeps one process-wide table of Python classes and uses its enum to turn a native status into a
 * member.
 */
#include "ModuleTypes.h"

namespace TandrelPython {

ModuleTypes& Types()
{
    static ModuleTypes types;
    return types;
}

py::object StatusObject(Tessaly::CorvaneUtils::NativeTandrelXmlConfig::ProjectStatus status)
{
    return py::reinterpret_borrow<py::object>(Types().ProjectStatusEnum)(static_cast<int>(status));
}

} // namespace TandrelPython
