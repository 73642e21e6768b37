#pragma once

// Reports whether any file in one folder was opened or read (by any process) since the watch
// began: a canary for files that a conversion must never touch.
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>

namespace facetry::test {

class OpenWatch {
public:
    explicit OpenWatch(const std::filesystem::path& folder) : descriptor_(::inotify_init1(IN_NONBLOCK))
    {
        ::inotify_add_watch(descriptor_, folder.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() { ::close(descriptor_); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool SawAnyOpen() const
    {
        char buffer[4096];
        return ::read(descriptor_, buffer, sizeof buffer) > 0;
    }

private:
    int descriptor_;
};

}  // namespace facetry::test
