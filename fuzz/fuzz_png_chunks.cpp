// Any bytes after a PNG signature: the walk over the chunks that leaves out unbounded
// compressed metadata must never read or write outside the bytes, and it only ever removes
// whole chunks, so the result is never longer than what it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/png_chunks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> file(kSignature, kSignature + sizeof kSignature);
    file.insert(file.end(), data, data + size);
    const std::size_t length = facetry::DropUnboundedPngMetadata(file);
    if (length > file.size() || std::memcmp(file.data(), kSignature, sizeof kSignature) != 0) {
        std::abort();
    }
    return 0;
}
