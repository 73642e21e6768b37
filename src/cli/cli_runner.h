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

#include "engine/conversion_footprint.h"
#include "engine/icon_destination.h"
#include "engine/icon_shape.h"

namespace facetry {

// One conversion: reads the picture at the path and writes an icon with the sizes and shape
// to the destination; returns the name the icon was given, throws with a readable message on
// failure. The program passes IcoBuilder::ConvertImageToIcoFile.
using IconConverter =
    std::function<std::filesystem::path(const std::filesystem::path& inputPath, const IconDestination& destination,
                                        std::span<const std::uint32_t> sizes, IconShape shape)>;

// The command-line face: options, input expansion, the conversions, one result line per image
// and a summary. Prints through the console sinks (InitializeConsoleOutput).
//
// The threads of a run: the process's main thread starts the run (RunAsync) and, while the run
// reads its arguments, makes the engine's pool of worker threads; then it only waits. The run's
// own thread names the outputs and prints every line. A worker thread per slot (one per
// processor, or -j/--jobs N) converts one picture after another; each picture's frames are
// spread over the engine's pool. Ctrl+C reaches StopRun on the thread that waits for stop
// requests.
class CliRunner {
public:
    // The most pictures -j/--jobs converts at once; a larger number means this many. Each
    // picture in flight holds its decoded pixels, and beyond the processors there is nothing
    // to gain.
    static constexpr std::size_t kMaxJobs = 64;

    // How many pictures fit in memory side by side: each picture's footprint, told from its
    // file before it is decoded, and what all pictures in flight may hold together. Without an
    // estimate every picture counts as nothing and only the slots bound a batch.
    struct BatchMemory {
        std::function<ConversionFootprint(const std::filesystem::path&)> Estimate;
        ConversionFootprint Budget;
    };

    // Runs the whole command line (arguments without the program name) on a thread of its own;
    // the future yields the exit code: 0, or 1 for bad usage or any failed image.
    static std::future<int> RunAsync(std::vector<std::string> args, IconConverter convert, BatchMemory memory = {});

    // The same run on the calling thread. Conversions run on worker threads, as many at once as
    // the slots (-j/--jobs N, or one per processor) and `memory` allow, the output names still
    // given and the result lines still printed in the order of the images.
    static int Run(const std::vector<std::string>& args, const IconConverter& convert, const BatchMemory& memory = {});

    // A request to stop (Ctrl+C): no further picture starts, `abandonConversions` removes what
    // the conversions still running have left on disk and stops them from naming an icon, the
    // lines of the pictures already done and the summary so far are printed. The run in
    // progress then prints nothing more and never returns: the caller ends the process.
    static void StopRun(const std::function<void()>& abandonConversions);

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
