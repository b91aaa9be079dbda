#pragma once

class CKivoProjectSettings;

namespace Tessaly::CorvaneUtils::SettingsMemory {

// For a tool that exits once its one tree is written and closed: allows the
// trees handed to LeaveTreeToProcessExit to keep their memory until the
// process ends and returns with it, rather than give it back chunk by chunk,
// as LLVM's tools skip freeing at exit. A library host never calls this, so
// everything is released before its call returns.
void LeaveToProcessExit() noexcept;

// A tree that is done with (its file written and closed): when the process
// allows it, its memory stays reachable when the tree goes, until the
// process exits. Every other tree is released as always.
void LeaveTreeToProcessExit(const CKivoProjectSettings& tree) noexcept;

// Gives back what was left so far: what the process's exit would do, for a
// harness that runs the tool in-process and counts the blocks it leaves.
void ReleaseLeftToProcessExit() noexcept;

} // namespace Tessaly::CorvaneUtils::SettingsMemory
