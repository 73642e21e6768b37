// Opens the folder of a file with the desktop's folder opener (platform/folder_opener.h),
// started directly from an argument array (no shell, no xdg-open: that one starts a web
// browser when nothing else opens folders), with its standard streams on /dev/null, and
// reaped in the background so that no zombie is left behind.
#include "platform/file_manager.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/folder_opener.h"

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
    const std::optional<DesktopApplication> opener = FindFolderOpener(DesktopDirectoriesFromEnvironment());
    if (!opener) {
        return false;
    }
    std::vector<std::string> arguments = FolderOpenerArguments(*opener, folder);
    if (arguments.empty()) {
        return false;
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return false;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t child = 0;
    const int result = posix_spawnp(&child, argv.front(), &actions, nullptr, argv.data(), environ);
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
