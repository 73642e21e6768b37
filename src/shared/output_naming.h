#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace facetry {

// The first free output path for `input` in `folder`: base.ico, else "base (1).ico",
// "base (2).ico", ... where base is the input's file name without its last extension
// ("icon.small.png" gives "icon.small"). Only files count as taken; a folder called
// "photo.ico" does not move the name on. An empty folder gives a bare file name, relative to
// the working folder. Nothing reserves the name: the icon writer claims it when the icon is
// done (IconDestination::NewFile), and asks again when another program took it first.
std::filesystem::path GenerateUniqueIcoPath(const std::filesystem::path& input, const std::filesystem::path& folder);

// The same, also passing over every candidate for which `reserved` holds: names already given
// to pictures of the same run that are still being converted.
std::filesystem::path GenerateUniqueIcoPath(const std::filesystem::path& input, const std::filesystem::path& folder,
                                            const std::function<bool(const std::filesystem::path&)>& reserved);

// An output folder that could not be made: a readable message ("Could not create the folder
// '/full/path': access is denied.") and the system's error code.
class OutputFolderError : public std::runtime_error {
public:
    OutputFolderError(const std::string& message, std::error_code code) : std::runtime_error(message), code_(code) {}
    const std::error_code& Code() const noexcept { return code_; }

private:
    std::error_code code_;
};

// Creates the output folder and the folders above it that are missing; an existing folder is
// fine. Throws OutputFolderError when it cannot.
void CreateOutputFolder(const std::filesystem::path& folder);

}  // namespace facetry
