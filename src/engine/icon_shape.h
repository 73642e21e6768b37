#pragma once

#include <cstdint>

namespace facetry {

// The outline of every frame of an icon. The numbers are persisted in settings.json.
enum class IconShape : std::int32_t {
    Square = 0,   // no mask; a non-square picture is padded to a square
    Rounded = 1,  // rounded-corner mask
    Circle = 2,   // circular mask
};

}  // namespace facetry
