#pragma once

// Writing a finished icon to its file. A half-written icon never carries the icon's name: the
// bytes go to a file without a name (where the system offers one) or under a temporary name
// beside the target, reach the disk, and only then is the file named, replacing nothing it
// was not told to replace.
#include <cstdint>
#include <filesystem>
#include <span>

#include "engine/icon_destination.h"

namespace facetry {

// Writes `bytes` as the icon for `destination` and returns the name it was given. Throws
// FileError-style ConversionErrors with a readable message; on failure no file is left behind
// and nothing is replaced.
std::filesystem::path WriteIconFile(std::span<const std::uint8_t> bytes, const IconDestination& destination);

// For a process about to end at once: removes every temporary icon file still waiting for its
// name (with the temporaries of any other file being written whole: AbandonAtomicFiles) and
// lets no new one be made (a call to WriteIconFile then fails). Icons written without a name
// need nothing: they vanish with the process.
void RemoveUnfinishedIconFiles();

}  // namespace facetry
