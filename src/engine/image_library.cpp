#include "engine/image_library.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>

#include <Magick++.h>

#include "engine/conversion_error.h"
#include "engine/image_limits.h"

namespace facetry {

namespace {

// Rules later in the list win over earlier ones, and over any policy file loaded before them.
// Reading: the raster formats the program identifies itself, and ICO for its own previews
// (which reads the PNG entries through the PNG coder); XC makes the blank canvas a shape mask
// is drawn on. Writing: ICO and PNG (the program writes its icons itself, without the library).
constexpr const char* kPolicy = R"(<policymap>
  <policy domain="delegate" rights="none" pattern="*"/>
  <policy domain="coder" rights="none" pattern="*"/>
  <policy domain="coder" rights="read" pattern="{BMP,GIF,JPEG,PNM,TIFF,WEBP,XC}"/>
  <policy domain="coder" rights="read|write" pattern="{PNG,ICO}"/>
  <policy domain="path" rights="none" pattern="@*"/>
</policymap>)";

void ApplyPolicy()
{
    MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
    const bool applied = MagickCore::SetMagickSecurityPolicy(kPolicy, exception) == MagickCore::MagickTrue;
    MagickCore::DestroyExceptionInfo(exception);
    if (!applied) {
        // Never decode untrusted files without the policy in force.
        throw std::runtime_error("The image library's security policy could not be set.");
    }
    ApplyImageLibraryLimits();
}

// How long a process about to end waits for the conversions still in the library to leave it.
// They stop at the library's next progress report, which comes every few rows.
constexpr std::chrono::seconds kAbandonGrace{2};

std::mutex workLock;
std::condition_variable workEnded;
int conversionsRunning = 0;
bool failedSinceIdle = false;
std::atomic<bool> workAbandoned{false};

}  // namespace

void ApplyImageLibraryLimits()
{
    // A limit can only be lowered below what a policy file on the machine already sets.
    MagickCore::SetMagickResourceLimit(MagickCore::WidthResource, kMaxImageSide);
    MagickCore::SetMagickResourceLimit(MagickCore::HeightResource, kMaxImageSide);
    MagickCore::SetMagickResourceLimit(MagickCore::AreaResource, kMaxImagePixels);
    MagickCore::SetMagickResourceLimit(MagickCore::MemoryResource, kPixelCacheMemoryBytes);
    MagickCore::SetMagickResourceLimit(MagickCore::MapResource, kPixelCacheMapBytes);
    MagickCore::SetMagickResourceLimit(MagickCore::DiskResource, kPixelCacheDiskBytes);
}

ImageLibraryWork::ImageLibraryWork() : uncaughtOnEntry_(std::uncaught_exceptions())
{
    const std::lock_guard<std::mutex> hold(workLock);
    if (workAbandoned) {
        throw ConversionCancelled();
    }
    ++conversionsRunning;
}

ImageLibraryWork::~ImageLibraryWork()
{
    const std::lock_guard<std::mutex> hold(workLock);
    failedSinceIdle = failedSinceIdle || std::uncaught_exceptions() > uncaughtOnEntry_;
    if (--conversionsRunning == 0 && failedSinceIdle) {
        // No pixel cache of a running conversion is among them now.
        MagickCore::AsynchronousResourceComponentTerminus();
        failedSinceIdle = false;
    }
    if (conversionsRunning == 0) {
        workEnded.notify_all();
    }
}

void EnsureImageLibraryInitialized()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        ApplyPolicy();
    });
}

bool ImageLibraryWorkAbandoned() noexcept
{
    return workAbandoned;
}

void AbandonImageLibraryWork()
{
    std::unique_lock<std::mutex> hold(workLock);
    workAbandoned = true;
    // A conversion inside the library may be between making a file and listing it, or about to
    // spill another pixel cache: the files are removed once none is left in there.
    workEnded.wait_for(hold, kAbandonGrace, [] { return conversionsRunning == 0; });
    MagickCore::AsynchronousResourceComponentTerminus();
}

}  // namespace facetry
