#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace facetry {

// Small files kept whole, such as settings.json.

// The first `maxBytes` bytes of `path` (all of it when it is shorter), read only when the name
// leads to a regular file: a link to a regular file is followed, but a FIFO, device, socket or
// folder is never read from, and opening never waits for a writer. Nothing when the file is
// missing, cannot be opened or is not regular, or when a read fails.
std::optional<std::string> ReadSmallRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

// Replaces `path` with a file holding exactly `bytes`, through an AtomicFile: written whole
// beside it, pushed to the disk and renamed over `path` (the folder then flushed too), so that
// at every moment `path` is either the old file or the whole new one. A link named `path` is replaced by the new file;
// nothing is ever written through it. A regular file replaced keeps its permission bits. When
// `path` is something else (a FIFO, a device, a folder) it is left alone and nothing is
// written. False on any failure, with no temporary file left and `path` as it was.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);

// A fresh name for a temporary file beside `target`: a dot, the target's name (shortened when
// the whole would be longer than a file name may be), a random tag and ".tmp". Each call gives
// another tag.
std::filesystem::path TemporaryPathBeside(const std::filesystem::path& target);

}  // namespace facetry
