#pragma once

// A sink that keeps every line it is given, for tests that print through the console sinks.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/console_output.h"

namespace facetry::test {

class CaptureSink final : public TextSink {
public:
    void WriteLine(std::string_view text) override
    {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(text);
    }
    void Flush() override {}

    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    // Everything printed, each line followed by "\n".
    std::string Text() const
    {
        std::string text;
        for (const auto& line : Lines()) {
            text += line + "\n";
        }
        return text;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Installs two capturing sinks for the life of the object, and the null sinks afterwards.
class CapturedConsole {
public:
    CapturedConsole() : output_(std::make_shared<CaptureSink>()), error_(std::make_shared<CaptureSink>())
    {
        InstallConsoleSinks(output_, error_);
    }
    ~CapturedConsole() { InstallConsoleSinks(MakeNullSink(), MakeNullSink()); }

    const CaptureSink& Output() const { return *output_; }
    const CaptureSink& Error() const { return *error_; }

private:
    std::shared_ptr<CaptureSink> output_;
    std::shared_ptr<CaptureSink> error_;
};

}  // namespace facetry::test
