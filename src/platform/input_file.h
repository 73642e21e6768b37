#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace facetry {

enum class InputFileKind { Regular, Folder, Other };

// A file opened for reading, closed when this goes. Opening never waits: a FIFO that nobody
// writes to is opened and reported as Other at once. Once a regular file is open, reads may wait
// for the disk as usual.
class InputFile {
public:
    explicit InputFile(const std::filesystem::path& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // 0 when the file is open and examined; otherwise the errno value of the failed step.
    int Error() const { return error_; }
    InputFileKind Kind() const { return kind_; }
    std::uint64_t Size() const { return size_; }

    // Reads up to `length` bytes (at most 1 GiB per call); the count read, 0 at the end of the
    // file, or -1 with errno set.
    std::ptrdiff_t Read(char* buffer, std::size_t length);

private:
    int descriptor_ = -1;
    int error_ = 0;
    InputFileKind kind_ = InputFileKind::Other;
    std::uint64_t size_ = 0;
};

}  // namespace facetry
