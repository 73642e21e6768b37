#include "shared/showable_text.h"

#include <gtest/gtest.h>

namespace facetry {
namespace {

TEST(ShowableText, ControlCharactersAreWrittenOutAndEverythingElseStays)
{
    const struct {
        std::string raw;
        std::string shown;
    } cases[] = {
        {"photo.png", "photo.png"},
        {"a\nb.png", "a\\nb.png"},
        {"a\r\n[OK] forged.png", "a\\r\\n[OK] forged.png"},
        {"tab\there", "tab\\there"},
        {"\x1b]0;title\x07.png", "\\x1b]0;title\\x07.png"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7f"},
        {"csi\xc2\x9b" "2J", "csi\\u009b2J"},              // the one-character CSI (U+009B)
        {"C:\\Pictures\\new.png", "C:\\Pictures\\new.png"},  // backslashes are path separators
        {"写真 \xc2\xa0é.png", "写真 \xc2\xa0é.png"},         // U+00A0 and letters are not controls
        {"cut\xc2", "cut\xc2"},                              // a broken sequence at the end stays
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShowableText(c.raw), c.shown) << c.shown;
    }
}

}  // namespace
}  // namespace facetry
