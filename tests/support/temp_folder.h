/*
 * Gives tests a place on disk and the helpers to fill and read it. TempFolder makes its folder on
 * construction and clears it away on destruction; WorkingFolder moves the whole process into a
 * folder and back. When both are used, declare the WorkingFolder second, so that it is destroyed
 * first and the process has left the folder before its removal. Both text helpers open files in
 * binary mode, so bytes come back exactly as written.
 */
#pragma once

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace facetry::test {

class TempFolder {
public:
    TempFolder()
    {
#ifdef _WIN32
        // No mkdtemp: a random name, taken only when no folder of that name was there.
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto candidate =
                base / ("facetry-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
            std::error_code ec;
            // An existing folder makes this return false without an error, so only a folder
            // created by this very call is accepted.
            if (std::filesystem::create_directory(candidate, ec)) {
                path_ = candidate;
                return;
            }
        }
        throw std::runtime_error("no temporary folder");
#else
        // mkdtemp writes the name it chose over the six X's, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "facetry-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
#endif
    }
    ~TempFolder()
    {
        // Errors land in ec, because an exception leaving a destructor would end the program.
        std::error_code ec;
        // Give back rights a test may have taken away, so that removal can see everything.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // Runs before the increment that steps into a folder, so a locked folder is open by
            // then.
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

private:
    std::filesystem::path path_;
};

// Makes a folder the working folder for the life of the object.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
};

inline void WriteTextFile(const std::filesystem::path& path, std::string_view contents)
{
    // A bare file name has no parent, and there is then no folder to create.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string ReadTextFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace facetry::test
