/*
 * Runs a helper process from a single thread, with a poll loop that feeds its input and drains
 * both outputs side by side, so that neither process waits forever on a full buffer. The channels
 * are made first, Spawn puts the child's ends on its standard streams, and the parent then closes
 * its copies of them. The loop goes on until both outputs are closed and the child has been
 * collected, or until the run is given up and the child killed. The wait status is decoded last.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

extern char** environ;

namespace facetry {

namespace {

constexpr std::size_t kErrorTextLimit = 4096;
constexpr int kPollMilliseconds = 50;

// Owns one file descriptor, with -1 for none. Moving leaves -1 behind, so that two objects do not
// close the same number.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
        return *this;
    }
    ~Descriptor() { Close(); }
    int Get() const { return fd_; }
    bool Open() const { return fd_ >= 0; }
    void Close()
    {
        if (fd_ >= 0) {
            ::close(fd_);
            // Makes a second Close, or the destructor after it, do nothing: the system may have
            // given the number to another file by then.
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
};

// Both ends close on exec, so that no other process started meanwhile (by another thread)
// holds them open; the child's copies are made by dup2, which clears the flag.
struct Channel {
    Descriptor Parent;
    Descriptor Child;
};

// Standard input is a socket so that writing to a process that has gone away reports an error
// (MSG_NOSIGNAL) instead of raising SIGPIPE in the whole program.
bool MakeInputChannel(Channel& channel)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return false;
    }
    channel.Parent = Descriptor(ends[0]);
    channel.Child = Descriptor(ends[1]);
    return true;
}

bool MakeOutputChannel(Channel& channel)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    channel.Parent = Descriptor(ends[0]);
    channel.Child = Descriptor(ends[1]);
    return true;
}

void SetNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

pid_t Spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments, Channel& in,
            Channel& out, Channel& err, int& error)
{
    // The argument array takes writable pointers, so the strings are copied. The list is complete
    // before any pointer is taken, since growing it could move them.
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if ((error = posix_spawn_file_actions_init(&actions)) != 0) {
        return -1;
    }
    posix_spawn_file_actions_adddup2(&actions, in.Child.Get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.Child.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.Child.Get(), STDERR_FILENO);
    // Whatever else the program has open, without close-on-exec, stays out of the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The child starts with default signal handling, whatever the program ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A signal mask survives exec, so without this a signal blocked in the calling thread would
    // stay blocked in the child.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = -1;
    error = posix_spawn(&child, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? child : -1;
}

// Reads what is there; false once the pipe is closed (or fails).
bool Drain(int fd, std::vector<std::uint8_t>& into, std::size_t limit, bool& overLimit)
{
    std::array<std::uint8_t, 65536> buffer;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            // Keeps only what still fits. With a limit of 4096 and 4000 bytes held, a read of 200
            // keeps 96 and sets overLimit, while a read of exactly 96 fits and does not.
            const auto take = std::min<std::size_t>(static_cast<std::size_t>(got), limit - std::min(limit, into.size()));
            into.insert(into.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(take));
            if (take < static_cast<std::size_t>(got)) {
                overLimit = true;
                return false;
            }
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Only a pipe that is empty for now counts as open; end of file and other errors give
        // false. The descriptor must be non-blocking, or the read would wait here.
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

}  // namespace

ChildRun RunChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         std::span<const std::uint8_t> input, std::size_t outputLimit,
                         std::chrono::milliseconds wallLimit, const std::function<bool()>& keepGoing)
{
    ChildRun run;
    Channel in;
    Channel out;
    Channel err;
    if (!MakeInputChannel(in) || !MakeOutputChannel(out) || !MakeOutputChannel(err)) {
        run.StartError = errno;
        return run;
    }
    const pid_t child = Spawn(program, arguments, in, out, err, run.StartError);
    // While the parent holds a copy of the output ends, the pipes never report end of file, and
    // the loop could not see the child close them.
    in.Child.Close();
    out.Child.Close();
    err.Child.Close();
    if (child < 0) {
        return run;
    }
    run.Started = true;
    for (const Descriptor* end : {&in.Parent, &out.Parent, &err.Parent}) {
        SetNonBlocking(end->Get());
    }

    const auto deadline = std::chrono::steady_clock::now() + wallLimit;
    std::size_t written = 0;
    std::vector<std::uint8_t> errors;
    bool errorsOverLimit = false;
    if (input.empty()) {
        in.Parent.Close();
    }
    int status = 0;
    bool reaped = false;
    int exitWaitMilliseconds = 1;  // a process that closed its output is usually gone at once
    for (;;) {
        // Asked before every wait, and no wait below is longer than 50 ms, which keeps the
        // reaction to a stop request or the deadline short. Output over the limit, found by Drain
        // in the round before, is acted on here as well.
        if ((keepGoing && !keepGoing()) || std::chrono::steady_clock::now() > deadline || run.OutputOverLimit) {
            run.Abandoned = true;
            break;
        }
        if (!out.Parent.Open() && !err.Parent.Open()) {
            // Its output is closed; it is ending, or it goes on without it (and is waited for
            // as long as the limits allow).
            const pid_t ended = ::waitpid(child, &status, WNOHANG);
            if (ended == child || (ended < 0 && errno != EINTR)) {
                reaped = ended == child;
                break;
            }
            ::poll(nullptr, 0, exitWaitMilliseconds);
            // The wait doubles from 1 ms through 2, 4, 8, 16 and 32 and then stays at 50, so a
            // quick exit costs little and a slow one causes no busy loop.
            exitWaitMilliseconds = std::min(2 * exitWaitMilliseconds, kPollMilliseconds);
            continue;
        }
        std::array<pollfd, 3> watched{};
        // A closed Descriptor gives -1, and poll ignores negative descriptors, so finished
        // channels need no special case.
        watched[0] = {in.Parent.Get(), POLLOUT, 0};
        watched[1] = {out.Parent.Get(), POLLIN, 0};
        watched[2] = {err.Parent.Get(), POLLIN, 0};
        // An interrupted poll goes on with every revents still 0, so the rest of the round does
        // nothing.
        if (::poll(watched.data(), watched.size(), kPollMilliseconds) < 0 && errno != EINTR) {
            run.Abandoned = true;
            break;
        }
        if (in.Parent.Open() && (watched[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t sent =
                ::send(in.Parent.Get(), input.data() + written, input.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                written += static_cast<std::size_t>(sent);
            }
            if (written == input.size() || (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                in.Parent.Close();  // all of it, or the reader is gone: either way the input ends
            }
        }
        // Any event leads to a read, because a pipe whose writer has gone may report only POLLHUP;
        // Drain takes the bytes left in it first.
        if (out.Parent.Open() && watched[1].revents != 0 &&
            !Drain(out.Parent.Get(), run.Output, outputLimit, run.OutputOverLimit)) {
            out.Parent.Close();
        }
        if (err.Parent.Open() && watched[2].revents != 0 &&
            !Drain(err.Parent.Get(), errors, kErrorTextLimit, errorsOverLimit)) {
            err.Parent.Close();
        }
    }
    in.Parent.Close();
    out.Parent.Close();
    err.Parent.Close();
    // The kill comes before the blocking wait, which could otherwise last as long as the child
    // cares to run. The wait is repeated when a signal interrupts it.
    if (!reaped) {
        if (run.Abandoned) {
            ::kill(child, SIGKILL);
        }
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    run.Exited = WIFEXITED(status);
    // The exit code can be read only after a normal exit, so a child ended by a signal gives -1
    // here and its signal number below.
    run.ExitCode = run.Exited ? WEXITSTATUS(status) : -1;
    run.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.Errors.assign(errors.begin(), errors.end());
    return run;
}

}  // namespace facetry
