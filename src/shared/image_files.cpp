/*
 * Tells input pictures by the end of their names alone, without opening them, and answers whether
 * a path is a folder or something else, with lookup errors counting as no.
 */
#include "shared/image_files.h"

#include <system_error>

#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/text_case.h"

namespace facetry {

std::string ImageExtension(const std::filesystem::path& path)
{
    const std::string name = PathToUtf8(path.filename());
    // Unlike path::extension(), this treats a leading dot as the start of an extension: a file
    // named just ".png" gives ".png", not an empty text.
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool IsSupportedImageExtension(const std::filesystem::path& path)
{
    const std::string extension = ImageExtension(path);
    for (const std::string_view supported : kSupportedImageExtensions) {
        if (EqualsIgnoreAsciiCase(extension, supported)) {
            return true;
        }
    }
    return false;
}

bool IsExistingFolder(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool IsExistingFile(const std::filesystem::path& path)
{
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A link is followed, so a broken one does not count. The error is tested first because a
    // status of unknown type would pass exists().
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::vector<std::filesystem::path> EnumerateSupportedImages(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> images;
    ForEachFileRecursive(folder, [&images](const std::filesystem::path& file) {
        if (IsSupportedImageExtension(file)) {
            images.push_back(file);
        }
    });
    return images;
}

}  // namespace facetry
