/*
 * Converts an AppSettings record to and from the JSON text of settings.json. Reading starts from a
 * default record and overwrites it key by key, so whatever the text leaves out keeps its default.
 * A value of the wrong kind throws out of the helper that reads it, and the half-filled record is
 * lost with it. Writing builds the text by hand, field by field. Both directions share the name
 * tables, which is what lets a written enumeration be read back.
 */
#include "settings/settings_json.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "platform/text_case.h"

namespace facetry {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kNewLine = "\r\n";

struct ShapeName {
    IconShape value;
    std::string_view name;
};
// The reader looks names up here and the writer takes its spelling from here. Renaming an entry
// makes files that hold the old name fail to load.
constexpr ShapeName kShapeNames[] = {
    {IconShape::Square, "Square"}, {IconShape::Rounded, "Rounded"}, {IconShape::Circle, "Circle"}};

struct ModeName {
    OutputFolderMode value;
    std::string_view name;
};
constexpr ModeName kModeNames[] = {{OutputFolderMode::SameFolder, "SameFolder"},
                                   {OutputFolderMode::IconsSubfolder, "IconsSubfolder"},
                                   {OutputFolderMode::CustomFolder, "CustomFolder"}};

[[noreturn]] void Reject(const std::string& why)
{
    throw std::runtime_error("settings.json: " + why);
}

std::optional<std::string> ReadText(const rapidjson::Value& value, const char* key)
{
    // An explicit null overwrites the default, unlike a missing key: Language goes from an empty
    // string to none.
    if (value.IsNull()) {
        return std::nullopt;
    }
    if (!value.IsString()) {
        Reject(std::string(key) + " is not a text");
    }
    return std::string(value.GetString(), value.GetStringLength());
}

// A member name in any letter case, or a JSON integer taken as the value without a range check.
template <typename Enum, typename Names>
Enum ReadEnum(const rapidjson::Value& value, const Names& names, const char* key)
{
    // A number that names no member is kept, not refused: OutputMode 7 is held as 7, and
    // AppendEnum writes it out as 7 again.
    if (value.IsInt()) {
        return static_cast<Enum>(value.GetInt());
    }
    if (value.IsString()) {
        const std::string_view text(value.GetString(), value.GetStringLength());
        for (const auto& entry : names) {
            if (EqualsIgnoreAsciiCase(text, entry.name)) {
                return entry.value;
            }
        }
    }
    Reject(std::string(key) + " holds no member of its enumeration");
}

std::vector<std::uint32_t> ReadSizes(const rapidjson::Value& value)
{
    std::vector<std::uint32_t> sizes;
    // Null gives an empty list, which CleanSizes then turns into the full default list.
    if (value.IsNull()) {
        return sizes;
    }
    if (!value.IsArray()) {
        Reject("SelectedSizes is not a list");
    }
    for (const auto& item : value.GetArray()) {
        // One bad item rejects the whole file, while an unsigned integer that is merely not a
        // standard size passes here and is dropped by CleanSizes. 16.0 fails, since the parser
        // holds it as a double.
        if (!item.IsUint()) {
            Reject("SelectedSizes holds a value that is not an unsigned 32-bit integer");
        }
        sizes.push_back(item.GetUint());
    }
    return sizes;
}

// Only standard sizes, first occurrence kept in file order; the full default list when empty.
std::vector<std::uint32_t> CleanSizes(const std::vector<std::uint32_t>& sizes)
{
    std::vector<std::uint32_t> cleaned;
    for (const std::uint32_t size : sizes) {
        const bool standard = std::find(kStandardIconSizes.begin(), kStandardIconSizes.end(), size) !=
                              kStandardIconSizes.end();
        // The second search drops repeats: where 16 and 32 are standard and 7 is not, the list 32,
        // 7, 16, 32 becomes 32, 16.
        if (standard && std::find(cleaned.begin(), cleaned.end(), size) == cleaned.end()) {
            cleaned.push_back(size);
        }
    }
    if (cleaned.empty()) {
        cleaned.assign(kStandardIconSizes.begin(), kStandardIconSizes.end());
    }
    return cleaned;
}

void AppendJsonString(std::string& out, std::string_view text)
{
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escaped;
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

void AppendOptionalText(std::string& out, const std::optional<std::string>& text)
{
    if (text) {
        AppendJsonString(out, *text);
    } else {
        out += "null";
    }
}

template <typename Enum, typename Names>
void AppendEnum(std::string& out, Enum value, const Names& names)
{
    for (const auto& entry : names) {
        if (entry.value == value) {
            AppendJsonString(out, entry.name);
            return;
        }
    }
    out += std::to_string(static_cast<std::int32_t>(value));  // a value that names no member stays a number
}

}  // namespace

AppSettings ParseSettingsJson(std::string_view text)
{
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    if (text.size() > kMaxSettingsFileBytes) {
        Reject("the file is larger than any settings file the program writes");
    }
    // The iterative parser keeps its nesting on the heap, so no depth of brackets can exhaust
    // the stack.
    rapidjson::Document document;
    // The length goes with the pointer because a string_view need not end in a null. Empty text is
    // a parse error, not an empty record.
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseCommentsFlag |
                   rapidjson::kParseTrailingCommasFlag>(text.data(), text.size());
    if (document.HasParseError()) {
        Reject(std::string(rapidjson::GetParseError_En(document.GetParseError())));
    }

    AppSettings settings;
    if (document.IsNull()) {
        return settings;
    }
    if (!document.IsObject()) {
        Reject("the top level is not an object");
    }
    std::vector<std::uint32_t> sizes = settings.SelectedSizes;
    // Repeated keys are read in file order, so the last one wins, but a bad value in an earlier
    // one still throws. Unknown keys do not reach the record, so a later save drops them.
    for (const auto& member : document.GetObject()) {
        const std::string_view key(member.name.GetString(), member.name.GetStringLength());
        const rapidjson::Value& value = member.value;
        if (key == "Language") {
            settings.Language = ReadText(value, "Language");
        } else if (key == "SelectedSizes") {
            sizes = ReadSizes(value);
        } else if (key == "SelectedShape") {
            settings.SelectedShape = ReadEnum<IconShape>(value, kShapeNames, "SelectedShape");
        } else if (key == "OutputMode") {
            settings.OutputMode = ReadEnum<OutputFolderMode>(value, kModeNames, "OutputMode");
        } else if (key == "CustomOutputDirectory") {
            settings.CustomOutputDirectory = ReadText(value, "CustomOutputDirectory");
        }
    }
    settings.SelectedSizes = CleanSizes(sizes);
    return settings;
}

// The sizes go out as they stand, without CleanSizes, so a repeated or non-standard size is
// dropped only when the text is next parsed.
std::string SerializeSettingsJson(const AppSettings& settings)
{
    std::string out(kByteOrderMark);
    out += "{";
    out += kNewLine;
    out += "  \"Language\": ";
    AppendOptionalText(out, settings.Language);
    out += ",";
    out += kNewLine;
    out += "  \"SelectedSizes\": [";
    // An empty list is written as [] on one line and does not come back empty: parsing replaces it
    // with the default list.
    if (!settings.SelectedSizes.empty()) {
        for (std::size_t i = 0; i < settings.SelectedSizes.size(); ++i) {
            out += kNewLine;
            out += "    ";
            out += std::to_string(settings.SelectedSizes[i]);
            if (i + 1 < settings.SelectedSizes.size()) {
                out += ",";
            }
        }
        out += kNewLine;
        out += "  ";
    }
    out += "],";
    out += kNewLine;
    out += "  \"SelectedShape\": ";
    AppendEnum(out, settings.SelectedShape, kShapeNames);
    out += ",";
    out += kNewLine;
    out += "  \"OutputMode\": ";
    AppendEnum(out, settings.OutputMode, kModeNames);
    out += ",";
    out += kNewLine;
    out += "  \"CustomOutputDirectory\": ";
    AppendOptionalText(out, settings.CustomOutputDirectory);
    out += kNewLine;
    out += "}";
    return out;
}

}  // namespace facetry
