/*
 * Stands in for the host's side of the interfaces: projects, their transient data and their text
 * readers, all held in memory. Each property read of a project is noted in its log, and a reader
 * or transient data given the same log writes into it too, so a test can check the order of reads
 * across objects. Reading a reader's property only hands out a callable; the text advances when
 * ReadNext's callable is called.
 */
#pragma once

#include <tandrelxml/api/HostInterfaces.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace HostFakes {

using namespace Tessaly::CorvaneUtils;

// Every property read, in order, by name.
using ReadLog = std::vector<std::string>;

// Serves a text one code unit at a time; counts property reads and calls.
class FakeStreamReader : public IStreamReader {
public:
    // Without a log the reads are still counted. A log must outlive the reader, which keeps only
    // the pointer.
    explicit FakeStreamReader(WideString text, ReadLog* log = nullptr) : m_text(std::move(text)), m_log(log) {}

    // The callable refers to this reader and must not outlive it. Asking for the end moves
    // nothing, so it may be called repeatedly.
    std::function<bool()> EndOfStream() const override
    {
        Note("EndOfStream");
        return [this] { return m_position >= m_text.size(); };
    }
    // The callable checks no bounds: the caller has to ask EndOfStream before every unit. All
    // callables share one position, so a second one goes on where the first stopped.
    std::function<WideChar()> ReadNext() const override
    {
        Note("ReadNext");
        return [this] { return m_text[m_position++]; };
    }

    std::size_t Position() const { return m_position; }
    // Counts how often a property was asked for its callable, not how often a callable ran;
    // Position tells the latter for ReadNext.
    std::size_t PropertyReads() const { return m_propertyReads; }

private:
    void Note(const char* name) const
    {
        ++m_propertyReads;
        if (m_log) {
            m_log->push_back(name);
        }
    }

    WideString m_text;
    ReadLog* m_log;
    // Mutable because the interface's properties are const, yet reading has to move the position
    // and count.
    mutable std::size_t m_position = 0;
    mutable std::size_t m_propertyReads = 0;
};

// A reader that hands out empty callables: the host's null delegates.
class EmptyCallableReader : public IStreamReader {
public:
    std::function<bool()> EndOfStream() const override { return {}; }
    std::function<WideChar()> ReadNext() const override { return {}; }
};

class FakeTransientData : public ITransientData {
public:
    // The log must not be null here, unlike the stream reader's: both properties write to it
    // unchecked.
    FakeTransientData(double timeStep, double duration, ReadLog* log)
        : m_timeStep(timeStep), m_duration(duration), m_log(log)
    {
    }
    double TimeStep() const override { return m_log->push_back("TimeStep"), m_timeStep; }
    double Duration() const override { return m_log->push_back("Duration"), m_duration; }

private:
    double m_timeStep;
    double m_duration;
    ReadLog* m_log;
};

// A project whose properties are plain fields; every read is logged.
class FakeProject : public ICorvaneProject {
public:
    std::shared_ptr<IStreamReader> Reader;
    std::optional<WideString> Path;
    // Starts as an empty dictionary, not as null, so that a project is complete by default and a
    // test must reset it to make the node map missing.
    std::shared_ptr<const NodeDictionary> Nodes = std::make_shared<NodeDictionary>();
    std::shared_ptr<ITransientData> Transient;
    ReadLog Log;

    std::shared_ptr<IStreamReader> ProjectConfig() const override { return Logged("ProjectConfig", Reader); }
    std::optional<WideString> XmlConfigPath() const override { return Logged("XmlConfigPath", Path); }
    std::shared_ptr<const NodeDictionary> NodeMap() const override { return Logged("NodeMap", Nodes); }
    std::shared_ptr<ITransientData> OptionalTransientData() const override
    {
        return Logged("OptionalTransientData", Transient);
    }

private:
    // The interface's properties are const, so the log is reached through a cast; this is valid as
    // long as the project object itself is not created const. The name is logged even when the
    // value is null.
    template <class T> T Logged(const char* name, const T& value) const
    {
        const_cast<ReadLog&>(Log).push_back(name);
        return value;
    }
};

// A steady project over a settings text, written to `path`.
inline std::shared_ptr<FakeProject> MakeProject(const WideString& text, std::optional<WideString> path)
{
    // Transient stays null, which is what makes the project steady, and the node map stays empty.
    auto project = std::make_shared<FakeProject>();
    project->Reader = std::make_shared<FakeStreamReader>(text);
    project->Path = std::move(path);
    return project;
}

} // namespace HostFakes
