#include "shared/output_naming.h"

#include <string>
#include <system_error>

#include "platform/path_text.h"

namespace facetry {

namespace {

// A file (or a link, even a broken one) sits at the path; a folder does not count.
bool IsTakenByFile(const std::filesystem::path& path)
{
    std::error_code ec;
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

}  // namespace

std::filesystem::path GenerateUniqueIcoPath(const std::filesystem::path& input, const std::filesystem::path& folder)
{
    return GenerateUniqueIcoPath(input, folder, [](const std::filesystem::path&) { return false; });
}

std::filesystem::path GenerateUniqueIcoPath(const std::filesystem::path& input, const std::filesystem::path& folder,
                                            const std::function<bool(const std::filesystem::path&)>& reserved)
{
    const std::string base = BaseName(input);
    std::filesystem::path candidate = folder / PathFromUtf8(base + ".ico");
    for (unsigned long long n = 1; IsTakenByFile(candidate) || reserved(candidate); ++n) {
        candidate = folder / PathFromUtf8(base + " (" + std::to_string(n) + ").ico");
    }
    return candidate;
}

}  // namespace facetry
