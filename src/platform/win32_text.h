/*
 * Converts in both directions with a pair of system calls: the first, given no buffer, returns the
 * length needed, and the second fills a string of that length.
 */
#pragma once

// UTF-8 <-> UTF-16 conversion for the Windows implementations of the platform layer.
#ifdef _WIN32

#include <string>
#include <string_view>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace facetry::win32 {

inline std::wstring Utf8ToWide(std::string_view text)
{
    // The system call fails for a length of 0, so empty text returns early.
    if (text.empty()) {
        return {};
    }
    // With flags of 0, invalid bytes become replacement characters instead of making the call
    // fail.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    }
    return wide;
}

inline std::string WideToUtf8(std::wstring_view text)
{
    if (text.empty()) {
        return {};
    }
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    // The input length is passed explicitly, so no terminator is counted in the result.
    std::string narrow(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                              nullptr);
    }
    return narrow;
}

}  // namespace facetry::win32

#endif  // _WIN32
