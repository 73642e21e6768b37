// Wide-character Windows functions: the temporary file is written with WriteFile, flushed with
// FlushFileBuffers and moved over the old name with MoveFileExW, which replaces a symbolic link
// itself rather than the file it points to.
#include "platform/small_file.h"

#include <algorithm>

#include "platform/win32_text.h"

namespace facetry {

bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes)
{
    // Only a file or a link (the link itself, never its target) is ever replaced; a folder is
    // left alone.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            return false;
        }
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }

    std::filesystem::path temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = TemporaryPathBeside(path);
        file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
                return false;
            }
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool done = true;
    while (done && !bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), std::size_t{1} << 30));
        done = ::WriteFile(file, bytes.data(), chunk, &written, nullptr) != 0 && written > 0;
        bytes.remove_prefix(written);
    }
    done = done && ::FlushFileBuffers(file) != 0;
    done = ::CloseHandle(file) != 0 && done;
    done = done &&
           ::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!done) {
        ::DeleteFileW(temporary.c_str());
    }
    return done;
}

}  // namespace facetry
