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
#include "shared/showable_text.h"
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

// A line that may quote a file name, shown so that no name can start a new line or send the
// terminal commands.
void PrintLine(std::string_view text)
{
    WriteOutputLine(ShowableText(text));
}

void PrintErrorLine(std::string_view text)
{
    WriteErrorLine(ShowableText(text));
}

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
    std::optional<std::size_t> jobs;  // the most pictures converted at once, when -j/--jobs gives it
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
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (optionsEnded) {
            options.inputs.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;  // everything after it is a picture or folder, "-x.png" too
        } else if (arg == "-o" || arg == "--output") {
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
                PrintErrorLine(Strings::FormatText(Strings::CliErrorInvalidShapeFormat(), {lowered}));
                return std::nullopt;
            }
            options.shape = *shape;
        } else if (arg == "-j" || arg == "--jobs") {
            if (!hasValue) {
                WriteErrorLine(Strings::CliErrorMissingJobs());
                return std::nullopt;
            }
            const auto jobs = ParseUnsigned(TrimWhiteSpace(args[++i]));
            if (!jobs) {
                WriteErrorLine(Strings::CliErrorInvalidJobs());
                return std::nullopt;
            }
            options.jobs = *jobs;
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
                PrintErrorLine(Strings::FormatText(Strings::CliWarningSkippingFormat(), {input}));
            } else {
                take(path);
            }
        } else {
            PrintErrorLine(Strings::FormatText(Strings::CliWarningNotFoundFormat(), {input}));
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

// One picture of a run: its first choice of output name is given before any conversion
// starts; its result line is printed once every picture before it has printed its own.
struct RunItem {
    fs::path image;
    IconDestination destination;
    std::string resolveError;  // naming the output failed
    bool done = false;
    bool named = false;        // the icon has its name, whether or not the worker is done
    bool reported = false;
    bool ok = false;
    fs::path written;          // where the icon went
    std::string message;       // the error's text when the conversion failed
};

// The state of the run in progress, shared by the runner's thread, its workers and a stop
// request (CliRunner::StopRun), all under one lock.
struct RunState {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<RunItem> items;
    std::set<std::string> reservedNames;  // output names given to this run's pictures
    std::size_t next = 0;                 // the next picture a worker takes
    std::size_t admitted = 0;             // pictures let in to convert, in their order
    std::size_t converting = 0;           // of those, the ones not done yet
    ConversionFootprint inFlight;         // what those hold together, as estimated
    int succeeded = 0;
    int failed = 0;
    bool stopping = false;                // no new picture starts; the stop request prints
};

std::mutex currentRunLock;
RunState* currentRun = nullptr;

// Prints one finished picture's line and counts it; under the run's lock.
void ReportItem(RunState& state, RunItem& item)
{
    item.reported = true;
    const std::string name = PathToUtf8(item.image.filename());
    if (item.ok) {
        PrintLine("[OK] " + name + " -> " + PathToUtf8(item.written));
        ++state.succeeded;
    } else {
        PrintErrorLine("[FAILED] " + name + ": " + item.message);
        ++state.failed;
    }
}

// Names in the order of the images, each passing over the names given before it, so that
// photo.png and photo.jpg get photo.ico and photo (1).ico. A name is only a first choice: the
// icon takes it when it is done, and takes the next free one (passing over this run's names
// too) when another program has taken it meanwhile. A single picture with an exact .ico
// target replaces that file.
void NameOutputs(RunState& state, const RunOptions& options, bool singleImage)
{
    const auto isReserved = [&state](const fs::path& candidate) {
        return state.reservedNames.count(PathIdentityKey(candidate)) != 0;
    };
    for (RunItem& item : state.items) {
        try {
            const fs::path output =
                CliRunner::ResolveOutputPath(item.image, options.outputTarget, options.subfolder, singleImage, isReserved);
            item.destination.Named = [&state, &item](const fs::path& name) {
                const std::lock_guard hold(state.lock);
                item.named = true;
                item.written = name;
            };
            if (singleImage && options.outputTarget && output == PathFromUtf8(*options.outputTarget)) {
                item.destination.Path = output;
                item.destination.ReplaceExisting = true;
                continue;
            }
            state.reservedNames.insert(PathIdentityKey(output));
            item.destination.Path = output;
            item.destination.ReplaceExisting = false;
            item.destination.NextFreeName = [&state, isReserved, image = item.image, folder = output.parent_path()] {
                const std::lock_guard hold(state.lock);
                const fs::path next = GenerateUniqueIcoPath(image, folder, isReserved);
                state.reservedNames.insert(PathIdentityKey(next));
                return next;
            };
        } catch (const std::exception& error) {
            item.resolveError = error.what();
        }
    }
}

// Takes the next picture and converts it, until none is left or the run is stopping. A picture
// is let in, in the order of the pictures, once what the pictures being converted hold leaves
// room for its footprint within the budget; one over the budget alone waits until it can run
// alone.
void ConvertPictures(RunState& state, const RunOptions& options, const std::vector<std::uint32_t>& sizes,
                     const IconConverter& convert, const CliRunner::BatchMemory& memory)
{
    for (;;) {
        std::size_t index = 0;
        {
            const std::lock_guard hold(state.lock);
            if (state.stopping || state.next == state.items.size()) {
                return;
            }
            index = state.next++;
        }
        RunItem& item = state.items[index];
        const ConversionFootprint footprint = memory.Estimate ? memory.Estimate(item.image) : ConversionFootprint{};
        {
            std::unique_lock hold(state.lock);
            state.changed.wait(hold, [&] {
                return state.stopping ||
                       (state.admitted == index &&
                        (state.converting == 0 || state.inFlight.FitsWith(footprint, memory.Budget)));
            });
            if (state.stopping) {
                return;
            }
            ++state.admitted;
            ++state.converting;
            state.inFlight += footprint;
        }
        state.changed.notify_all();  // the next picture may fit beside this one

        bool ok = false;
        fs::path written;
        std::string message;
        try {
            if (!item.resolveError.empty()) {
                throw std::runtime_error(item.resolveError);
            }
            CreateOutputFolder(item.destination.Path.parent_path());
            written = convert(item.image, item.destination, sizes, options.shape);
            ok = true;
        } catch (const std::exception& error) {
            message = error.what();
        } catch (...) {
            message = Strings::FormatText(Strings::FailureOtherFormat(), {PathToUtf8(item.image.filename())});
        }
        {
            const std::lock_guard hold(state.lock);
            --state.converting;
            state.inFlight -= footprint;
            // A conversion that fails once the run is stopping was cut short by the stop, as a
            // rule: its picture is left unfinished, neither done nor failed.
            if (ok || !state.stopping) {
                item.ok = ok;
                if (ok) {
                    item.written = std::move(written);
                }
                item.message = std::move(message);
                item.done = true;
            }
        }
        state.changed.notify_all();
    }
}

// Converts the pictures on worker threads, as many at once as `slots` and the memory budget
// allow, and prints their lines in the order of the pictures as they finish. The runner's own
// thread only prints: the workers do the conversions, so that a conversion never holds up a
// line. Ends with the summary line; the exit code.
int ConvertAll(const std::vector<fs::path>& images, const RunOptions& options, const std::vector<std::uint32_t>& sizes,
               const IconConverter& convert, const CliRunner::BatchMemory& memory)
{
    RunState state;
    state.items.resize(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        state.items[i].image = images[i];
    }
    NameOutputs(state, options, images.size() == 1);
    {
        const std::lock_guard hold(currentRunLock);
        currentRun = &state;
    }

    // -j 0 and no -j at all: one picture per processor, as memory allows.
    std::size_t slots = options.jobs.value_or(0);
    if (slots == 0) {
        slots = AllowedProcessorCount();
    }
    slots = std::min({slots, CliRunner::kMaxJobs, images.size()});
    // With one slot the pictures take their turns whatever their size: no footprint to read.
    const CliRunner::BatchMemory oneAtATime;
    const CliRunner::BatchMemory& admission = slots == 1 ? oneAtATime : memory;
    std::vector<std::thread> workers;
    for (std::size_t w = 0; w < slots; ++w) {
        workers.emplace_back([&] { ConvertPictures(state, options, sizes, convert, admission); });
    }
    {
        std::unique_lock hold(state.lock);
        for (RunItem& item : state.items) {
            state.changed.wait(hold, [&] { return item.done || state.stopping; });
            if (state.stopping) {
                break;  // the stop request prints what is left
            }
            ReportItem(state, item);
        }
    }
    for (auto& worker : workers) {
        worker.join();
    }
    // After a stop request this lock is never free again: the request prints the summary and
    // ends the process.
    const std::lock_guard hold(currentRunLock);
    currentRun = nullptr;
    WriteOutputLine(Strings::CliFinishedSummary(state.succeeded, state.failed));
    return state.failed > 0 ? 1 : 0;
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

int CliRunner::Run(const std::vector<std::string>& args, const IconConverter& convert, const BatchMemory& memory)
{
    // Help and version requests win over everything else, but for names after "--".
    const auto optionsEnd = std::find(args.begin(), args.end(), std::string("--"));
    if (std::any_of(args.begin(), optionsEnd, [](const std::string& a) { return IsHelpOption(a); }) ||
        (args.size() == 1 && EqualsIgnoreAsciiCase(args[0], "help") && !EntryExists(args[0]))) {
        Strings::PrintCliHelp();
        return 0;
    }
    if (std::any_of(args.begin(), optionsEnd, [](const std::string& a) { return IsVersionOption(a); }) ||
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

    return ConvertAll(images, *options, sizes, convert, memory);
}

void CliRunner::StopRun(const std::function<void()>& abandonConversions)
{
    // Taken for good: the run in progress prints nothing more and never returns.
    currentRunLock.lock();
    RunState* state = currentRun;
    if (state == nullptr) {
        abandonConversions();
        return;
    }
    {
        const std::lock_guard hold(state->lock);
        state->stopping = true;
    }
    state->changed.notify_all();
    abandonConversions();  // from here on no icon is given its name
    const std::lock_guard hold(state->lock);
    for (RunItem& item : state->items) {
        if (item.reported) {
            continue;
        }
        if (item.named && !item.done) {
            item.ok = true;  // its icon is whole on disk; only the worker's last step is missing
            item.done = true;
        }
        if (item.done) {
            ReportItem(*state, item);
        }
    }
    WriteOutputLine(Strings::CliFinishedSummary(state->succeeded, state->failed));
}

std::future<int> CliRunner::RunAsync(std::vector<std::string> args, IconConverter convert, BatchMemory memory)
{
    return std::async(std::launch::async, [args = std::move(args), convert = std::move(convert),
                                           memory = std::move(memory)] { return Run(args, convert, memory); });
}

}  // namespace facetry
