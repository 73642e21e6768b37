#pragma once

// Runs a program as a child process with chosen standard streams, environment, working
// folder and (when the tests run as root) user, and collects what it printed. RunningChild
// starts one that runs until the test kills it.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace facetry::test {

enum class StreamTarget {
    Pipe,           // captured through a pipe
    FileTruncate,   // the named file, emptied first (like `> file`)
    FileKeep,       // the named file opened for writing at offset 0 without truncation (like `1<> file`)
    DevNull,        // /dev/null
    SameAsOutput,   // a duplicate of the child's standard output (like `2>&1`); error only
    Terminal,       // a pseudo-terminal in raw mode, captured; output may share it with error
    BrokenPipe,     // a pipe whose reading end is already closed
};

struct StreamSpec {
    StreamTarget target = StreamTarget::Pipe;
    std::filesystem::path file;
};

struct ChildOptions {
    std::vector<std::string> args;  // without the program name
    std::filesystem::path workingDirectory;
    // Environment changes on top of the test's own: a value sets, nullopt removes.
    std::map<std::string, std::optional<std::string>> environment;
    StreamSpec output;
    StreamSpec error;
    bool runAsNobody = false;  // drop root rights in the child (only when the tests run as root)
    // Called while the child runs, whenever it printed something and at least every 50 ms,
    // with its process id and what it printed so far (to send it a signal, say).
    std::function<void(pid_t child, const std::string& output, const std::string& error)> whileRunning;
    // The largest file the child may write (RLIMIT_FSIZE). A write past it fails with EFBIG,
    // as on a full disk: the child ignores SIGXFSZ.
    std::optional<std::uint64_t> fileSizeLimit;
};

struct ChildResult {
    int exitCode = -1;     // 128 + the signal's number for a child ended by a signal
    bool endedBySignal = false;
    std::string output;    // the output pipe, or the terminal when either stream used it
    std::string error;     // the error pipe
    long peakMemoryKib = 0;  // the child's largest resident set
};

inline uid_t NobodyUid()
{
    const passwd* entry = ::getpwnam("nobody");
    return entry != nullptr ? entry->pw_uid : 65534;
}

inline gid_t NobodyGid()
{
    const passwd* entry = ::getpwnam("nobody");
    return entry != nullptr ? entry->pw_gid : 65534;
}

namespace detail {

inline int OpenTarget(const StreamSpec& stream, int pipeWriteEnd, int terminalSlave)
{
    switch (stream.target) {
    case StreamTarget::Pipe:
        return pipeWriteEnd;
    case StreamTarget::FileTruncate:
        return ::open(stream.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    case StreamTarget::FileKeep:
        return ::open(stream.file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    case StreamTarget::DevNull:
        return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    case StreamTarget::Terminal:
        return terminalSlave;
    case StreamTarget::BrokenPipe: {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return -1;
        }
        ::close(ends[0]);
        return ends[1];
    }
    case StreamTarget::SameAsOutput:
        return -1;
    }
    return -1;
}

}  // namespace detail

inline ChildResult RunChild(const std::filesystem::path& program, const ChildOptions& options)
{
    // Everything the child needs is prepared before fork: after it only plain system calls.
    std::vector<std::string> argStorage;
    argStorage.push_back(program.string());
    argStorage.insert(argStorage.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& arg : argStorage) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    std::map<std::string, std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            env[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& [name, value] : options.environment) {
        if (value) {
            env[name] = *value;
        } else {
            env.erase(name);
        }
    }
    std::vector<std::string> envStorage;
    for (const auto& [name, value] : env) {
        envStorage.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& entry : envStorage) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }

    int terminalMaster = -1;
    int terminalSlave = -1;
    if (options.output.target == StreamTarget::Terminal || options.error.target == StreamTarget::Terminal) {
        terminalMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminalMaster < 0 || ::grantpt(terminalMaster) != 0 || ::unlockpt(terminalMaster) != 0) {
            throw std::runtime_error("pseudo-terminal failed");
        }
        terminalSlave = ::open(::ptsname(terminalMaster), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios mode{};
        ::tcgetattr(terminalSlave, &mode);
        ::cfmakeraw(&mode);
        ::tcsetattr(terminalSlave, TCSANOW, &mode);
    }

    const int outFd = detail::OpenTarget(options.output, outPipe[1], terminalSlave);
    const int errFd = options.error.target == StreamTarget::SameAsOutput
                          ? -1
                          : detail::OpenTarget(options.error, errPipe[1], terminalSlave);
    const bool errSameAsOut = options.error.target == StreamTarget::SameAsOutput;
    const std::string workingDirectory = options.workingDirectory.string();
    const bool dropRights = options.runAsNobody && ::geteuid() == 0;
    const uid_t nobodyUid = NobodyUid();
    const gid_t nobodyGid = NobodyGid();

    const pid_t child = ::fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(outFd, STDOUT_FILENO);
        ::dup2(errSameAsOut ? STDOUT_FILENO : errFd, STDERR_FILENO);
        if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0) {
            ::_exit(126);
        }
        if (dropRights && (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGid) != 0 || ::setuid(nobodyUid) != 0)) {
            ::_exit(126);
        }
        if (options.fileSizeLimit) {
            const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
            ::signal(SIGXFSZ, SIG_IGN);  // kept across exec
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                ::_exit(126);
            }
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }

    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (terminalSlave >= 0) {
        ::close(terminalSlave);
    }
    for (int fd : {outFd, errFd}) {
        if (fd >= 0 && fd != outPipe[1] && fd != errPipe[1] && fd != terminalSlave) {
            ::close(fd);
        }
    }

    ChildResult result;
    std::vector<pollfd> watched{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    if (terminalMaster >= 0) {
        watched.push_back({terminalMaster, POLLIN, 0});
    }
    std::size_t open = watched.size();
    char buffer[65536];
    while (open > 0) {
        if (options.whileRunning) {
            options.whileRunning(child, result.output, result.error);
        }
        if (::poll(watched.data(), watched.size(), options.whileRunning ? 50 : -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0) {
                continue;
            }
            const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (i == 1 ? result.error : result.output).append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                ::close(watched[i].fd);
                watched[i].fd = -1;
                --open;
            }
        }
    }

    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.peakMemoryKib = usage.ru_maxrss;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.endedBySignal = WIFSIGNALED(status);
    return result;
}

// A program left running with its standard output on a pipe (input from /dev/null, error
// inherited), killed at the latest when this goes.
class RunningChild {
public:
    RunningChild(const std::filesystem::path& program, const std::vector<std::string>& args)
    {
        std::vector<std::string> argStorage{program.string()};
        argStorage.insert(argStorage.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : argStorage) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            const int devNull = ::open("/dev/null", O_RDONLY);
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(ends[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(ends[1]);
        output_ = ends[0];
        if (pid_ < 0) {
            ::close(output_);
            throw std::runtime_error("fork failed");
        }
    }
    ~RunningChild()
    {
        Kill();
        ::close(output_);
    }
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;

    // Waits until the child has printed `count` more bytes; false when its output ends first.
    bool WaitForOutput(std::size_t count)
    {
        char buffer[256];
        while (count > 0) {
            const ssize_t got = ::read(output_, buffer, std::min(count, sizeof buffer));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            count -= static_cast<std::size_t>(got);
        }
        return true;
    }

    // Kills the child with SIGKILL, wherever it is, and waits until it is gone.
    void Kill()
    {
        if (pid_ <= 0) {
            return;
        }
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

}  // namespace facetry::test
