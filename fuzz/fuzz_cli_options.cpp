// Any bytes as command-line words (split at NUL): the size list, shape and switch readers
// answer without fault, and an accepted size list is ascending, distinct and within 1..256.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/cli_runner.h"
#include "platform/text_case.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        const std::string_view word = input.substr(start, end - start);
        if (const auto sizes = facetry::CliRunner::ParseSizes(word)) {
            for (std::size_t i = 0; i < sizes->size(); ++i) {
                const std::uint32_t value = (*sizes)[i];
                if (value < 1 || value > 256 || (i > 0 && (*sizes)[i - 1] >= value)) {
                    std::abort();
                }
            }
        }
        (void)facetry::CliRunner::ParseShape(facetry::ToLowerInvariant(std::string(word)));
        (void)facetry::CliRunner::IsHelpOption(word);
        (void)facetry::CliRunner::IsVersionOption(word);
        start = end + 1;
    }
    return 0;
}
