// Process entry. No arguments opens the window from its module (or, in a build without it,
// says so on the error stream and returns 1, as when the module is missing); one or more
// arguments, even a single empty one, run the command-line converter on the console or
// redirected streams the process was started with.
#include <future>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "engine/ico_builder.h"
#include "platform/console_output.h"
#include "platform/memory_release.h"
#include "platform/process_arguments.h"
#include "platform/stop_requests.h"

#ifdef FACETRY_HAVE_GUI
#include "app/window_launcher.h"
#endif

// What a small picture's conversion takes of the heap, about: its buffers then find their pages
// in place (platform/memory_release.h). A larger picture's buffers come in huge pages anyway.
constexpr std::size_t kPrefaultBytes = std::size_t{4} << 20;

int main(int argc, char** argv)
{
    if (argc <= 1) {
#ifdef FACETRY_HAVE_GUI
        return facetry::RunWindowFromModule(argc, argv);
#else
        facetry::InitializeConsoleOutput();
        facetry::WriteErrorLine(
            "The window is not part of this build of FacetryICO. The command line works without it: "
            "FacetryICO --help.");
        facetry::FlushConsoleSinks();
        return 1;
#endif
    }

    facetry::InitializeConsoleOutput();
    // Ctrl+C and its kin stop the run cleanly: no new picture, no temporary file left, the
    // summary so far. Before any other thread starts, so that all of them leave the request
    // to the one that waits for it.
    facetry::HandleStopRequests([](int) {
        facetry::CliRunner::StopRun(&facetry::IcoBuilder::AbandonUnfinishedConversions);
        facetry::FlushConsoleSinks();
    });
    // UTF-8 from the system's own form of the arguments (on Windows the wide command line).
    std::vector<std::string> args = facetry::ProcessArguments(argc, argv);
    const auto convert = [](const std::filesystem::path& input, const facetry::IconDestination& destination,
                            std::span<const std::uint32_t> sizes, facetry::IconShape shape) {
        return facetry::IcoBuilder::ConvertImageToIcoFile(input, destination, sizes, shape, {});
    };
    facetry::CliRunner::BatchMemory memory{&facetry::EstimateConversionFootprint, facetry::ConcurrentFootprintBudget()};
    std::future<int> run = facetry::CliRunner::RunAsync(std::move(args), convert, std::move(memory));
    // While the runner reads the arguments and the first picture, this thread, which would only
    // wait, makes the engine's worker threads and has the heap's first pages put in place: the
    // first picture's frames would otherwise wait for both.
    facetry::IcoBuilder::StartWorkerThreads();
    facetry::PrefaultAllocatorMemory(kPrefaultBytes);
    const int exitCode = run.get();
    facetry::FlushConsoleSinks();
    return exitCode;
}
