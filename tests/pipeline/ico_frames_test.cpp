// Reading an icon's frames back as RGBA pixels.
#include "engine/ico_frames.h"

#include <gtest/gtest.h>

#include <Magick++.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ico_builder.h"
#include "engine/image_library.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace facetry {
namespace {

// A square frame of one colour, with pixel (1, 0) half transparent and pixel (0, 1) fully
// transparent black, so that straight alpha and its position both show.
RgbaBuffer MakeFrame(std::int32_t size, std::array<std::uint8_t, 3> colour)
{
    // The size must be at least 2. With 1 there is no pixel (1, 0) or (0, 1), and the writes below
    // would fall outside the buffer.
    RgbaBuffer frame;
    frame.Width = size;
    frame.Height = size;
    for (std::int32_t i = 0; i < size * size; ++i) {
        frame.Pixels.insert(frame.Pixels.end(), {colour[0], colour[1], colour[2], 255});
    }
    // Byte 7 is the alpha of the second pixel. Its colour keeps full strength, so a reader that
    // returned premultiplied values would give about half of it and be noticed.
    frame.Pixels[4 * 1 + 3] = 128;
    const std::size_t below = 4 * static_cast<std::size_t>(size);
    // The second row starts at byte 4 * size, which is 128 for size 32. The marks at (1, 0) and
    // (0, 1) differ, so a frame that comes back flipped or transposed does not match.
    std::fill_n(frame.Pixels.begin() + static_cast<std::ptrdiff_t>(below), 4, std::uint8_t{0});
    return frame;
}

// Writes the icon with Magick++ and not with IcoBuilder, so the reader is tested apart from the
// converter and may be given frames in any order.
void WriteIcon(const std::filesystem::path& path, const std::vector<RgbaBuffer>& frames)
{
    EnsureImageLibraryInitialized();
    std::vector<Magick::Image> images;
    for (const RgbaBuffer& frame : frames) {
        Magick::Image image(static_cast<std::size_t>(frame.Width), static_cast<std::size_t>(frame.Height), "RGBA",
                            Magick::CharPixel, frame.Pixels.data());
        image.magick("ICO");
        images.push_back(image);
    }
    // The prefix fixes the format whatever the file is called, and the list is written as one file
    // with several frames.
    Magick::writeImages(images.begin(), images.end(), "ICO:" + path.string());
}

TEST(IcoFramesTest, FramesComeBackInFileOrderWithTheirPixels)
{
    test::TempFolder folder;
    // The larger frame comes first on purpose: a reader that sorted by size would return 16 before
    // 32 and fail.
    const std::vector<RgbaBuffer> written = {MakeFrame(32, {200, 40, 10}), MakeFrame(16, {10, 90, 250})};
    WriteIcon(folder / "two.ico", written);

    const std::vector<RgbaBuffer> read = ReadIcoFrames(folder / "two.ico");

    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].Width, written[i].Width) << i;
        EXPECT_EQ(read[i].Height, written[i].Height) << i;
        EXPECT_EQ(read[i].Pixels, written[i].Pixels) << i;
    }
}

TEST(IcoFramesTest, ReadsEveryFrameTheConverterWrites)
{
    test::TempFolder folder;
    test::WriteTestImage(folder / "source.png", 64, 64);
    // Given out of order; the converter sorts them, so the widths read back must be 16, 32, 48 and
    // 256. The test thus covers both the writer's order and the reader's keeping it.
    const std::vector<std::uint32_t> sizes = {48, 16, 256, 32};
    IcoBuilder::ConvertImageToIco(folder / "source.png", folder / "source.ico", sizes, IconShape::Square);

    const std::vector<RgbaBuffer> frames = ReadIcoFrames(folder / "source.ico");

    std::vector<std::int32_t> widths;
    for (const RgbaBuffer& frame : frames) {
        widths.push_back(frame.Width);
        EXPECT_EQ(frame.Height, frame.Width);
        // Four bytes a pixel with no padding between rows: a 48 x 48 frame has 9216.
        EXPECT_EQ(frame.Pixels.size(), 4u * static_cast<std::size_t>(frame.Width * frame.Height));
    }
    EXPECT_EQ(widths, (std::vector<std::int32_t>{16, 32, 48, 256}));  // smallest first, as written
}

TEST(IcoFramesTest, FailuresSayWhichFile)
{
    test::TempFolder folder;
    test::WriteGarbageImage(folder / "garbage.ico");
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        {"missing.ico", "Could not find file '" + (folder / "missing.ico").string() + "'."},
        {"garbage.ico", ""},  // ImageMagick's own words
    };
    for (const auto& c : cases) {
        try {
            ReadIcoFrames(folder / c.name);
            ADD_FAILURE() << c.name << " was read";
        } catch (const std::exception& error) {
            // An empty expected message means that the words come from the library and may change
            // between its releases, so for that file the exception alone is required.
            if (!c.message.empty()) {
                EXPECT_EQ(std::string(error.what()), c.message);
            }
        }
    }
}

// A file that is there but cannot be opened is not said to be missing: the message tells what
// stopped it, as for any other file the program reads.
TEST(IcoFramesTest, AFileThatCannotBeOpenedSaysWhy)
{
    test::TempFolder folder;
    std::filesystem::create_directory(folder / "folder.ico");
    struct Case {
        std::string name;
        std::string message;  // the whole message, or empty for the system's own words
    };
    std::vector<Case> cases{
        {"folder.ico", "The path '" + (folder / "folder.ico").string() + "' is a folder, not a picture file."},
    };
#ifndef _WIN32  // no symbolic links or permission bits under Wine
    // The link's relative target is itself, so following it never ends and the system refuses to
    // open it. The name is there all the same, which is the difference from a missing file.
    std::filesystem::create_symlink("loop.ico", folder / "loop.ico");
    cases.push_back({"loop.ico", ""});
    test::WriteTextFile(folder / "locked.ico", "icon");
    std::filesystem::permissions(folder / "locked.ico", std::filesystem::perms::none);
    // The superuser can open the file even without permission bits, so the case is added just for
    // other users. Otherwise reading would get past the opening and fail with a different message.
    if (::geteuid() != 0) {  // root reads it all the same
        cases.push_back({"locked.ico", "Access to the path '" + (folder / "locked.ico").string() + "' is denied."});
    }
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadIcoFrames(folder / c.name);
            ADD_FAILURE() << "read";
        } catch (const std::exception& error) {
            const std::string message = error.what();
            if (!c.message.empty()) {
                EXPECT_EQ(message, c.message);
            }
            // These two hold for each case, also where the exact words are left to the system: the
            // file is not called missing, and its full path is named.
            EXPECT_EQ(message.find("Could not find"), std::string::npos) << message;
            EXPECT_NE(message.find((folder / c.name).string()), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace facetry
