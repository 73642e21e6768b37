// Process entry. No arguments opens the window from its module (or, in a build without it,
// prints the help text); one or more arguments, even a single empty one, run the command-line
// converter on the console or redirected streams the process was started with.
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "engine/ico_builder.h"
#include "platform/console_output.h"
#include "platform/process_arguments.h"
#include "resources/strings.h"

#ifdef FACETRY_HAVE_GUI
#include "app/window_launcher.h"
#endif

int main(int argc, char** argv)
{
    if (argc <= 1) {
#ifdef FACETRY_HAVE_GUI
        return facetry::RunWindowFromModule(argc, argv);
#else
        facetry::InitializeConsoleOutput();
        facetry::Strings::PrintCliHelp();
        facetry::FlushConsoleSinks();
        return 0;
#endif
    }

    facetry::InitializeConsoleOutput();
    // UTF-8 from the system's own form of the arguments (on Windows the wide command line).
    std::vector<std::string> args = facetry::ProcessArguments(argc, argv);
    const int exitCode = facetry::CliRunner::RunAsync(std::move(args), &facetry::IcoBuilder::ConvertImageToIco).get();
    facetry::FlushConsoleSinks();
    return exitCode;
}
