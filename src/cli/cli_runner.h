#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/icon_shape.h"

namespace facetry {

// One conversion: reads the picture at the first path and writes an icon with the sizes and
// shape to the second; throws with a readable message on failure. The program passes
// IcoBuilder::ConvertImageToIco.
using IconConverter = std::function<void(const std::filesystem::path& inputPath, const std::filesystem::path& outputPath,
                                         std::span<const std::uint32_t> sizes, IconShape shape)>;

// The command-line face: options, input expansion, one conversion after another, one result
// line per image and a summary. Prints through the console sinks (InitializeConsoleOutput).
class CliRunner {
public:
    // Runs the whole command line (arguments without the program name) on a thread of its own;
    // the future yields the exit code: 0, or 1 for bad usage or any failed image.
    static std::future<int> RunAsync(std::vector<std::string> args, IconConverter convert);

    // The same run on the calling thread. Conversions run on worker threads: one at a time, or
    // with -j/--jobs N up to N at once, the output names still given and the result lines
    // still printed in the order of the images.
    static int Run(const std::vector<std::string>& args, const IconConverter& convert);

    // "-h", "--help", "-help", "/?", "/h", "/help" in any letter case.
    static bool IsHelpOption(std::string_view arg);
    // "-v", "--version", "-version", "/v", "/version" in any letter case.
    static bool IsVersionOption(std::string_view arg);

    // Prints "Facetry ICO " + the application version string to the output sink.
    static void PrintVersion();

    // The output path for one image: an explicit .ico target for a single image is used as is;
    // otherwise a free name (GenerateUniqueIcoPath) in the target folder, the .ico target's
    // folder, the "icons" folder beside the image (subfolder flag) or the image's own folder.
    static std::filesystem::path ResolveOutputPath(const std::filesystem::path& imagePath,
                                                   const std::optional<std::string>& outputTarget, bool subfolder,
                                                   bool singleImage);
    // The same, also passing over the free names for which `reserved` holds (see
    // GenerateUniqueIcoPath). An exact .ico target for a single image is used as is.
    static std::filesystem::path ResolveOutputPath(const std::filesystem::path& imagePath,
                                                   const std::optional<std::string>& outputTarget, bool subfolder,
                                                   bool singleImage,
                                                   const std::function<bool(const std::filesystem::path&)>& reserved);

    // The value of -s/--sizes: comma-separated unsigned decimals (empty pieces dropped, blanks
    // trimmed, a leading "+" allowed), each 1..256; de-duplicated and ascending. None when invalid.
    static std::optional<std::vector<std::uint32_t>> ParseSizes(std::string_view value);

    // The value of -c/--shape/--clip, already lower-cased. None when it names no shape.
    static std::optional<IconShape> ParseShape(std::string_view loweredValue);
};

}  // namespace facetry
