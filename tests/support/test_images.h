#pragma once

// Small images made by the tests themselves, and a look inside written ICO files.
#include <Magick++.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/image_library.h"
#include "support/temp_folder.h"

namespace facetry::test {

// The program's image library set-up, plus the right to write the formats the tests make
// pictures in (the program itself writes only ICO and PNG). Later policy rules win.
inline void EnsureMagick()
{
    static std::once_flag once;
    std::call_once(once, [] {
        EnsureImageLibraryInitialized();
        MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
        MagickCore::SetMagickSecurityPolicy(
            R"(<policymap><policy domain="coder" rights="read|write" pattern="{BMP,GIF,JPEG,JPG,PNG32,PNM,PPM,PGM,TIFF,TIF,WEBP,XC}"/></policymap>)",
            exception);
        MagickCore::DestroyExceptionInfo(exception);
    });
}

// A small opaque picture with a diagonal split, in the format the extension names.
inline void WriteTestImage(const std::filesystem::path& path, std::size_t width = 24, std::size_t height = 24)
{
    EnsureMagick();
    std::filesystem::create_directories(path.parent_path());
    Magick::Image image(Magick::Geometry(width, height), Magick::Color("#3060C0"));
    image.fillColor(Magick::Color("#F0A020"));
    image.draw(Magick::DrawablePolygon({{0, 0}, {static_cast<double>(width), 0}, {0, static_cast<double>(height)}}));
    image.write(path.string());
}

// A file with an image extension that holds no image at all.
inline void WriteGarbageImage(const std::filesystem::path& path)
{
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        bytes.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    }
    WriteTextFile(path, bytes);
}

// The frame edge lengths listed in an ICO file's directory, in file order (0 in the directory
// means 256). Empty when the file is not an ICO.
inline std::vector<std::uint32_t> IcoFrameSizes(const std::filesystem::path& path)
{
    const std::string bytes = ReadTextFile(path);
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    if (bytes.size() < 6 || byte(0) != 0 || byte(1) != 0 || byte(2) != 1 || byte(3) != 0) {
        return {};
    }
    const std::size_t count = byte(4) | (byte(5) << 8);
    std::vector<std::uint32_t> sizes;
    for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= bytes.size(); ++i) {
        const std::uint32_t width = byte(6 + 16 * i);
        sizes.push_back(width == 0 ? 256 : width);
    }
    return sizes;
}

}  // namespace facetry::test
