#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace facetry {

// Walks `folder` and every folder below it at any depth and hands each file to `visit`, in
// the order the file system lists them; a folder's own files come before those of its
// subfolders, which are visited in turn (breadth first). Paths are `folder` joined with the
// names found, not made absolute.
// - Hidden entries (IsHiddenEntry) are left out: such files are not listed and such folders
//   are not entered, so nothing inside them is seen.
// - A folder that cannot be opened (no permission, vanished) is skipped without a message;
//   an error while listing a folder ends that folder only and the walk goes on.
// - Links to folders are not followed, so the walk always ends.
// Never throws for file-system reasons.
void ForEachFileRecursive(const std::filesystem::path& folder,
                          const std::function<void(const std::filesystem::path&)>& visit);

// Every file ForEachFileRecursive reaches, in the same order.
std::vector<std::filesystem::path> EnumerateFilesRecursive(const std::filesystem::path& folder);

}  // namespace facetry
