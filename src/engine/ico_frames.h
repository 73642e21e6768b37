#pragma once

// Reading a written icon back: every frame of an .ico file as plain RGBA pixels, for the
// window's previews and for tests. The engine's own decoding rules apply (ImageMagick under
// the program's policy, the format named explicitly, nothing read through a file name).

#include <filesystem>
#include <vector>

#include "engine/rgba_buffer.h"

namespace facetry {

// The frames of the icon at `path`, in the order the file lists them. Throws with a readable
// message when the file is missing or unreadable, is no icon, or holds no frame.
std::vector<RgbaBuffer> ReadIcoFrames(const std::filesystem::path& path);

}  // namespace facetry
