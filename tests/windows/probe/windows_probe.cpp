// The program's command-line face exactly as its entry runs it (console attachment, arguments
// from the wide command line, the runner, the final flush), with a stand-in for the engine that
// this build does not have. The stand-in reads the source through the platform layer and writes
// a small text "icon" that names the source, its bytes, the sizes and the shape, so a test can
// tell which conversion made which file. A source whose name holds "broken" fails.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_runner.h"
#include "platform/console_output.h"
#include "platform/input_file.h"
#include "platform/new_file.h"
#include "platform/path_text.h"
#include "platform/process_arguments.h"
#include "platform/stop_requests.h"

namespace {

std::filesystem::path WriteStandInIcon(const std::filesystem::path& input, const facetry::IconDestination& destination,
                                       std::span<const std::uint32_t> sizes, facetry::IconShape shape)
{
    const std::string name = facetry::PathToUtf8(input.filename());
    if (name.find("broken") != std::string::npos) {
        throw std::runtime_error("The stand-in converter does not take broken pictures.");
    }
    facetry::InputFile source(input);
    if (source.Error() != 0 || source.Kind() != facetry::InputFileKind::Regular) {
        throw std::runtime_error("The stand-in converter could not open '" + name + "'.");
    }
    std::string bytes(static_cast<std::size_t>(source.Size()), '\0');
    if (!bytes.empty() && source.Read(bytes.data(), bytes.size()) != static_cast<std::ptrdiff_t>(bytes.size())) {
        throw std::runtime_error("The stand-in converter could not read '" + name + "'.");
    }
    std::string text = "FACETRY STAND-IN ICON\nsource=" + name + "\nbytes=" + bytes + "\nsizes=";
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        text += (i == 0 ? "" : ",") + std::to_string(sizes[i]);
    }
    text += "\nshape=" + std::to_string(static_cast<int>(shape)) + "\n";

    // Written beside the target under a new name, then given the first free name (or renamed
    // over an exact target), as the engine does.
    const std::filesystem::path& output = destination.Path;
    const std::filesystem::path temporary = output.parent_path() / facetry::PathFromUtf8("." + facetry::PathToUtf8(output.filename()) + ".part");
    std::FILE* file = facetry::OpenNewFile(temporary);
    if (file == nullptr) {
        throw std::runtime_error("The stand-in converter could not create its file.");
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        throw std::runtime_error("The stand-in converter could not write its file.");
    }
    std::filesystem::path named = output;
    while (!(destination.ReplaceExisting ? facetry::RenameReplacing(temporary, named)
                                         : facetry::RenameWithoutReplacing(temporary, named))) {
        if (errno != EEXIST || !destination.NextFreeName) {
            std::filesystem::remove(temporary);
            throw std::runtime_error("The stand-in converter could not name its file.");
        }
        named = destination.NextFreeName();
    }
    return named;
}

}  // namespace

int main(int argc, char** argv)
{
    facetry::InitializeConsoleOutput();
    facetry::HandleStopRequests([](int) { facetry::CliRunner::StopRun([] {}); facetry::FlushConsoleSinks(); });
    std::vector<std::string> args = facetry::ProcessArguments(argc, argv);
    const int exitCode = facetry::CliRunner::RunAsync(std::move(args), &WriteStandInIcon).get();
    facetry::FlushConsoleSinks();
    return exitCode;
}
