#pragma once

// How the program and its drawing renderer (svg_render_main.cpp, a process of its own) talk:
// the program starts it with the square's side, the fit and its processor-time limit as
// arguments, writes the SVG document to its standard input and closes it; the renderer writes
// side x side straight-alpha RGBA pixels to its standard output and exits with 0, or writes the
// readable reason to its standard error and exits with the code of the failure's kind.
#include <cstdint>
#include <string_view>

namespace facetry {

inline constexpr std::string_view kDrawingRendererName = "facetry-svg-render";

// The arguments, in this order: the side in pixels, the fit, the processor seconds allowed.
inline constexpr std::string_view kFitWholeArgument = "whole";
inline constexpr std::string_view kFitFillArgument = "fill";

// The largest side the renderer draws at, so that its pixels never pass 64 MiB.
inline constexpr std::uint32_t kMaxDrawingSide = 4096;

// The memory the renderer may take for its data (its heap and its threads' stacks), beside the
// canvas of the largest side; beyond it allocations fail and it stops.
inline constexpr std::uint64_t kDrawingRendererMemoryBytes = std::uint64_t{1} << 30;

// Whether this build checks its memory with AddressSanitizer, which reserves terabytes of
// address space for its shadow as the process starts: no data limit leaves it room, so a
// sanitized renderer runs without one (the limit is held by the ordinary build and its tests).
#if defined(__SANITIZE_ADDRESS__)
#define FACETRY_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FACETRY_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef FACETRY_ADDRESS_SANITIZER
inline constexpr bool kAddressSanitizerBuild = true;
#else
inline constexpr bool kAddressSanitizerBuild = false;
#endif

// Exit codes beyond 0 (the pixels were written).
inline constexpr int kRendererExitUsage = 64;
inline constexpr int kRendererExitDamaged = 65;   // librsvg could not read or draw the document
inline constexpr int kRendererExitTooLarge = 66;  // out of the memory it may take

}  // namespace facetry
