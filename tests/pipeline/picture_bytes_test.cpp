// A picture handed over in memory is read as a picture file's bytes are: by the format its
// leading bytes show, within the size limits, turned upright, as plain RGBA pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/picture_bytes.h"
#include "support/test_images.h"

namespace facetry::test {
namespace {

std::span<const std::uint8_t> AsBytes(const std::string& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// A PNG signature and header declaring `width` by `height` pixels, and nothing more.
std::string PngHeader(std::uint32_t width, std::uint32_t height)
{
    std::string bytes("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
    for (const std::uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    bytes.append("\x08\x06\x00\x00\x00\x00\x00\x00\x00", 9);
    return bytes;
}

TEST(PictureBytes, ARasterIsDecodedToPixelsAndAnythingElseIsRefusedAsAFileWouldBe)
{
    EnsureMagick();
    const std::string png = MakePngFile(30, 20);
    const RgbaBuffer pixels = DecodePictureBytes(AsBytes(png));
    EXPECT_EQ(pixels.Width, 30);
    EXPECT_EQ(pixels.Height, 20);
    EXPECT_EQ(pixels.Pixels.size(), 30u * 20u * 4u);

    struct Case {
        const char* name;
        std::string bytes;
        FailureKind kind;
    };
    const std::vector<Case> refused = {
        {"a drawing", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>", FailureKind::NotAPicture},
        {"no bytes", std::string(), FailureKind::NotAPicture},
        {"a header over the limits", PngHeader(20000, 8), FailureKind::TooLarge},
        {"cut short", png.substr(0, 60), FailureKind::Damaged},
    };
    for (const Case& c : refused) {
        try {
            DecodePictureBytes(AsBytes(c.bytes));
            ADD_FAILURE() << c.name << " was decoded";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.Kind(), c.kind) << c.name << ": " << error.what();
        }
    }
}

}  // namespace
}  // namespace facetry::test
