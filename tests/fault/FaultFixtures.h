#pragma once

// The documents and runs the sweeps use: the examples, with their node maps
// and the transient data of the demo (time step 0.01, duration 3600).

#include "support/TempFolder.h"
#include <tandrelxml/platform/WideString.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace FaultFixtures {

struct ExampleProject {
    std::string SettingsFile; // in examples/; empty for the generated one
    std::map<WideString, std::uint16_t> Nodes;
    WideString GeneratedText;
};

// pump-housing and heat-exchanger, coupled as in examples/transient-job.json.
const ExampleProject& PumpHousing();
const ExampleProject& HeatExchanger();

// A large generated project (the benchmarks' generator): its settings
// text of more than one drain block, and a node map coupling every
// boundary condition.
const ExampleProject& LargeProject();
constexpr std::size_t LargeProjectBytes = 600000;

std::filesystem::path ExamplesFolder();
// The example's settings text, decoded.
WideString ExampleText(const ExampleProject& project);

constexpr double TimeStep = 0.01;
constexpr double Duration = 3600;

// The bytes of every file a run wrote, and the check of a later run's files
// against them.
class OutputFiles {
public:
    explicit OutputFiles(std::vector<std::filesystem::path> paths) : m_paths(std::move(paths)) {}
    // `count` files in `folder`: STEM0.xml, STEM1.xml, ...
    static OutputFiles Numbered(const std::filesystem::path& folder, const std::string& stem, std::size_t count);

    const std::vector<std::filesystem::path>& Paths() const noexcept { return m_paths; }
    void Remove() const;
    // The first run's files become the normal ones; later runs must match
    // them ("" when they do, else what differs).
    std::string Compare(bool reference);

private:
    std::vector<std::filesystem::path> m_paths;
    std::vector<std::string> m_normal;
};

} // namespace FaultFixtures
