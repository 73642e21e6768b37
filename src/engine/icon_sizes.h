#pragma once

// Icon edge lengths: the range an ICO entry can hold, and the eleven standard sizes.
#include <array>
#include <cstdint>

namespace facetry {

inline constexpr std::uint32_t kMinIconSize = 1;
inline constexpr std::uint32_t kMaxIconSize = 256;

// The eleven standard icon sizes, ascending: the command-line default, the settings default,
// the only sizes a loaded settings file may hold, and the window's size chips.
inline constexpr std::array<std::uint32_t, 11> kStandardIconSizes = {16, 20, 24, 32, 40, 48, 64, 72, 96, 128, 256};

inline constexpr bool IsValidIconSize(std::uint32_t size)
{
    return size >= kMinIconSize && size <= kMaxIconSize;
}

}  // namespace facetry
