/*
 * Shared support for the configuration tests: stream readers that record how they are called or
 * fail at once, and builders for a project and its transient data. It also brings the helpers for
 * files, folders and locales into the ConfigTest namespace, so a test needs one include and one
 * using directive for them.
 */
#pragma once

#include "support/NumericLocale.h"
#include "support/SettingsFixture.h"
#include "support/TempFolder.h"
#include <tandrelxml/config/NativeCorvaneProject.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ConfigTest {

using Tessaly::CorvaneUtils::INativeStreamReader;
using namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig;

// Serves a text and counts the calls; a ReadNext that does not follow an
// EndOfStream reporting more, or an EndOfStream right after another one,
// counts as out of order.
class CountingReader final : public INativeStreamReader {
public:
    explicit CountingReader(const WideString& text) : m_text(text.begin(), text.end()) {}

    bool EndOfStream() const override
    {
        ++EndOfStreamCalls;
        // Two checks in a row without a read between them are counted, though the answer is still
        // given.
        if (m_lastWasEndOfStream) {
            ++OutOfOrderCalls;
        }
        m_lastWasEndOfStream = true;
        return m_position >= m_text.size();
    }

    WideChar ReadNext() const override
    {
        ++ReadNextCalls;
        if (!m_lastWasEndOfStream || m_position >= m_text.size()) {
            ++OutOfOrderCalls;
        }
        m_lastWasEndOfStream = false;
        // A read past the end is counted above and yields NUL without moving the position, so a
        // test fails on its counts and not on an invalid access.
        return m_position < m_text.size() ? m_text[m_position++] : WideChar(0);
    }

    // The counters and the position are mutable because the reader's interface is const.
    mutable std::size_t EndOfStreamCalls = 0;
    mutable std::size_t ReadNextCalls = 0;
    mutable std::size_t OutOfOrderCalls = 0;

private:
    std::vector<WideChar> m_text;
    mutable std::size_t m_position = 0;
    // Starts as false, so a first ReadNext without an EndOfStream before it counts as out of
    // order.
    mutable bool m_lastWasEndOfStream = false;
};

// A source whose first call fails, as a host's stream may.
class ThrowingReader final : public INativeStreamReader {
public:
    bool EndOfStream() const override { throw std::runtime_error("host stream failed"); }
    WideChar ReadNext() const override { throw std::runtime_error("host stream failed"); }
};

using TestSupport::NumericLocale;
using TestSupport::ReadFileBytes;
using TestSupport::TempFolder;
using TestSupport::WriteFileBytes;

// A file in the folder as a project's XmlConfigPath (ASCII names only).
inline WideString WidePath(const TempFolder& folder, const std::string& name)
{
    return TestSupport::W(folder.Path(name).string());
}

// NodeMap always points to a map, an empty one by default, while the transient data stays null
// unless it is given. The reader is stored as passed.
inline std::shared_ptr<NativeCorvaneProject> MakeProject(const WideString& path,
                                                         std::shared_ptr<INativeStreamReader> reader,
                                                         NativeNodeMap nodeMap = {},
                                                         std::shared_ptr<NativeTransientData> transient = {})
{
    auto project = std::make_shared<NativeCorvaneProject>();
    project->XmlConfigPath = path;
    project->NodeMap = std::make_shared<NativeNodeMap>(std::move(nodeMap));
    project->ProjectConfig = std::move(reader);
    project->OptionalTransientData = std::move(transient);
    return project;
}

// The values fill the structure by position: time step first, then duration.
inline std::shared_ptr<NativeTransientData> Transient(double timeStep, double duration)
{
    return std::make_shared<NativeTransientData>(NativeTransientData{timeStep, duration});
}

} // namespace ConfigTest
