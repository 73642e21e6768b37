// Opens the folder of a file with xdg-open. The program is started directly from an
// argument array (no shell), with its standard streams on /dev/null, and reaped in the
// background so that no zombie is left behind.
#include "platform/file_manager.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <string>
#include <system_error>
#include <thread>

extern char** environ;

namespace facetry {

bool ShowInFileManager(const std::filesystem::path& file)
{
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(file, ec);
    if (ec) {
        return false;
    }
    folder = folder.parent_path();
    if (!std::filesystem::is_directory(folder, ec)) {
        return false;
    }

    std::string program = "xdg-open";
    std::string argument = folder.string();
    char* argv[] = {program.data(), argument.data(), nullptr};

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return false;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t child = 0;
    const int result = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        return false;
    }
    std::thread([child] {
        int status = 0;
        ::waitpid(child, &status, 0);
    }).detach();
    return true;
}

}  // namespace facetry
