/*
 * Takes the smaller of the machine's physical memory and, on Linux, the limit of the process's
 * control group, with a fixed size as the answer when neither can be read.
 */
#include "platform/usable_memory.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <string>

namespace facetry {

namespace {

constexpr std::uint64_t kFallbackBytes = 2ULL << 30;

std::optional<std::uint64_t> PhysicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return std::nullopt;
    }
    // Widened before multiplying, so the product does not overflow where long has 32 bits.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

#ifdef __linux__
// The limit of the unified control group the process belongs to ("0::/path" in
// /proc/self/cgroup); none when there is no such group or it sets no limit ("max").
std::optional<std::uint64_t> ControlGroupLimitBytes()
{
    std::ifstream membership("/proc/self/cgroup");
    std::string line;
    while (std::getline(membership, line)) {
        if (!line.starts_with("0::/")) {
            continue;
        }
        // "0::/app" loses its first three characters, which gives /sys/fs/cgroup/app/memory.max.
        std::ifstream limitFile("/sys/fs/cgroup" + line.substr(3) + "/memory.max");
        std::string text;
        if (!(limitFile >> text) || text == "max") {
            return std::nullopt;
        }
        std::uint64_t limit = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
        // The whole text must be one number; a limit of 0 is refused too, which keeps the final
        // result above 0.
        if (error != std::errc() || end != text.data() + text.size() || limit == 0) {
            return std::nullopt;
        }
        return limit;
    }
    return std::nullopt;
}
#endif

}  // namespace

std::uint64_t UsableMemoryBytes()
{
    std::optional<std::uint64_t> bytes = PhysicalMemoryBytes();
#ifdef __linux__
    if (const auto limit = ControlGroupLimitBytes()) {
        // 16 GiB of memory with a limit of 4 GiB gives 4 GiB.
        bytes = bytes ? std::min(*bytes, *limit) : *limit;
    }
#endif
    return bytes.value_or(kFallbackBytes);
}

}  // namespace facetry
