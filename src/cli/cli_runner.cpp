#include "cli/cli_runner.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <thread>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "shared/image_files.h"
#include "shared/output_naming.h"
#include "platform/console_output.h"
#include "platform/path_identity.h"
#include "platform/path_text.h"
#include "platform/processor_count.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "resources/app_version.h"
#include "resources/strings.h"
#include "settings/app_settings.h"

namespace facetry {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHelpSwitches[] = {"-h", "--help", "-help", "/?", "/h", "/help"};
constexpr std::string_view kVersionSwitches[] = {"-v", "--version", "-version", "/v", "/version"};

struct ShapeSpelling {
    std::string_view text;
    IconShape shape;
};
constexpr ShapeSpelling kShapeSpellings[] = {
    {"square", IconShape::Square},  {"rect", IconShape::Square},    {"none", IconShape::Square},
    {"rounded", IconShape::Rounded}, {"round", IconShape::Rounded}, {"corner", IconShape::Rounded},
    {"win11", IconShape::Rounded},  {"circle", IconShape::Circle},  {"circ", IconShape::Circle},
};

struct RunOptions {
    std::optional<std::string> outputTarget;
    bool subfolder = false;
    IconShape shape = IconShape::Square;
    std::optional<std::vector<std::uint32_t>> sizes;
    std::vector<std::string> inputs;
    std::size_t jobs = 1;  // pictures converted at once
};

bool MatchesAny(std::string_view arg, const auto& switches)
{
    return std::any_of(std::begin(switches), std::end(switches),
                       [arg](std::string_view s) { return EqualsIgnoreAsciiCase(arg, s); });
}

// True when a file or folder of that name exists relative to the working folder.
bool EntryExists(const std::string& name)
{
    std::error_code ec;
    return fs::exists(PathFromUtf8(name), ec);
}

std::optional<std::uint32_t> ParseUnsigned(std::string_view text)
{
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;  // beyond the unsigned 32-bit range
    }
    return value;
}

std::string JoinSizes(const std::vector<std::uint32_t>& sizes)
{
    std::string text;
    for (const std::uint32_t size : sizes) {
        if (!text.empty()) {
            text += ", ";
        }
        text += std::to_string(size);
    }
    return text;
}

// Parses the arguments after the help and version checks. On the first error prints its
// message and returns none.
std::optional<RunOptions> ParseArguments(const std::vector<std::string>& args)
{
    RunOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "-o" || arg == "--output") {
            if (!hasValue) {
                WriteErrorLine(Strings::CliErrorMissingOutput());
                return std::nullopt;
            }
            options.outputTarget = args[++i];
        } else if (arg == "--subfolder") {
            options.subfolder = true;
        } else if (arg == "-s" || arg == "--sizes") {
            if (!hasValue) {
                WriteErrorLine(Strings::CliErrorMissingSizes());
                return std::nullopt;
            }
            options.sizes = CliRunner::ParseSizes(args[++i]);
            if (!options.sizes) {
                WriteErrorLine(Strings::CliErrorInvalidSizes());
                return std::nullopt;
            }
        } else if (arg == "-c" || arg == "--shape" || arg == "--clip") {
            if (!hasValue) {
                WriteErrorLine(Strings::CliErrorMissingShape());
                return std::nullopt;
            }
            const std::string lowered = ToLowerInvariant(args[++i]);
            const auto shape = CliRunner::ParseShape(lowered);
            if (!shape) {
                WriteErrorLine(Strings::FormatText(Strings::CliErrorInvalidShapeFormat(), {lowered}));
                return std::nullopt;
            }
            options.shape = *shape;
        } else if (arg == "-j" || arg == "--jobs") {
            if (!hasValue) {
                WriteErrorLine("Error: Missing argument for -j/--jobs option.");
                return std::nullopt;
            }
            const auto jobs = ParseUnsigned(TrimWhiteSpace(args[++i]));
            if (!jobs) {
                WriteErrorLine("Error: Invalid number of jobs. Use a whole number (0 = one per processor).");
                return std::nullopt;
            }
            options.jobs = *jobs == 0 ? AllowedProcessorCount() : *jobs;
        } else if (arg.starts_with('-')) {
            // Unknown options, a lone "-" and names that begin with "-" are passed over.
        } else {
            options.inputs.push_back(arg);
        }
    }
    return options;
}

// Expands files and folders into the images to convert, each once, in discovery order.
std::vector<fs::path> ExpandInputs(const std::vector<std::string>& inputs)
{
    std::vector<fs::path> images;
    std::unordered_set<std::string> taken;
    auto take = [&](const fs::path& image) {
        if (taken.insert(PathIdentityKey(image)).second) {
            images.push_back(image);
        }
    };
    for (const std::string& input : inputs) {
        const fs::path path = PathFromUtf8(input);
        if (IsExistingFolder(path)) {
            for (const fs::path& image : EnumerateSupportedImages(path)) {
                take(image);
            }
        } else if (IsExistingFile(path)) {
            if (!IsSupportedImageExtension(path)) {
                WriteErrorLine(Strings::FormatText(Strings::CliWarningSkippingFormat(), {input}));
            } else {
                take(path);
            }
        } else {
            WriteErrorLine(Strings::FormatText(Strings::CliWarningNotFoundFormat(), {input}));
        }
    }
    return images;
}

std::string ShapeLabel(IconShape shape)
{
    switch (shape) {
    case IconShape::Rounded:
        return Strings::CliShapeRounded();
    case IconShape::Circle:
        return Strings::CliShapeCircle();
    default:
        return std::string();
    }
}

// Converts one image on a worker thread and waits for it; errors come back to the caller.
void ConvertOnWorker(const IconConverter& convert, const fs::path& image, const fs::path& output,
                     const std::vector<std::uint32_t>& sizes, IconShape shape)
{
    std::async(std::launch::async, [&] { convert(image, output, sizes, shape); }).get();
}

// One picture of a concurrent run: its output name is given before any conversion starts, its
// result line is printed once every picture before it has printed its own.
struct BatchItem {
    fs::path output;
    std::string resolveError;  // naming the output failed
    bool done = false;
    bool ok = false;
    std::string message;       // the error's text when the conversion failed
};

void RunConcurrently(const std::vector<fs::path>& images, const RunOptions& options,
                     const std::vector<std::uint32_t>& sizes, const IconConverter& convert, int& succeeded, int& failed)
{
    // Names in the order of the images, each passing over the names given before it, so that
    // photo.png and photo.jpg get photo.ico and photo (1).ico as one at a time would.
    std::vector<BatchItem> items(images.size());
    std::set<std::string> reserved;
    const auto isReserved = [&](const fs::path& candidate) { return reserved.count(PathIdentityKey(candidate)) != 0; };
    for (std::size_t i = 0; i < images.size(); ++i) {
        try {
            items[i].output = CliRunner::ResolveOutputPath(images[i], options.outputTarget, options.subfolder,
                                                           false, isReserved);
            reserved.insert(PathIdentityKey(items[i].output));
        } catch (const std::exception& error) {
            items[i].resolveError = error.what();
        }
    }

    // At most `jobs` pictures are in memory at once; each worker takes the next image in order.
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;
    const auto work = [&] {
        for (;;) {
            std::size_t i;
            {
                std::lock_guard lock(mutex);
                if (next == images.size()) {
                    return;
                }
                i = next++;
            }
            BatchItem& item = items[i];
            bool ok = false;
            std::string message;
            try {
                if (!item.resolveError.empty()) {
                    throw std::runtime_error(item.resolveError);
                }
                const fs::path folder = item.output.parent_path();
                if (!folder.empty()) {
                    fs::create_directories(folder);
                }
                convert(images[i], item.output, sizes, options.shape);
                ok = true;
            } catch (const std::exception& error) {
                message = error.what();
            } catch (...) {
                message = "unknown error";
            }
            {
                std::lock_guard lock(mutex);
                item.ok = ok;
                item.message = std::move(message);
                item.done = true;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    const std::size_t count = std::min(options.jobs, images.size());
    for (std::size_t w = 0; w < count; ++w) {
        workers.emplace_back(work);
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return items[i].done; });
        }
        const std::string name = PathToUtf8(images[i].filename());
        if (items[i].ok) {
            WriteOutputLine("[OK] " + name + " -> " + PathToUtf8(items[i].output));
            ++succeeded;
        } else {
            WriteErrorLine("[FAILED] " + name + ": " + items[i].message);
            ++failed;
        }
    }
    for (auto& worker : workers) {
        worker.join();
    }
}

}  // namespace

bool CliRunner::IsHelpOption(std::string_view arg)
{
    return MatchesAny(arg, kHelpSwitches);
}

bool CliRunner::IsVersionOption(std::string_view arg)
{
    return MatchesAny(arg, kVersionSwitches);
}

void CliRunner::PrintVersion()
{
    WriteOutputLine("Facetry ICO " + GetAppVersionString());
}

std::optional<std::vector<std::uint32_t>> CliRunner::ParseSizes(std::string_view value)
{
    try {
        std::vector<std::uint32_t> sizes;
        std::size_t start = 0;
        while (true) {
            const auto comma = value.find(',', start);
            const std::string_view piece = value.substr(start, comma == std::string_view::npos ? comma : comma - start);
            if (!piece.empty()) {  // "16,,32" is fine; a piece that is only blanks is not
                const auto size = ParseUnsigned(TrimWhiteSpace(piece));
                if (!size) {
                    return std::nullopt;
                }
                sizes.push_back(*size);
            }
            if (comma == std::string_view::npos) {
                break;
            }
            start = comma + 1;
        }
        std::sort(sizes.begin(), sizes.end());
        sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
        if (sizes.empty() || !IsValidIconSize(sizes.front()) || !IsValidIconSize(sizes.back())) {
            return std::nullopt;
        }
        return sizes;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<IconShape> CliRunner::ParseShape(std::string_view loweredValue)
{
    for (const auto& spelling : kShapeSpellings) {
        if (spelling.text == loweredValue) {
            return spelling.shape;
        }
    }
    return std::nullopt;
}

fs::path CliRunner::ResolveOutputPath(const fs::path& imagePath, const std::optional<std::string>& outputTarget,
                                      bool subfolder, bool singleImage)
{
    return ResolveOutputPath(imagePath, outputTarget, subfolder, singleImage, [](const fs::path&) { return false; });
}

fs::path CliRunner::ResolveOutputPath(const fs::path& imagePath, const std::optional<std::string>& outputTarget,
                                      bool subfolder, bool singleImage,
                                      const std::function<bool(const fs::path&)>& reserved)
{
    const fs::path sourceFolder = imagePath.parent_path();
    if (outputTarget && !outputTarget->empty()) {
        const fs::path target = PathFromUtf8(*outputTarget);
        const bool namesIconFile = outputTarget->size() >= 4 &&
                                   EqualsIgnoreAsciiCase(std::string_view(*outputTarget).substr(outputTarget->size() - 4),
                                                         ".ico") &&
                                   !IsExistingFolder(target);
        if (namesIconFile && singleImage) {
            return target;  // the exact file: replaced when it exists, relative stays relative
        }
        if (namesIconFile) {
            return GenerateUniqueIcoPath(imagePath, FullPath(target).parent_path(), reserved);
        }
        return GenerateUniqueIcoPath(imagePath, target, reserved);
    }
    if (subfolder) {
        return GenerateUniqueIcoPath(imagePath, sourceFolder / "icons", reserved);
    }
    return GenerateUniqueIcoPath(imagePath, sourceFolder, reserved);
}

int CliRunner::Run(const std::vector<std::string>& args, const IconConverter& convert)
{
    // Help and version requests win over everything else.
    if (std::any_of(args.begin(), args.end(), [](const std::string& a) { return IsHelpOption(a); }) ||
        (args.size() == 1 && EqualsIgnoreAsciiCase(args[0], "help") && !EntryExists(args[0]))) {
        Strings::PrintCliHelp();
        return 0;
    }
    if (std::any_of(args.begin(), args.end(), [](const std::string& a) { return IsVersionOption(a); }) ||
        (args.size() == 1 && EqualsIgnoreAsciiCase(args[0], "version") && !EntryExists(args[0]))) {
        PrintVersion();
        return 0;
    }

    const std::optional<RunOptions> options = ParseArguments(args);
    if (!options) {
        return 1;
    }
    if (options->inputs.empty()) {
        WriteErrorLine(Strings::CliErrorNoInputs());
        Strings::PrintCliHelp();
        return 1;
    }
    const std::vector<std::uint32_t> sizes =
        options->sizes ? *options->sizes : std::vector<std::uint32_t>(kStandardIconSizes.begin(), kStandardIconSizes.end());

    const std::vector<fs::path> images = ExpandInputs(options->inputs);
    if (images.empty()) {
        WriteErrorLine(Strings::CliErrorNoValidImages());
        return 1;
    }

    WriteOutputLine("Facetry ICO CLI" + ShapeLabel(options->shape));
    WriteOutputLine(Strings::CliConvertingHeader(static_cast<int>(images.size()), JoinSizes(sizes)));

    int succeeded = 0;
    int failed = 0;
    const bool singleImage = images.size() == 1;
    if (options->jobs > 1 && images.size() > 1) {
        RunConcurrently(images, *options, sizes, convert, succeeded, failed);
        WriteOutputLine(Strings::CliFinishedSummary(succeeded, failed));
        return failed > 0 ? 1 : 0;
    }
    for (const fs::path& image : images) {
        const std::string name = PathToUtf8(image.filename());
        try {
            const fs::path output = ResolveOutputPath(image, options->outputTarget, options->subfolder, singleImage);
            const fs::path folder = output.parent_path();
            if (!folder.empty()) {
                fs::create_directories(folder);
            }
            ConvertOnWorker(convert, image, output, sizes, options->shape);
            WriteOutputLine("[OK] " + name + " -> " + PathToUtf8(output));
            ++succeeded;
        } catch (const std::exception& error) {
            WriteErrorLine("[FAILED] " + name + ": " + error.what());
            ++failed;
        } catch (...) {
            WriteErrorLine("[FAILED] " + name + ": unknown error");
            ++failed;
        }
    }

    WriteOutputLine(Strings::CliFinishedSummary(succeeded, failed));
    return failed > 0 ? 1 : 0;
}

std::future<int> CliRunner::RunAsync(std::vector<std::string> args, IconConverter convert)
{
    return std::async(std::launch::async,
                      [args = std::move(args), convert = std::move(convert)] { return Run(args, convert); });
}

}  // namespace facetry
