#include "platform/small_file.h"

#include <atomic>
#include <cerrno>
#include <random>
#include <sstream>

#include "platform/input_file.h"

namespace facetry {

std::optional<std::string> ReadSmallRegularFile(const std::filesystem::path& path, std::size_t maxBytes)
{
    InputFile file(path);
    if (file.Error() != 0 || file.Kind() != InputFileKind::Regular) {
        return std::nullopt;
    }
    std::string bytes(maxBytes, '\0');
    std::size_t filled = 0;
    while (filled < maxBytes) {
        const std::ptrdiff_t got = file.Read(bytes.data() + filled, maxBytes - filled);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

std::filesystem::path TemporaryPathBeside(const std::filesystem::path& target)
{
    static std::atomic<unsigned> counter{0};
    std::random_device randomDevice;
    std::ostringstream tag;
    tag << '.' << std::hex << randomDevice() << counter++ << ".tmp";
    std::filesystem::path name(".");
    name += target.filename();
    name += tag.str();
    return target.parent_path() / name;
}

}  // namespace facetry
