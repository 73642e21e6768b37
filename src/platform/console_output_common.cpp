// The installed sinks and the wrappers shared by every platform.
#include "platform/console_output.h"

#include <mutex>
#include <utility>

namespace facetry {

namespace {

class NullSink final : public TextSink {
public:
    void WriteLine(std::string_view) override {}
    void Flush() override {}
};

// One lock is held for the whole inner call, so lines from two threads cannot mix and a flush
// cannot cut into a line. The inner sink must not be null, as it is called unchecked.
class SerializedSink final : public TextSink {
public:
    explicit SerializedSink(std::shared_ptr<TextSink> inner) : inner_(std::move(inner)) {}

    void WriteLine(std::string_view text) override
    {
        std::lock_guard lock(mutex_);
        inner_->WriteLine(text);
    }

    void Flush() override
    {
        std::lock_guard lock(mutex_);
        inner_->Flush();
    }

private:
    std::mutex mutex_;
    std::shared_ptr<TextSink> inner_;
};

struct InstalledSinks {
    std::mutex mutex;
    std::shared_ptr<TextSink> output = MakeNullSink();
    // Members are initialized in declaration order, so this must stay below output; both then
    // start as one shared null sink.
    std::shared_ptr<TextSink> error = output;
};

InstalledSinks& Installed()
{
    // Never destroyed: worker threads may still print while the process exits.
    static auto* sinks = new InstalledSinks();
    return *sinks;
}

}  // namespace

std::shared_ptr<TextSink> MakeNullSink()
{
    return std::make_shared<NullSink>();
}

std::shared_ptr<TextSink> MakeSerializedSink(std::shared_ptr<TextSink> inner)
{
    return std::make_shared<SerializedSink>(std::move(inner));
}

void InstallConsoleSinks(std::shared_ptr<TextSink> output, std::shared_ptr<TextSink> error)
{
    auto& sinks = Installed();
    std::lock_guard lock(sinks.mutex);
    // A null argument becomes a null sink, which lets the write and flush helpers call through the
    // pointer without a check.
    sinks.output = output ? std::move(output) : MakeNullSink();
    sinks.error = error ? std::move(error) : MakeNullSink();
}

std::shared_ptr<TextSink> OutputSink()
{
    auto& sinks = Installed();
    std::lock_guard lock(sinks.mutex);
    // The copy is made under the lock but used after its release: a slow write does not block an
    // install, and a sink replaced meanwhile lives until that write ends.
    return sinks.output;
}

std::shared_ptr<TextSink> ErrorSink()
{
    auto& sinks = Installed();
    std::lock_guard lock(sinks.mutex);
    return sinks.error;
}

void WriteOutputLine(std::string_view text)
{
    OutputSink()->WriteLine(text);
}

void WriteErrorLine(std::string_view text)
{
    ErrorSink()->WriteLine(text);
}

void FlushConsoleSinks() noexcept
{
    try {
        // Fetching the sink stays inside the try as well, since locking may throw and this
        // function is noexcept.
        OutputSink()->Flush();
    } catch (...) {
        return;
    }
    try {
        ErrorSink()->Flush();
    } catch (...) {
    }
}

}  // namespace facetry
