/*
 * Holds the program's own readers to the image library's result for the same file.
 * DecodeWithLibraryPath produces the reference pixels, and CheckTakenAlike asks for them once the
 * own reader has given an answer, then compares size and bytes. Be32 and ExifOrientation build
 * bytes for test files.
 */
#include "support/own_reader_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "engine/library_pixels.h"
#include "engine/source_decoder.h"
#include "support/test_images.h"

namespace facetry::test {

std::optional<DecodedRaster> DecodeWithLibraryPath(const std::string& file, RasterFormat format)
{
    EnsureMagick();
    SourcePicture picture;
    picture.Format = format;
    picture.Bytes.reset(new char[file.size()]);
    std::memcpy(picture.Bytes.get(), file.data(), file.size());
    picture.Length = file.size();
    try {
        Magick::Image master = DecodeFirstFrame(std::move(picture));
        // Must come before the size is read: a quarter turn swaps columns and rows.
        master.autoOrient();
        EnsureSrgbRgba8(master);
        DecodedRaster decoded;
        decoded.Width = static_cast<std::uint32_t>(master.columns());
        decoded.Height = static_cast<std::uint32_t>(master.rows());
        // Widened before multiplying, since 40000 x 40000 x 4 no longer fits 32 bits.
        decoded.Rgba.resize(std::size_t{decoded.Width} * decoded.Height * 4);
        ExportRgbaBuffer(master, decoded.Rgba);
        return decoded;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool CheckTakenAlike(const std::optional<DecodedRaster>& own, const std::string& file, RasterFormat format,
                     const std::string& what)
{
    if (!own) {
        return false;
    }
    const std::optional<DecodedRaster> library = DecodeWithLibraryPath(file, format);
    EXPECT_TRUE(library.has_value()) << what << ": taken, but the image library refuses it";
    if (!library) {
        // Still true: the result says that the own reader took the file, and the failure is
        // already recorded.
        return true;
    }
    EXPECT_EQ(own->Width, library->Width) << what;
    EXPECT_EQ(own->Height, library->Height) << what;
    if (own->Rgba != library->Rgba) {
        std::size_t first = 0;
        // If one buffer is a prefix of the other, the loop stops at the shorter length and that
        // side is reported as -1.
        while (first < std::min(own->Rgba.size(), library->Rgba.size()) && own->Rgba[first] == library->Rgba[first]) {
            ++first;
        }
        ADD_FAILURE() << what << ": the pixels differ first at byte " << first << " (own "
                      << (first < own->Rgba.size() ? int{own->Rgba[first]} : -1) << ", library "
                      << (first < library->Rgba.size() ? int{library->Rgba[first]} : -1) << ")";
    }
    return true;
}

std::string Be32(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string ExifOrientation(int orientation)
{
    std::string exif = "MM";
    exif += std::string{0, 42};
    // The directory's offset: byte order, the 42 and this field take 2 + 2 + 4 = 8 bytes.
    exif += Be32(8);
    exif += std::string{0, 1};                        // one entry
    exif += std::string{0x01, 0x12, 0, 3};            // Orientation, SHORT
    exif += Be32(1);                                  // count
    // A SHORT sits at the front of its four-byte field, so orientation 6 becomes 0, 6, 0, 0.
    exif += std::string{0, static_cast<char>(orientation), 0, 0};
    exif += Be32(0);
    return exif;
}

}  // namespace facetry::test
