// The drawing renderer: a process of its own that the program starts for each SVG drawing
// (svg_renderer_protocol.h). librsvg offers no way to stop a drawing once begun, and a small
// document can ask for hours of filter work; a process can be bounded (processor time and
// memory, set here before the document is read) and ended, and whatever it does stays out of
// the program. It reads nothing but its standard input.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/svg_document.h"
#include "engine/svg_render.h"
#include "engine/svg_renderer_protocol.h"

namespace {

using namespace facetry;

bool Limit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit limit{soft, hard};
    return ::setrlimit(resource, &limit) == 0;
}

template <class Number>
bool ParseNumber(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t wrote = ::write(fd, data, length);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        data += wrote;
        length -= static_cast<std::size_t>(wrote);
    }
    return true;
}

int Fail(int code, std::string_view message)
{
    WriteAll(STDERR_FILENO, reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
    return code;
}

}  // namespace

#ifdef FACETRY_ADDRESS_SANITIZER
// fontconfig, beneath the text of a drawing, keeps its configuration for the life of the process
// and frees none of it at exit; the renderer ends right after drawing, so that is no leak of its
// own. Told to the leak checker of a sanitized build.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

int main(int argc, char** argv)
{
    std::uint32_t side = 0;
    unsigned seconds = 0;
    if (argc != 4 || !ParseNumber(argv[1], side) || side == 0 || side > kMaxDrawingSide ||
        (argv[2] != kFitWholeArgument && argv[2] != kFitFillArgument) || !ParseNumber(argv[3], seconds) ||
        seconds == 0) {
        return Fail(kRendererExitUsage, "usage: facetry-svg-render SIDE whole|fill SECONDS < drawing.svg\n");
    }
    // Past the soft processor limit the system ends the process (SIGXCPU), one second later
    // for certain (SIGKILL); no core file is written either way.
    const std::uint64_t canvasBytes = std::uint64_t{side} * side * 4;
    const std::uint64_t dataBytes = kDrawingRendererMemoryBytes + 2 * canvasBytes;
    if (!Limit(RLIMIT_CORE, 0, 0) || !Limit(RLIMIT_CPU, seconds, seconds + 1) ||
        (!kAddressSanitizerBuild && !Limit(RLIMIT_DATA, dataBytes, dataBytes))) {
        return Fail(kRendererExitUsage, "The drawing renderer could not limit itself.");
    }

    std::vector<std::uint8_t> document;
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        if (document.size() + static_cast<std::size_t>(got) > kMaxSvgDocumentBytes) {
            return Fail(kRendererExitUsage, "The drawing is larger than any the program accepts.");
        }
        document.insert(document.end(), buffer, buffer + got);
    }

    try {
        const RgbaBuffer pixels = RenderSvgDocument(
            document, side, argv[2] == kFitWholeArgument ? DrawingFit::Whole : DrawingFit::Fill);
        return WriteAll(STDOUT_FILENO, pixels.Pixels.data(), pixels.Pixels.size()) ? 0 : kRendererExitUsage;
    } catch (const ConversionError& error) {
        return Fail(error.Kind() == FailureKind::TooLarge ? kRendererExitTooLarge : kRendererExitDamaged, error.what());
    }
}
