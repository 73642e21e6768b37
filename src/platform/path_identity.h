#pragma once

#include <filesystem>
#include <string>

namespace facetry {

// The full form of a path: made absolute against the current working folder and lexically
// normalised ("a/./b/../c.png" -> "/cwd/a/c.png"). Symbolic links are not resolved.
std::filesystem::path FullPath(const std::filesystem::path& path);

// The same against `currentDirectory` (an absolute path), for callers that take the full form
// of many paths and read the current working folder once. A path that the folder cannot
// complete (on Windows, one on a drive of its own without a root: "D:photo.png") is completed
// as FullPath does.
std::filesystem::path FullPath(const std::filesystem::path& path, const std::filesystem::path& currentDirectory);

// A key under which two paths naming the same entry compare equal: the full path, compared
// exactly on POSIX (the file system tells case apart) and without regard to case on Windows.
std::string PathIdentityKey(const std::filesystem::path& path);
// The same with relative paths completed against `currentDirectory` (see FullPath).
std::string PathIdentityKey(const std::filesystem::path& path, const std::filesystem::path& currentDirectory);
// The key of a path that is already full.
std::string FullPathIdentityKey(const std::filesystem::path& fullPath);

// Whether a file-name pattern such as "*.png" tells case apart in the desktop's own file
// dialogs: it does on POSIX desktops (the GTK dialog), it does not on Windows.
bool FileNamePatternsMatchCase();

inline bool IsSamePath(const std::filesystem::path& a, const std::filesystem::path& b)
{
    return PathIdentityKey(a) == PathIdentityKey(b);
}

}  // namespace facetry
