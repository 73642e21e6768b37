// The conversion pipeline end to end: sizes, reading, squaring, dispatch and the ICO write.
#include "engine/conversion_error.h"
#include "engine/ico_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "engine/ico_frames.h"
#include "engine/shape_mask.h"
#include "engine/source_decoder.h"
#include "engine/library_pixels.h"
#include "engine/source_planes.h"
#include "engine/tier_engines.h"
#include "engine/upscaler.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

#include <unistd.h>

namespace fs = std::filesystem;

namespace facetry {
namespace {

// Bit-by-bit CRC-32 in the reflected form that PNG puts at the end of each chunk. A strict decoder
// compares it before it uses the chunk, so the header made below needs a correct value to get as
// far as its dimensions.
std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // The low bit picks the XOR without a branch: 0u - 1u is all ones and lets the
            // polynomial through, 0u - 0u is zero and leaves the shifted value alone.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// PNG stores lengths, dimensions and checksums with the highest byte first: 100000 is 0x000186A0
// and becomes 00 01 86 A0. The string is built from a list of four chars, so zero bytes stay in it
// instead of ending it.
std::string BigEndian(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A PNG whose header claims a huge picture and whose data is nearly empty.
void WriteOversizedPngHeader(const fs::path& path, std::uint32_t width, std::uint32_t height)
{
    // The length field counts the data alone, while the checksum covers type and data together.
    // IEND therefore has length 0 and still a checksum over its four type letters.
    auto chunk = [](const std::string& type, const std::string& data) {
        return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data + BigEndian(Crc32(type + data));
    };
    // Width, height and five more bytes make the 13 that an IHDR chunk must have. The explicit
    // count 5 is needed because the literal holds zero bytes, at which a plain conversion to
    // std::string would stop.
    const std::string header = BigEndian(width) + BigEndian(height) + std::string("\x08\x06\x00\x00\x00", 5);
    const std::string idat("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9);
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete when the function returns.
    std::ofstream(path, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << chunk("IHDR", header)
                                          << chunk("IDAT", idat) << chunk("IEND", "");
}

// GoogleTest makes a new fixture object for each test, so each has its own folder. The tests that
// compare the whole folder listing rely on it starting empty and on writing just the files they
// name.
class IcoBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureMagick();  // the program's image-library policy, plus writing the pictures made here
    }

    fs::path Path(const std::string& name) const { return dir_ / name; }

    // A picture with a coloured left half, a different right half and a soft transparent border.
    fs::path WriteImage(const std::string& name, std::size_t width, std::size_t height,
                        const std::string& colour = "#3366cc")
    {
        Magick::Image image(Magick::Geometry(width, height), Magick::Color(colour));
        image.draw(Magick::DrawableFillColor(Magick::Color("#ffcc00")));
        // The rectangle is drawn over the base colour up to the middle column. The two halves
        // differ, so the picture is not one flat colour that compresses to almost nothing.
        image.draw(Magick::DrawableRectangle(0, 0, static_cast<double>(width) / 2.0, static_cast<double>(height)));
        const fs::path path = Path(name);
        // Magick++ takes the format from the extension of the name, so the callers choose the
        // encoder through it.
        image.write(path.string());
        return path;
    }

    // Goes through Magick++ directly and not through the engine's ReadIcoFrames, so these checks
    // do not lean on the project's own reader. The vector keeps the order of the frames in the
    // file.
    static std::vector<Magick::Image> ReadFrames(const fs::path& ico)
    {
        std::vector<Magick::Image> frames;
        Magick::readImages(&frames, ico.string());
        return frames;
    }

    // Lists the names of everything in the folder, so a leftover temporary file shows up whatever
    // it is called. A directory iterator promises no order, hence the sort before the lists are
    // compared.
    std::vector<fs::path> FolderEntries() const
    {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(dir_.Path())) {
            entries.push_back(entry.path().filename());
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    test::TempFolder dir_;
};

TEST_F(IcoBuilderTest, WritesOneFramePerDistinctSizeSmallestFirst)
{
    const fs::path input = WriteImage("photo.png", 300, 300);
    // Unsorted and with 16 given twice, so the three frames expected below, 16, 48 and 256, show
    // both the sorting and the dropping of duplicates.
    const std::array<std::uint32_t, 4> sizes{256, 16, 16, 48};
    IcoBuilder::ConvertImageToIco(input, Path("photo.ico"), sizes, IconShape::Square);

    const auto frames = ReadFrames(Path("photo.ico"));
    // An ASSERT and not an EXPECT: it ends the test on a wrong count, before the indexing below
    // could run past the end.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].columns(), 16u);
    EXPECT_EQ(frames[1].columns(), 48u);
    EXPECT_EQ(frames[2].columns(), 256u);
    for (const auto& frame : frames) {
        EXPECT_EQ(frame.columns(), frame.rows());
        EXPECT_TRUE(frame.matte()) << "every frame carries alpha";
    }
}

// One call of the progress callback, kept so that the whole sequence can be examined after the
// conversion has ended.
struct Report {
    ConversionStage stage;
    std::size_t done;
    std::size_t total;
};

// Every stage is told in order, each rising to its end: the file and its decoding, the
// preparing (with the shape mask's parts for a shaped icon), then each distinct frame once.
// Following a conversion changes nothing in the icon it writes.
TEST_F(IcoBuilderTest, ReportsEveryStageInOrderAndWritesTheSameIcon)
{
    const fs::path input = WriteImage("photo.png", 300, 300);
    // Six entries with 16 twice leave five distinct frames: 16, 24, 48, 200 and 256. That is where
    // the total of 5 expected for the rendering stage comes from.
    const std::array<std::uint32_t, 6> sizes{256, 16, 16, 48, 24, 200};
    for (const IconShape shape : {IconShape::Square, IconShape::Rounded}) {
        SCOPED_TRACE(static_cast<int>(shape));
        std::vector<Report> reports;
        IcoBuilder::ConvertImageToIcoFile(input, IconDestination::Replacing(Path("reported.ico")), sizes, shape,
                                          [&](ConversionStage stage, std::size_t done, std::size_t total) {
                                              // The vector has no lock, so the test relies on the
                                              // reports coming one at a time.
                                              reports.push_back({stage, done, total});
                                          });
        IcoBuilder::ConvertImageToIco(input, Path("plain.ico"), sizes, shape);

        std::vector<std::pair<std::size_t, std::size_t>> frames;
        for (const ConversionStage stage :
             {ConversionStage::Reading, ConversionStage::Preparing, ConversionStage::Rendering}) {
            std::vector<Report> ofStage;
            std::copy_if(reports.begin(), reports.end(), std::back_inserter(ofStage),
                         [&](const Report& report) { return report.stage == stage; });
            ASSERT_FALSE(ofStage.empty()) << static_cast<int>(stage);
            for (std::size_t i = 1; i < ofStage.size(); ++i) {
                // Strictly greater: telling the same count twice within a stage fails as well, not
                // just a step back. The total has to stay what the first report of the stage said.
                EXPECT_GT(ofStage[i].done, ofStage[i - 1].done);
                EXPECT_EQ(ofStage[i].total, ofStage.front().total);
            }
            EXPECT_EQ(ofStage.back().done, ofStage.back().total);
            if (stage == ConversionStage::Reading) {
                EXPECT_GT(ofStage.size(), 10U) << "the rows are told as they are decoded";
            }
            if (stage == ConversionStage::Rendering) {
                for (const Report& report : ofStage) {
                    frames.emplace_back(report.done, report.total);
                }
            }
        }
        // Compares the stages alone, so it fails when reports of two stages are interleaved. It
        // needs the enumerators to be declared in the order in which the stages run.
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end(),
                                   [](const Report& a, const Report& b) { return a.stage < b.stage; }));
        // The stage opens with 0 of 5, before any frame is done, and then counts each frame once,
        // so five frames give six reports.
        const std::vector<std::pair<std::size_t, std::size_t>> expected{{0, 5}, {1, 5}, {2, 5},
                                                                        {3, 5}, {4, 5}, {5, 5}};
        EXPECT_EQ(frames, expected);
        std::ifstream reported(Path("reported.ico"), std::ios::binary);
        std::ifstream plain(Path("plain.ico"), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reported), {}),
                  std::string(std::istreambuf_iterator<char>(plain), {}));
    }
}

// A stop asked for at any point of any stage ends the conversion there: nothing of a later
// stage is told, and no icon or temporary file is left, also when the icon would have
// replaced one (which stays as it was).
TEST_F(IcoBuilderTest, AStopAskedForAtAnyStageLeavesNothingBehind)
{
    struct Case {
        IconShape shape;
        ConversionStage stage;
        double at;  // the first report of the stage at least this far through it
    };
    // 0.0 stops at the first report of a stage and 1.0 at its last. The rendering case at 1.0 is
    // the tightest: every frame is done by then, and the icon must still not appear.
    const Case cases[] = {
        {IconShape::Square, ConversionStage::Reading, 0.0},    {IconShape::Square, ConversionStage::Reading, 0.5},
        {IconShape::Square, ConversionStage::Reading, 1.0},    {IconShape::Rounded, ConversionStage::Preparing, 0.0},
        {IconShape::Rounded, ConversionStage::Preparing, 0.4}, {IconShape::Square, ConversionStage::Preparing, 0.5},
        {IconShape::Square, ConversionStage::Preparing, 1.0},  {IconShape::Square, ConversionStage::Rendering, 0.0},
        {IconShape::Circle, ConversionStage::Rendering, 0.5},  {IconShape::Square, ConversionStage::Rendering, 1.0},
    };
    const fs::path input = WriteImage("photo.png", 300, 300);
    {
        std::ofstream previous(Path("keep.ico"), std::ios::binary);
        previous << "previous icon";
    }
    const std::vector<std::uint32_t> sizes{16, 32, 48, 256};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.shape)) + " " + std::to_string(static_cast<int>(c.stage)) +
                     " " + std::to_string(c.at));
        for (const bool replacing : {false, true}) {
            // A new source for each run, because a stop that was requested cannot be taken back
            // and would end the next conversion at once.
            std::stop_source stop;
            bool laterStageTold = false;
            // Has two phases. Until the stop it waits for the chosen point, after it, it watches
            // for reports of a later stage. Further reports of the same stage are allowed, since
            // work already begun may still tell its progress. With the four sizes here, 0.5 of the
            // rendering stage is reached at 2 of 4.
            const ConversionProgress progress = [&](ConversionStage stage, std::size_t done, std::size_t total) {
                if (stop.stop_requested()) {
                    laterStageTold = laterStageTold || stage > c.stage;
                } else if (stage == c.stage && static_cast<double>(done) >= c.at * static_cast<double>(total)) {
                    stop.request_stop();
                }
            };
            const IconDestination destination = replacing
                                                    ? IconDestination::Replacing(Path("keep.ico"))
                                                    : IconDestination::NewFile(Path("photo.ico"), {});
            EXPECT_THROW(IcoBuilder::ConvertImageToIcoFile(input, destination, sizes, c.shape, progress,
                                                           stop.get_token()),
                         ConversionCancelled);
            // Guards against a case that never reaches its point: the exception must belong to a
            // stop that this callback asked for.
            EXPECT_TRUE(stop.stop_requested());
            EXPECT_FALSE(laterStageTold);
            // Both destinations are held to the same list: photo.ico must not have come into
            // being, keep.ico must not have gone, and no temporary file may be left next to them.
            EXPECT_EQ(FolderEntries(), (std::vector<fs::path>{"keep.ico", "photo.png"}));
        }
    }
    std::ifstream kept(Path("keep.ico"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "previous icon");
}

TEST_F(IcoBuilderTest, RejectsBadSizeListsBeforeTouchingAnyFile)
{
    struct Case {
        std::vector<std::uint32_t> sizes;
        std::string message;
    };
    // The values sit just outside the range at both ends: 0 below 1, and 257 above 256. Each is
    // paired with a valid 16, so one bad entry is enough to refuse the whole list.
    const std::vector<Case> cases{
        {{}, "At least one size must be selected."},
        {{0, 16}, "ICO icon sizes must be between 1 and 256 pixels. (Parameter 'targetSizes')"},
        {{16, 257}, "ICO icon sizes must be between 1 and 256 pixels. (Parameter 'targetSizes')"},
    };
    for (const auto& c : cases) {
        // The input does not even exist: the size check must come first.
        try {
            IcoBuilder::ConvertImageToIco(Path("missing.png"), Path("out.ico"), c.sizes, IconShape::Square);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::exception& error) {
            // One side is a C string and the other a std::string, so this compares the text and
            // not the pointers.
            EXPECT_EQ(error.what(), c.message);
        }
        EXPECT_FALSE(fs::exists(Path("out.ico")));
    }
    // The loop above catches std::exception and checks just the words. These two calls pin down
    // the types: an empty list and a size out of range are different errors to a caller.
    EXPECT_THROW(IcoBuilder::ConvertImageToIco(Path("missing.png"), Path("out.ico"), std::vector<std::uint32_t>{},
                                               IconShape::Square),
                 InvalidOperationError);
    EXPECT_THROW(IcoBuilder::ConvertImageToIco(Path("missing.png"), Path("out.ico"), std::vector<std::uint32_t>{300},
                                               IconShape::Square),
                 ArgumentOutOfRangeError);
}

TEST_F(IcoBuilderTest, PadsAWidePictureWithTransparentRowsAndNeverStretchesIt)
{
    const fs::path input = WriteImage("wide.png", 200, 100);
    // The padded square has side 200, the same as the frame, so nothing is resampled and the edge
    // of the padding is sharp. It adds (200 - 100) / 2 = 50 rows above and below, which leaves the
    // picture in rows 50 to 149.
    IcoBuilder::ConvertImageToIco(input, Path("wide.ico"), std::vector<std::uint32_t>{200}, IconShape::Square);

    const auto frames = ReadFrames(Path("wide.ico"));
    ASSERT_EQ(frames.size(), 1u);
    // Exporting pixels is a non-const operation in Magick++, so it needs a copy of the const
    // frame.
    Magick::Image frame = frames[0];
    ASSERT_EQ(frame.columns(), 200u);
    std::vector<std::uint8_t> rgba(200 * 200 * 4);
    frame.write(0, 0, 200, 200, "RGBA", Magick::CharPixel, rgba.data());
    // Four bytes a pixel with alpha last: (100, 50) is pixel 50 * 200 + 100 = 10100, and its alpha
    // is byte 40403.
    auto alphaAt = [&](int x, int y) { return rgba[(static_cast<std::size_t>(y) * 200 + x) * 4 + 3]; };
    EXPECT_EQ(alphaAt(100, 0), 0);
    EXPECT_EQ(alphaAt(100, 49), 0);
    EXPECT_EQ(alphaAt(100, 50), 255);
    EXPECT_EQ(alphaAt(100, 149), 255);
    EXPECT_EQ(alphaAt(100, 150), 0);
    EXPECT_EQ(alphaAt(199, 199), 0);
}

// A picture one pixel wide or high takes the road of every other picture: with Square it is
// padded, with a shape it is cropped to its centre pixel and masked, so its icon is that of the
// centre pixel alone, and no pixel of it stays opaque.
TEST_F(IcoBuilderTest, OnePixelPicturesArePaddedOrMaskedInEveryShape)
{
    // Every pixel of a strip a colour of its own, opaque.
    const auto writeStrip = [&](const std::string& name, std::uint32_t width, std::uint32_t height,
                                std::uint32_t firstShade) {
        // The shade rises by 5 a pixel, so the longest strip, 41 pixels from shade 10, ends at 10
        // + 5 * 40 = 210 and fits a byte without wrapping. Each pixel can thus be told from the
        // others.
        std::vector<std::uint8_t> rgba;
        for (std::uint32_t i = 0; i < width * height; ++i) {
            const auto shade = static_cast<std::uint8_t>(firstShade + 5 * i);
            for (const std::uint8_t channel : {shade, static_cast<std::uint8_t>(255 - shade), std::uint8_t{90},
                                               std::uint8_t{255}}) {
                rgba.push_back(channel);
            }
        }
        // The PNG32 prefix forces 8-bit RGBA. Without it the encoder may choose a smaller form,
        // such as a palette, for so few colours.
        test::ImageFromRgba(rgba, width, height).write("PNG32:" + Path(name).string());
        return Path(name);
    };
    // Each call writes the same out.ico. Whoever wants the frames of one conversion must read them
    // before the next call.
    const auto iconBytes = [&](const fs::path& input, IconShape shape) {
        IcoBuilder::ConvertImageToIco(input, Path("out.ico"), std::vector<std::uint32_t>{1, 16, 48}, shape);
        std::ifstream icon(Path("out.ico"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(icon), {});
    };
    struct Case {
        std::uint32_t width, height;
    };
    const Case cases[] = {{1, 41}, {41, 1}, {1, 3}, {1, 1}};
    for (const Case& c : cases) {
        const fs::path strip = writeStrip("strip.png", c.width, c.height, 10);
        // The strip's centre pixel alone: the one with index length / 2.
        const fs::path centre = writeStrip("centre.png", 1, 1, 10 + 5 * (c.width * c.height / 2));
        // The centre picture has the shade of index length / 2: for 41 pixels index 20 and shade
        // 110, for 3 pixels index 1 and shade 15, for a single pixel the strip itself.
        for (const IconShape shape : {IconShape::Square, IconShape::Rounded, IconShape::Circle}) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " shape " << static_cast<int>(shape));
            const std::string icon = iconBytes(strip, shape);
            std::uint8_t lowest = 255;
            std::uint8_t highest = 0;
            // Reads the strip's icon and has to come before the centre picture is converted
            // further down, which overwrites out.ico. The least and greatest alpha are gathered
            // over the frames of all three sizes together.
            for (const RgbaBuffer& frame : ReadIcoFrames(Path("out.ico"))) {
                for (std::size_t i = 3; i < frame.Pixels.size(); i += 4) {
                    lowest = std::min(lowest, frame.Pixels[i]);
                    highest = std::max(highest, frame.Pixels[i]);
                }
            }
            // A picture of 1 x 1 is already square, so nothing is padded and each frame must be
            // opaque throughout.
            if (shape == IconShape::Square && c.width == c.height) {
                EXPECT_EQ(lowest, 255);
            } else if (shape == IconShape::Square) {
                EXPECT_EQ(lowest, 0) << "padded with transparent pixels";
                EXPECT_GT(highest, 0) << "the strip shows";
            } else {
                EXPECT_LT(highest, 255) << "masked";
                // Equal bytes show that the crop took exactly the centre pixel: one pixel further
                // along, the shade would differ by 5.
                EXPECT_EQ(icon, iconBytes(centre, shape));
            }
        }
    }
}

TEST_F(IcoBuilderTest, UsesOnlyTheFirstFrameOfAnAnimation)
{
    std::list<Magick::Image> animation;
    animation.emplace_back(Magick::Geometry(64, 64), Magick::Color("red"));
    animation.emplace_back(Magick::Geometry(64, 64), Magick::Color("blue"));
    Magick::writeImages(animation.begin(), animation.end(), Path("anim.gif").string());

    // Size 64 is the size of the animation itself, so no resampling blurs the colour and the pixel
    // can be compared exactly. Blue would mean the last frame was taken, a mixture that the frames
    // were merged.
    IcoBuilder::ConvertImageToIco(Path("anim.gif"), Path("anim.ico"), std::vector<std::uint32_t>{64},
                                  IconShape::Square);
    Magick::Image frame = ReadFrames(Path("anim.ico")).at(0);
    std::array<std::uint8_t, 4> pixel{};
    frame.write(32, 32, 1, 1, "RGBA", Magick::CharPixel, pixel.data());
    EXPECT_EQ(pixel, (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
}

TEST_F(IcoBuilderTest, ReadsByContentNotByExtension)
{
    // The file is encoded as PNG and then copied under a JPEG name. A reader that chose its
    // decoder by the extension would fail on it.
    const fs::path png = WriteImage("real.png", 40, 40);
    fs::copy_file(png, Path("named-as.jpg"));
    IcoBuilder::ConvertImageToIco(Path("named-as.jpg"), Path("out.ico"), std::vector<std::uint32_t>{16},
                                  IconShape::Square);
    EXPECT_EQ(ReadFrames(Path("out.ico")).size(), 1u);
}

TEST_F(IcoBuilderTest, FailuresLeaveNoOutputAndNoTemporaryFiles)
{
    {
        // The right signature followed by plain text: the file is recognised as PNG and fails
        // after that. The braces close the stream, so the bytes are on disk before the conversion
        // reads them.
        std::ofstream corrupt(Path("corrupt.png"), std::ios::binary);
        corrupt << "\x89PNG\r\n\x1a\n this is not really a picture";
    }
    {
        std::ofstream previous(Path("keep.ico"), std::ios::binary);
        previous << "previous icon";
    }
    {
        // A real picture cut short inside its pixel data.
        WriteImage("whole.png", 300, 300);
        std::ifstream whole(Path("whole.png"), std::ios::binary);
        // The extra parentheses keep this from being parsed as the declaration of a function.
        std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        whole.close();  // Windows does not delete a file that is still open
        // The signature takes 8 bytes and the IHDR chunk 25, so the first 80 bytes keep the whole
        // header. The size can be read, and the failure comes later than for the corrupt file.
        std::ofstream(Path("truncated.png"), std::ios::binary) << bytes.substr(0, 80);
        fs::remove(Path("whole.png"));
    }
    // 10,000,000,000 pixels, or 40 GB at four bytes each, claimed by a file of well under a
    // hundred bytes.
    WriteOversizedPngHeader(Path("absurd.png"), 100000, 100000);

    const std::vector<std::uint32_t> sizes{16, 32};
    for (const char* input : {"corrupt.png", "truncated.png", "absurd.png"}) {
        for (const IconShape shape : {IconShape::Square, IconShape::Rounded}) {
            try {
                IcoBuilder::ConvertImageToIco(Path(input), Path("keep.ico"), sizes, shape);
                ADD_FAILURE() << input << " accepted";
            } catch (const std::exception& error) {
                EXPECT_STRNE(error.what(), "") << input;
            }
            // The same input once more with a name that does not exist yet. The listing at the end
            // then shows that new.ico was never left behind.
            EXPECT_ANY_THROW(IcoBuilder::ConvertImageToIco(Path(input), Path("new.ico"), sizes, shape));
        }
    }

    std::ifstream kept(Path("keep.ico"), std::ios::binary);
    const std::string keptText((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(keptText, "previous icon") << "a failed conversion must not touch the existing icon";
    EXPECT_EQ(FolderEntries(),
              (std::vector<fs::path>{"absurd.png", "corrupt.png", "keep.ico", "truncated.png"}));
}

// A picture whose decoding uses up its processor time fails as too large, and leaves no icon,
// whether it was to be a new file or replace one. The bound is shortened for the test; the
// picture takes a good fraction of a second to decode on any machine.
TEST_F(IcoBuilderTest, APictureThatTakesTooLongToDecodeFailsAndLeavesNothing)
{
    {
        std::ofstream slow(Path("slow.png"), std::ios::binary);
        slow << test::MakePngFile(3000, 3000, {}, 1);
        std::ofstream previous(Path("keep.ico"), std::ios::binary);
        previous << "previous icon";
    }
    // The limit is set through a free function and outlives this test, so the destructor puts the
    // normal value back on every way out, an exception included. Without that, later tests in the
    // process would decode under one millisecond.
    struct Limit {
        Limit() { SetConversionDecodeTimeLimit(std::chrono::milliseconds(1)); }
        ~Limit() { SetConversionDecodeTimeLimit(kDecodeTimeLimit); }
    } shortened;
    for (const char* output : {"keep.ico", "new.ico"}) {
        SCOPED_TRACE(output);
        try {
            IcoBuilder::ConvertImageToIco(Path("slow.png"), Path(output), std::vector<std::uint32_t>{16},
                                          IconShape::Square);
            ADD_FAILURE() << "decoded within the limit";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.Kind(), FailureKind::TooLarge);
            // With start position 0, rfind can match at the very beginning or not at all, so this
            // asks whether the message starts with these words.
            EXPECT_EQ(std::string(error.what()).rfind("Decoding the image took longer than", 0), 0u) << error.what();
        }
    }
    EXPECT_EQ(FolderEntries(), (std::vector<fs::path>{"keep.ico", "slow.png"}));
    std::ifstream kept(Path("keep.ico"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "previous icon");
}

TEST_F(IcoBuilderTest, MissingInputAndUnwritableFolderGiveReadableMessages)
{
    try {
        IcoBuilder::ConvertImageToIco(Path("nothing.png"), Path("out.ico"), std::vector<std::uint32_t>{16},
                                      IconShape::Square);
        ADD_FAILURE() << "missing input accepted";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("Could not find file"), std::string::npos) << error.what();
    }

    // A folder with a picture's name: it exists, so the "Could not find file" answer would be
    // wrong, and the failure must have a kind of its own.
    fs::create_directories(Path("folder.png"));
    try {
        IcoBuilder::ConvertImageToIco(Path("folder.png"), Path("out.ico"), std::vector<std::uint32_t>{16},
                                      IconShape::Square);
        ADD_FAILURE() << "a folder read as a picture";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.Kind(), FailureKind::NotAPicture);
        EXPECT_NE(std::string(error.what()).find("is a folder, not a picture file."), std::string::npos)
            << error.what();
    }

    const fs::path input = WriteImage("ok.png", 32, 32);
    try {
        // The "folder" is a file: nothing can be created below it.
        IcoBuilder::ConvertImageToIco(input, input / "ok.ico", std::vector<std::uint32_t>{16}, IconShape::Square);
        ADD_FAILURE() << "write below a file accepted";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("Could not find a part of the path"), std::string::npos)
            << error.what();
    }

#ifndef _WIN32  // a Windows folder has no permission bits (its read-only attribute stops nothing)
    // Read and execute without write lets the folder be entered and listed, but nothing can be
    // created in it.
    if (::geteuid() != 0) {  // root ignores folder permissions
        const fs::path locked = Path("locked");
        fs::create_directories(locked);
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_ANY_THROW(IcoBuilder::ConvertImageToIco(input, locked / "ok.ico", std::vector<std::uint32_t>{16},
                                                       IconShape::Square));
        // The rights come back before the folder is looked into, and so that the temporary folder
        // can be removed afterwards. The EXPECT above does not end the test when it fails, so this
        // line is still reached.
        fs::permissions(locked, fs::perms::owner_all);
        EXPECT_TRUE(fs::is_empty(locked));
    }
#endif
}

TEST_F(IcoBuilderTest, ReplacesAnExistingIconCompletely)
{
    const fs::path input = WriteImage("photo.png", 64, 64);
    {
        std::ofstream previous(Path("photo.ico"), std::ios::binary);
        // Far longer than the new icon, whose single 16 x 16 frame has 1024 bytes of pixels.
        // Writing over the start of the old file would leave its tail and the size at 100000,
        // which the size check below would catch.
        previous << std::string(100000, 'x');
    }
    IcoBuilder::ConvertImageToIco(input, Path("photo.ico"), std::vector<std::uint32_t>{16}, IconShape::Square);
    EXPECT_EQ(ReadFrames(Path("photo.ico")).size(), 1u);
    EXPECT_LT(fs::file_size(Path("photo.ico")), 100000u);
    EXPECT_EQ(FolderEntries(), (std::vector<fs::path>{"photo.ico", "photo.png"}));
}

// Every frame in the written file is the output of the engine its size belongs to, and the
// frame of the source's own size is the master itself with its colours bled under the
// transparent pixels (the source hides red there; the bleed brings in its neighbours' colours).
TEST_F(IcoBuilderTest, WrittenFramesAreTheEnginesOwnOutput)
{
    RgbaBuffer picture{100, 100, std::vector<std::uint8_t>(100 * 100 * 4)};
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Hidden is tested first, so the top of the disc, which would begin at row 21, is cut
            // off at row 30. The disc then touches the transparent rows and gives the bleed two
            // different neighbour colours along that edge.
            const bool hidden = y < 30;
            const bool disc = (x - 50) * (x - 50) + (y - 50) * (y - 50) < 30 * 30;
            const std::array<std::uint8_t, 4> rgba = hidden ? std::array<std::uint8_t, 4>{255, 0, 0, 0}
                                                     : disc ? std::array<std::uint8_t, 4>{255, 204, 0, 255}
                                                            : std::array<std::uint8_t, 4>{51, 102, 153, 255};
            std::copy(rgba.begin(), rgba.end(), picture.Pixels.begin() + 4 * (y * 100 + x));
        }
    }
    Magick::Image source = test::ImageFromRgba(picture);
    source.write("PNG32:" + Path("source.png").string());

    // The engines' input, made as the pipeline makes it.
    Magick::Image master(Path("source.png").string());
    EnsureSrgbRgba8(master);
    std::vector<std::uint8_t> bled(100 * 100 * 4);
    ExportRgbaBuffer(master, bled);
    // Must stay ahead of the bleed, which changes the same buffer in place: the engines are given
    // planes of the unbled pixels, while the frame at the source's own size is compared with the
    // bled ones.
    const SourceOklabImage planes = test::PlanesOf(bled, 100, 100);
    BleedTransparentColors(bled, 100, 100);
    // Row 29 is the last hidden row, and column 50 lies above the disc. The two asserts show that
    // the bleed changed the red there and kept alpha 0. If it had done nothing, the comparison at
    // size 100 would prove nothing about it.
    const auto edge = bled.begin() + 4 * (29 * 100 + 50);  // hidden, next to the visible rows
    ASSERT_EQ(edge[3], 0);
    ASSERT_NE(std::vector<std::uint8_t>(edge, edge + 3), (std::vector<std::uint8_t>{255, 0, 0}));

    struct Case {
        std::uint32_t size;
        std::vector<std::uint8_t> expected;
    };
    // The sizes sit on both sides of each change of engine: 24 and 25, then 99, 100 and 101 around
    // the source's own side. They are in rising order, as the frames in the file are, so index i
    // means the same size in both lists.
    const std::vector<Case> cases{
        {16, RenderCrispArtisanPixels(planes, 16).Pixels},  {24, RenderCrispArtisanPixels(planes, 24).Pixels},
        {25, RenderHighResOklabPixels(planes, 25).Pixels},  {99, RenderHighResOklabPixels(planes, 99).Pixels},
        {100, bled},                                         {101, RenderUpscaledPixels(planes, 101).Pixels},
        {256, RenderUpscaledPixels(planes, 256).Pixels},
    };
    std::vector<std::uint32_t> sizes;
    for (const Case& c : cases) {
        sizes.push_back(c.size);
    }
    IcoBuilder::ConvertImageToIco(Path("source.png"), Path("source.ico"), sizes, IconShape::Square);

    const std::vector<RgbaBuffer> frames = ReadIcoFrames(Path("source.ico"));
    ASSERT_EQ(frames.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(frames[i].Width, static_cast<std::int32_t>(cases[i].size));
        // Compared with == inside EXPECT_TRUE, so a failure names the size and does not print the
        // pixels, 262144 bytes for the largest frame.
        EXPECT_TRUE(frames[i].Pixels == cases[i].expected) << "size " << cases[i].size;
    }
}

TEST_F(IcoBuilderTest, OpaqueSourcesGainAlphaAndShapesMaskEveryFrame)
{
    // JPEG has no alpha channel, so any transparency in the frames was added by the conversion. A
    // shape crops to the centre, which makes 120 x 80 a square of side 80, and the frame of size
    // 80 is therefore not resampled.
    Magick::Image jpeg(Magick::Geometry(120, 80), Magick::Color("#20a060"));
    jpeg.write(Path("field.jpg").string());
    IcoBuilder::ConvertImageToIco(Path("field.jpg"), Path("field.ico"), std::vector<std::uint32_t>{16, 48, 80},
                                  IconShape::Circle);
    // Taken by value because the pixel export below is not const. At side 16 the centre read is
    // pixel (8, 8), well inside the circle, while (0, 0) lies outside it.
    for (Magick::Image frame : ReadFrames(Path("field.ico"))) {
        const std::size_t side = frame.columns();
        std::array<std::uint8_t, 4> corner{};
        std::array<std::uint8_t, 4> centre{};
        frame.write(0, 0, 1, 1, "RGBA", Magick::CharPixel, corner.data());
        frame.write(side / 2, side / 2, 1, 1, "RGBA", Magick::CharPixel, centre.data());
        EXPECT_EQ(corner[3], 0) << side;
        EXPECT_EQ(centre[3], 255) << side;
    }
}

}  // namespace
}  // namespace facetry
