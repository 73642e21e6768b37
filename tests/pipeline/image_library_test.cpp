// The image library runs under the program's own policy, whatever policy file the machine has
// (this test runs once more with none at all): only the coders the program uses, no delegate
// programs, no indirect reads, and bounded pixel caches.
#include <gtest/gtest.h>

#include <Magick++.h>

#include <string>

#include "engine/image_library.h"
#include "engine/image_limits.h"

namespace facetry {
namespace {

bool MayRead(const char* coder)
{
    return MagickCore::IsRightsAuthorized(MagickCore::CoderPolicyDomain, MagickCore::ReadPolicyRights, coder) ==
           MagickCore::MagickTrue;
}

bool MayWrite(const char* coder)
{
    return MagickCore::IsRightsAuthorized(MagickCore::CoderPolicyDomain, MagickCore::WritePolicyRights, coder) ==
           MagickCore::MagickTrue;
}

TEST(ImageLibrary, OnlyTheProgramsCodersAreAllowed)
{
    EnsureImageLibraryInitialized();
    for (const char* coder : {"PNG", "JPEG", "BMP", "WEBP", "GIF", "TIFF", "PNM", "ICO"}) {
        EXPECT_TRUE(MayRead(coder)) << coder;
    }
    for (const char* coder : {"ICO", "PNG"}) {
        EXPECT_TRUE(MayWrite(coder)) << coder;
    }
    for (const char* coder : {"SVG", "MSVG", "MVG", "MSL", "HTML", "TEXT", "TXT", "PS", "EPS", "PDF", "XPS", "URL",
                              "HTTPS", "EPHEMERAL", "INLINE", "LABEL", "CAPTION", "PANGO", "VID", "MAGICK"}) {
        EXPECT_FALSE(MayRead(coder)) << coder;
    }
    // (The tests' own picture writer adds write rights for the raster formats it makes.)
    for (const char* coder : {"SVG", "MIFF", "PS", "PDF", "HTML", "MSL"}) {
        EXPECT_FALSE(MayWrite(coder)) << coder;
    }
    EXPECT_FALSE(MagickCore::IsRightsAuthorized(MagickCore::DelegatePolicyDomain, MagickCore::ExecutePolicyRights,
                                                "svg:decode"));
    EXPECT_FALSE(MagickCore::IsRightsAuthorized(MagickCore::PathPolicyDomain, MagickCore::ReadPolicyRights,
                                                "@/etc/passwd"));
}

TEST(ImageLibrary, ADisallowedCoderCannotBeReachedThroughTheLibrary)
{
    EnsureImageLibraryInitialized();
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>";
    Magick::Image image;
    image.magick("SVG");
    EXPECT_THROW(image.read(Magick::Blob(svg.data(), svg.size())), Magick::Exception);
}

TEST(ImageLibrary, PixelCachesAreBounded)
{
    EnsureImageLibraryInitialized();
    using MagickCore::GetMagickResourceLimit;
    EXPECT_LE(GetMagickResourceLimit(MagickCore::WidthResource), kMaxImageSide);
    EXPECT_LE(GetMagickResourceLimit(MagickCore::HeightResource), kMaxImageSide);
    EXPECT_LE(GetMagickResourceLimit(MagickCore::AreaResource), kMaxImagePixels);
    EXPECT_LE(GetMagickResourceLimit(MagickCore::MemoryResource), kPixelCacheMemoryBytes);
    EXPECT_LE(GetMagickResourceLimit(MagickCore::MapResource), kPixelCacheMapBytes);
    EXPECT_LE(GetMagickResourceLimit(MagickCore::DiskResource), kPixelCacheDiskBytes);
}

}  // namespace
}  // namespace facetry
