/*
 * Picks the name of an icon file and makes the folder it goes in. Picking a name reads the file
 * system but creates nothing, so the answer holds only for the moment it is given. Making the
 * folder turns a system error into a sentence for the user.
 */
#include "shared/output_naming.h"

#include <cerrno>
#include <cctype>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/path_text.h"

namespace facetry {

namespace {

// A file (or a link, even a broken one) sits at the path; a folder does not count.
bool IsTakenByFile(const std::filesystem::path& path)
{
    std::error_code ec;
    // The link itself is looked at first, so a broken link is seen; the second lookup follows it,
    // so a link to a folder leaves the name free. A path that cannot be looked up counts as free.
    const auto linkStatus = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::exists(linkStatus)) {
        return false;
    }
    return !std::filesystem::is_directory(std::filesystem::status(path, ec));
}

std::string BaseName(const std::filesystem::path& input)
{
    const std::string name = PathToUtf8(input.filename());
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Why a folder could not be made, as a clause.
std::string FolderFailureReason(const std::error_code& error)
{
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return "access is denied";
    }
    if (error == std::errc::read_only_file_system) {
        return "the disk is read-only";
    }
    if (error == std::errc::no_space_on_device) {
        return "there is not enough space on the disk";
    }
    if (error == std::errc::file_exists || error == std::errc::not_a_directory) {
        return "a file of that name is in the way";
    }
    if (error == std::errc::filename_too_long) {
        return "the path is too long";
    }
    std::string reason = error.message();
    // The reason follows a colon in the message, hence the small first letter; front() needs a
    // text that is not empty.
    if (!reason.empty()) {
        reason.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(reason.front())));
    }
    return reason;
}

}  // namespace

void CreateOutputFolder(const std::filesystem::path& folder)
{
    if (folder.empty()) {
        return;  // the working folder
    }
    std::error_code error;
    // The error code decides, not the returned bool, which is also false when the folder already
    // exists.
    std::filesystem::create_directories(folder, error);
    if (!error) {
        return;
    }
    std::error_code ignored;
    // A separate error code keeps the original cause intact for the message; if no absolute path
    // can be had, the folder is shown as given.
    const std::filesystem::path full = std::filesystem::absolute(folder, ignored);
    throw OutputFolderError("Could not create the folder '" + PathToUtf8(full.empty() ? folder : full) +
                             "': " + FolderFailureReason(error) + ".", error);
}

std::filesystem::path GenerateUniqueIcoPath(const std::filesystem::path& input, const std::filesystem::path& folder)
{
    return GenerateUniqueIcoPath(input, folder, [](const std::filesystem::path&) { return false; });
}

std::filesystem::path GenerateUniqueIcoPath(const std::filesystem::path& input, const std::filesystem::path& folder,
                                            const std::function<bool(const std::filesystem::path&)>& reserved)
{
    const std::string base = BaseName(input);
    std::filesystem::path candidate = folder / PathFromUtf8(base + ".ico");
    // Each try starts again from the base: with photo.ico and "photo (1).ico" taken, the result is
    // "photo (2).ico". The callback is asked only about names no file holds, and must turn down
    // some candidate for the loop to end.
    for (unsigned long long n = 1; IsTakenByFile(candidate) || reserved(candidate); ++n) {
        candidate = folder / PathFromUtf8(base + " (" + std::to_string(n) + ").ico");
    }
    return candidate;
}

}  // namespace facetry
