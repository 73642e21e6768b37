#pragma once

#include <cstdio>
#include <filesystem>

namespace facetry {

// Creates `path` and opens it for writing in binary mode, only when no file or folder of that
// name exists yet (never truncates or follows anything that is there). Nothing on failure, with
// errno set: EEXIST when the name is taken.
std::FILE* OpenNewFile(const std::filesystem::path& path);

// Pushes what was written to `file` (already flushed from its buffer) through to the disk, so
// that a file given its name afterwards never turns up empty after a power cut. errno on failure.
bool SyncFileToDisk(std::FILE* file);

// Pushes a folder's list of names through to the disk, so that a name just given to a file
// there lasts through a power cut. Does nothing where the folder cannot be opened, and on
// Windows, whose renames here write through.
void SyncFolderToDisk(const std::filesystem::path& folder);

// An open file in a folder that has no name yet (Linux's O_TMPFILE): if the process dies, or
// the file is closed before LinkUnnamedFile gave it a name, it is gone without a trace.
// Nothing where the system or the folder's file system cannot make one; the caller then
// writes under a temporary name instead.
std::FILE* OpenUnnamedFile(const std::filesystem::path& folder);

// Gives a file from OpenUnnamedFile the name `path`, only when that name is free. False with
// errno set otherwise: EEXIST when the name is taken.
bool LinkUnnamedFile(std::FILE* file, const std::filesystem::path& path);

// Gives the file `from` the name `to` only when no file of that name exists, in one step
// that no other process can come between. False with errno set otherwise: EEXIST when the
// name is taken.
bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives the file `from` the name `to`, replacing a file of that name in one step. False with
// errno set otherwise.
bool RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace facetry
