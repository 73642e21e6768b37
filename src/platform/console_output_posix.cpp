// POSIX console sinks: the kind of each standard descriptor decides its sink.
//   terminal                      -> the console: UTF-8 lines on that descriptor
//   regular file                  -> disk: UTF-8 lines appended after the file's current end
//   FIFO or socket                -> pipe: UTF-8 lines
//   other character device        -> null sink (/dev/null and the like get no writes)
//   closed or unknown descriptor  -> null sink
// When output and error lead to the same file they share one writer, so their lines keep
// their order and never overwrite each other.
#include "platform/console_output.h"

#include <cerrno>
#include <csignal>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace facetry {

namespace {

enum class HandleKind { Unknown, Disk, Char, Pipe };

struct StreamInfo {
    int fd = -1;
    bool valid = false;
    HandleKind kind = HandleKind::Unknown;
    bool isConsole = false;
    dev_t device = 0;
    ino_t inode = 0;
};

StreamInfo Inspect(int fd)
{
    StreamInfo info;
    info.fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return info;
    }
    info.valid = true;
    info.device = st.st_dev;
    info.inode = st.st_ino;
    if (S_ISREG(st.st_mode)) {
        info.kind = HandleKind::Disk;
    } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        info.kind = HandleKind::Pipe;
    } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        info.kind = HandleKind::Char;
        info.isConsole = ::isatty(fd) == 1;
    }
    return info;
}

bool SameFile(const StreamInfo& a, const StreamInfo& b)
{
    return a.valid && b.valid && a.device == b.device && a.inode == b.inode;
}

// Writes whole lines straight to a descriptor it does not own; nothing is buffered,
// so every line is out when WriteLine returns.
class DescriptorWriter final : public TextSink {
public:
    explicit DescriptorWriter(int fd) : fd_(fd) {}

    void WriteLine(std::string_view text) override
    {
        std::string line;
        line.reserve(text.size() + 1);
        line.append(text);
        line.push_back('\n');
        const char* data = line.data();
        std::size_t remaining = line.size();
        while (remaining > 0) {
            const ssize_t written = ::write(fd_, data, remaining);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return;  // the reader went away or the disk is full: the rest is dropped
            }
            data += written;
            remaining -= static_cast<std::size_t>(written);
        }
    }

    void Flush() override {}

private:
    int fd_;
};

std::shared_ptr<TextSink> CreateRedirectedWriter(const StreamInfo& stream)
{
    if (stream.kind == HandleKind::Char) {
        return MakeNullSink();
    }
    if (stream.kind == HandleKind::Disk) {
        // A file opened without truncation keeps what it holds; our lines go after it.
        ::lseek(stream.fd, 0, SEEK_END);
    }
    return MakeSerializedSink(std::make_shared<DescriptorWriter>(stream.fd));
}

std::shared_ptr<TextSink> CreateConsoleWriter(const StreamInfo& stream)
{
    if (!stream.isConsole) {
        return nullptr;
    }
    return MakeSerializedSink(std::make_shared<DescriptorWriter>(stream.fd));
}

}  // namespace

void InitializeConsoleOutput()
{
    // A reader that closes its end of a pipe must not end the run; the write just fails.
    std::signal(SIGPIPE, SIG_IGN);

    const StreamInfo out = Inspect(STDOUT_FILENO);
    const StreamInfo err = Inspect(STDERR_FILENO);

    const bool outToFile = out.kind == HandleKind::Disk || out.kind == HandleKind::Pipe;
    const bool errToFile = err.kind == HandleKind::Disk || err.kind == HandleKind::Pipe;
    const bool outRedirected = outToFile || (out.kind == HandleKind::Char && !out.isConsole);
    const bool errRedirected = errToFile || (err.kind == HandleKind::Char && !err.isConsole);

    std::shared_ptr<TextSink> outputSink;
    bool outputIsWriter = false;
    if (outRedirected) {
        outputSink = CreateRedirectedWriter(out);
        outputIsWriter = out.kind != HandleKind::Char;
    } else {
        outputSink = CreateConsoleWriter(out);
        outputIsWriter = outputSink != nullptr;
    }

    std::shared_ptr<TextSink> errorSink;
    if (outputIsWriter && SameFile(out, err) && outRedirected == errRedirected) {
        errorSink = outputSink;
    } else if (errRedirected) {
        errorSink = CreateRedirectedWriter(err);
    } else {
        errorSink = CreateConsoleWriter(err);
    }

    InstallConsoleSinks(outputSink ? outputSink : MakeNullSink(), errorSink ? errorSink : MakeNullSink());
}

}  // namespace facetry
