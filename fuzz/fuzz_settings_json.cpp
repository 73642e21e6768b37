// Any bytes as settings.json: the reader gives settings or throws, and what it gives is
// written and read back to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "settings/settings_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    facetry::AppSettings settings;
    try {
        settings = facetry::ParseSettingsJson(text);
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (!(facetry::ParseSettingsJson(facetry::SerializeSettingsJson(settings)) == settings)) {
        std::abort();
    }
    return 0;
}
