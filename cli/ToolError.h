#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace TandrelTool {

// A usage or input error (exit status 2): what the tool could not take in,
// with the file or option it concerns, so the message can say where.
class ToolInputError : public std::runtime_error {
public:
    ToolInputError(std::string subject, const std::string& message)
        : std::runtime_error(message), m_subject(std::move(subject))
    {
    }
    explicit ToolInputError(const std::string& message) : std::runtime_error(message) {}

    // The file or option the message is about; empty when none.
    const std::string& Subject() const noexcept { return m_subject; }

private:
    std::string m_subject;
};

// The tool could not put a configuration file in place (exit status 1, as
// when the library cannot write it): the output it concerns and the cause.
class ToolOutputError : public std::runtime_error {
public:
    ToolOutputError(std::string output, const std::string& message)
        : std::runtime_error(message), m_output(std::move(output))
    {
    }

    const std::string& Output() const noexcept { return m_output; }

private:
    std::string m_output;
};

} // namespace TandrelTool
