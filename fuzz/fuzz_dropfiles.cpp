// Any bytes as a Windows drop-files block or a single dropped name.
#include <cstddef>
#include <cstdint>
#include <span>

#include "gui/dropfiles_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    (void)facetry::ParseDropFiles(bytes);
    (void)facetry::ReadUtf16FileName(bytes);
    (void)facetry::ReadAnsiFileName(bytes);
    return 0;
}
