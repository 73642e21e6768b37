// Decoding within the program's bounds: the processor-time limit on one picture, and the
// first frame of an animation.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/source_decoder.h"
#include "platform/thread_cpu_time.h"
#include "support/test_images.h"

namespace facetry::test {
namespace {

using namespace std::chrono_literals;

SourcePicture PictureOf(const std::string& bytes, RasterFormat format)
{
    SourcePicture picture;
    picture.Format = format;
    picture.Bytes.reset(new char[bytes.size()]);
    std::memcpy(picture.Bytes.get(), bytes.data(), bytes.size());
    picture.Length = bytes.size();
    return picture;
}

// A picture whose decoding takes a good fraction of a second.
const std::string& SlowPicture()
{
    static const std::string file = MakePngFile(3000, 3000, {}, 1);
    return file;
}

// Keeps the calling thread on one processor for as long as it lives; PinCurrentThread puts
// another thread on the same one.
#ifdef _WIN32
class OnOneProcessor {
public:
    OnOneProcessor()
    {
        DWORD_PTR process = 0;
        DWORD_PTR system = 0;
        ::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system);
        one_ = process & (~process + 1);  // the lowest processor the process may use
        previous_ = ::SetThreadAffinityMask(::GetCurrentThread(), one_);
    }
    ~OnOneProcessor()
    {
        if (previous_ != 0) {
            ::SetThreadAffinityMask(::GetCurrentThread(), previous_);
        }
    }
    void PinCurrentThread() const { ::SetThreadAffinityMask(::GetCurrentThread(), one_); }

private:
    DWORD_PTR previous_ = 0;
    DWORD_PTR one_ = 0;
};
#else
class OnOneProcessor {
public:
    OnOneProcessor()
    {
        pthread_getaffinity_np(pthread_self(), sizeof previous_, &previous_);
        CPU_ZERO(&one_);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &previous_)) {
                CPU_SET(cpu, &one_);
                break;
            }
        }
        pthread_setaffinity_np(pthread_self(), sizeof one_, &one_);
    }
    ~OnOneProcessor() { pthread_setaffinity_np(pthread_self(), sizeof previous_, &previous_); }
    void PinCurrentThread() const { pthread_setaffinity_np(pthread_self(), sizeof one_, &one_); }

private:
    cpu_set_t previous_{};
    cpu_set_t one_{};
};
#endif

// How far past its limit a decode may run: the decoder asks after every row or so, well within
// a second; the address sanitizer makes every row several times slower.
#ifdef __SANITIZE_ADDRESS__
constexpr auto kDeadlineSlack = 5s;
#else
constexpr auto kDeadlineSlack = 1s;
#endif

TEST(SourceDecoder, ADecodeStopsSoonAfterItsProcessorTimeIsUsedUp)
{
    EnsureMagick();
    const auto limit = 20ms;
    SourcePicture picture = PictureOf(SlowPicture(), RasterFormat::Png);
    const auto before = CurrentThreadCpuTime();
    try {
        DecodeFirstFrame(std::move(picture), limit);
        FAIL() << "the picture decoded within " << limit.count() << " ms";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.Kind(), FailureKind::TooLarge);
        EXPECT_NE(std::string(error.what()).find("Decoding the image took longer than"), std::string::npos)
            << error.what();
    }
    EXPECT_LT(CurrentThreadCpuTime() - before, limit + kDeadlineSlack);
}

// Threads that want the same processor as the decoding one keep it waiting for most of the
// time; a limit of half again the decoding's own processor time is still enough.
TEST(SourceDecoder, WaitingForTheProcessorDoesNotCount)
{
    EnsureMagick();
    const OnOneProcessor pinned;
    SourcePicture first = PictureOf(SlowPicture(), RasterFormat::Png);
    SourcePicture second = PictureOf(SlowPicture(), RasterFormat::Png);
    const auto start = CurrentThreadCpuTime();
    ASSERT_EQ(DecodeFirstFrame(std::move(first)).columns(), 3000U);
    const auto ownTime = CurrentThreadCpuTime() - start;

    std::atomic<bool> done{false};
    std::vector<std::thread> rivals;
    for (int i = 0; i < 3; ++i) {
        rivals.emplace_back([&] {
            pinned.PinCurrentThread();
            while (!done.load(std::memory_order_relaxed)) {
            }
        });
    }
    const auto limit = ownTime * 3 / 2 + 50ms;
    const auto wallStart = std::chrono::steady_clock::now();
    std::size_t columns = 0;
    try {
        columns = DecodeFirstFrame(std::move(second), limit).columns();
    } catch (const ConversionError& error) {
        ADD_FAILURE() << error.what();
    }
    const auto wall = std::chrono::steady_clock::now() - wallStart;
    done = true;
    for (auto& rival : rivals) {
        rival.join();
    }
    EXPECT_EQ(columns, 3000U);
    RecordProperty("decode_processor_ms", static_cast<int>(ownTime / 1ms));
    RecordProperty("contended_wall_ms", static_cast<int>(wall / 1ms));
}

// The decoder tells its rows as they come, rising to the picture's height; answered "stop",
// it stops at once and the decode ends as cancelled, not as a damaged picture.
TEST(SourceDecoder, RowsAreToldAsTheyAreDecodedAndAStopEndsTheDecode)
{
    EnsureMagick();
    const std::string file = MakePngFile(200, 120);
    std::vector<std::size_t> rows;
    const Magick::Image image =
        DecodeFirstFrame(PictureOf(file, RasterFormat::Png), kDecodeTimeLimit, [&](std::size_t done, std::size_t total) {
            EXPECT_EQ(total, 120U);
            rows.push_back(done);
            return true;
        });
    EXPECT_EQ(image.rows(), 120U);
    ASSERT_GT(rows.size(), 10U);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    EXPECT_EQ(rows.back(), 120U);

    std::size_t asked = 0;
    EXPECT_THROW(DecodeFirstFrame(PictureOf(file, RasterFormat::Png), kDecodeTimeLimit,
                                  [&](std::size_t done, std::size_t) {
                                      ++asked;
                                      return done < 30;
                                  }),
                 ConversionCancelled);
    EXPECT_EQ(asked, 30U);
}

// The image library's complaint about a picture it could not decode, in the program's words:
// the reason as a sentence without the client's name, the source location or an empty file
// name; a complaint that gives no reason at all says what any failed decoding says.
TEST(SourceDecoder, TheLibrarysComplaintIsCleanedToItsReason)
{
    const std::string notDecoded =
        "The image could not be decoded: the file is damaged, incomplete or larger than the image library allows.";
    struct Case {
        std::string text;
        std::string nested;  // beneath "No image was loaded" when not empty
        std::string message;
    };
    const Case cases[] = {
        {"FacetryICO: improper image header `' @ error/png.c/ReadPNGImage/4092", "", "Improper image header."},
        {"Magick: insufficient image data in file `photo.jpg' @ error/jpeg.c/ReadJPEGImage/1117", "",
         "Insufficient image data in file `photo.jpg'."},
        {"Corrupt image.", "", "Corrupt image."},
        {"a reason whose colon comes long after any client name: kept", "",
         "A reason whose colon comes long after any client name: kept."},
        {"Magick: No image was loaded `' @ error/blob.c/BlobToImage/364",
         "Magick: negative or zero image size `' @ error/image.c/SetImageExtent/2589", "Negative or zero image size."},
        {"", "", notDecoded},
        {"Magick: ", "", notDecoded},
        {"Magick:   `' @ error/png.c/ReadPNGImage/4092", "", notDecoded},
        {"Magick: No image was loaded `' @ error/blob.c/BlobToImage/364", "Magick:  @ error/png.c/ReadPNGImage/1",
         notDecoded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.nested);
        const Magick::ErrorCorruptImage error =
            c.nested.empty() ? Magick::ErrorCorruptImage(c.text)
                             : Magick::ErrorCorruptImage(c.text, new Magick::ErrorCorruptImage(c.nested));
        const ConversionError described = DescribeMagickError(error);
        EXPECT_EQ(std::string(described.what()), c.message);
        EXPECT_EQ(described.Kind(), FailureKind::Damaged);
    }

    const ConversionError overLimits =
        DescribeMagickError(Magick::ErrorResourceLimit("Magick: width or height exceeds limit `' @ error/cache.c/1"));
    EXPECT_EQ(overLimits.Kind(), FailureKind::TooLarge);
    EXPECT_EQ(std::string(overLimits.what()), kOverResourceLimitsMessage);
}

TEST(SourceDecoder, AnAnimatedWebPGivesItsFirstFrameOnTheWholeCanvas)
{
    EnsureMagick();
    const Magick::Image image = DecodeFirstFrame(PictureOf(MakeAnimatedWebP(5, 40), RasterFormat::WebP));
    ASSERT_EQ(image.columns(), 40U);
    ASSERT_EQ(image.rows(), 40U);

    Magick::Image copy(image);
    std::vector<std::uint8_t> pixels(40 * 40 * 4);
    copy.write(0, 0, 40, 40, "RGBA", Magick::CharPixel, pixels.data());
    // Lossless WebP keeps every pixel that shows; the colour under a clear one is free.
    const std::vector<std::uint8_t> expected = MakeIconRgba(40, 40, 7);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const bool clear = expected[i + 3] == 0;
        differing += clear ? pixels[i + 3] != 0 : std::memcmp(&pixels[i], &expected[i], 4) != 0;
    }
    EXPECT_EQ(differing, 0U);
}

}  // namespace
}  // namespace facetry::test
