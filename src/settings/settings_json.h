#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "settings/app_settings.h"

namespace facetry {

// Far more than any settings file the program writes (a few hundred bytes, more only for a
// long custom folder); a larger file is treated as damaged without being read whole.
inline constexpr std::size_t kMaxSettingsFileBytes = 1 << 20;

// Reads the text of settings.json (UTF-8, byte-order mark optional). Comments and trailing
// commas are accepted, keys must match exactly, missing keys keep their defaults, enumeration
// values are member names (any letter case) or numbers. The size list is cleaned: only
// standard sizes, first occurrence kept, the full default list when nothing is left.
// Throws std::runtime_error for anything it cannot take (malformed JSON, a value of the wrong
// type such as a negative or fractional size, an unknown member name, a file over the size
// bound). Any bytes at all are safe to pass: the parser's nesting depth is not bounded by the stack.
AppSettings ParseSettingsJson(std::string_view text);

// The exact text written to settings.json: byte-order mark, two-space indentation, "\r\n"
// line breaks, no line break at the end, member names for the enumerations (numbers for values
// that name no member), null for an absent text.
std::string SerializeSettingsJson(const AppSettings& settings);

}  // namespace facetry
