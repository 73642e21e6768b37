// Process entry. No arguments opens the window (or, in a build without it, prints the help
// text); one or more arguments, even a single empty one, run the command-line converter on the
// console or redirected streams the process was started with.
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "platform/console_output.h"
#include "resources/strings.h"

#ifdef FACETRY_HAVE_GUI
#include "gui/app.h"
#endif

int main(int argc, char** argv)
{
    if (argc <= 1) {
#ifdef FACETRY_HAVE_GUI
        return facetry::RunGuiApplication(argc, argv);
#else
        facetry::InitializeConsoleOutput();
        facetry::Strings::PrintCliHelp();
        facetry::FlushConsoleSinks();
        return 0;
#endif
    }

    facetry::InitializeConsoleOutput();
    std::vector<std::string> args(argv + 1, argv + argc);
    const int exitCode = facetry::CliRunner::RunAsync(std::move(args)).get();
    facetry::FlushConsoleSinks();
    return exitCode;
}
