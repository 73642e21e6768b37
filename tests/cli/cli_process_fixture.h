#pragma once

// Runs the real FacetryICO program on folders and images the tests make.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace facetry::test {

class CliProcessTest : public ::testing::Test {
protected:
    // Runs the program in the test's folder with FACETRY_LANG set (English unless asked).
    ChildResult Run(std::vector<std::string> args, const char* language = "en",
                    const std::filesystem::path& workingDirectory = {})
    {
        ChildOptions options;
        options.args = std::move(args);
        options.workingDirectory = workingDirectory.empty() ? temp_.Path() : workingDirectory;
        options.environment = {{"FACETRY_LANG", std::string(language)}};
        return RunChild(Program(), options);
    }

    ChildResult RunWith(ChildOptions options)
    {
        if (options.workingDirectory.empty()) {
            options.workingDirectory = temp_.Path();
        }
        if (!options.environment.count("FACETRY_LANG")) {
            options.environment["FACETRY_LANG"] = "en";
        }
        return RunChild(Program(), options);
    }

    // Runs the program with a temporary folder of its own, tmp/ in the test's folder (made
    // here), so that the test can see it left nothing there.
    ChildResult RunWithOwnTemporaryFolder(std::vector<std::string> args)
    {
        std::filesystem::create_directories(Path("tmp"));
        ChildOptions options;
        options.args = std::move(args);
        options.environment = {{"TMPDIR", Path("tmp").string()}, {"MAGICK_TEMPORARY_PATH", Path("tmp").string()}};
        return RunWith(options);
    }

    static std::filesystem::path Program() { return FACETRY_TEST_EXE; }

    // A copy of the program at `program`, with the image library's module beside it when the
    // build has one.
    static void CopyProgram(const std::filesystem::path& program)
    {
        std::filesystem::create_directories(program.parent_path());
        std::filesystem::copy_file(Program(), program);
        for (const auto& entry : std::filesystem::directory_iterator(Program().parent_path())) {
            if (entry.path().filename().string().rfind("libfacetry_image_library", 0) == 0) {
                std::filesystem::copy_file(entry.path(), program.parent_path() / entry.path().filename());
            }
        }
    }

    std::filesystem::path Path(const std::filesystem::path& relative) const { return temp_ / relative; }
    void Image(const std::filesystem::path& relative) const { WriteTestImage(temp_ / relative); }
    void Garbage(const std::filesystem::path& relative) const { WriteGarbageImage(temp_ / relative); }
    bool Exists(const std::filesystem::path& relative) const { return std::filesystem::exists(temp_ / relative); }

    TempFolder temp_;
};

}  // namespace facetry::test
