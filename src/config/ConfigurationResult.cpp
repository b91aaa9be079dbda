/*
 * Turns a project status into its fixed description through the status table, with a fallback text
 * for a status not found there.
 */
#include "config/ProjectStatusTable.h"

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

const char* Describe(ProjectStatus status) noexcept
{
    const ProjectStatusEntry* entry = FindProjectStatus(status);
    return entry != nullptr ? entry->Description : "unknown project status";
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
