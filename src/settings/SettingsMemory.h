#pragma once

namespace Tessaly::CorvaneUtils::SettingsMemory {

// For a tool that exits once its one tree is written and closed: from now
// on a tree's memory is not given back chunk by chunk when the tree goes,
// but stays reachable until the process ends and returns with it, as
// LLVM's tools skip freeing at exit. A library host never calls this, so
// everything is released before its call returns.
void LeaveToProcessExit() noexcept;

// Gives back what was left so far: what the process's exit would do, for a
// harness that runs the tool in-process and counts the blocks it leaves.
void ReleaseLeftToProcessExit() noexcept;

} // namespace Tessaly::CorvaneUtils::SettingsMemory
