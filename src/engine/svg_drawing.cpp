#include "engine/svg_drawing.h"

#include <algorithm>
#include <csignal>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/source_decoder.h"
#include "engine/library_pixels.h"
#include "engine/svg_renderer_protocol.h"
#include "platform/child_process.h"
#include "platform/executable_path.h"

#ifndef FACETRY_DRAWING_RENDERER_INSTALL_DIR
#define FACETRY_DRAWING_RENDERER_INSTALL_DIR "../lib/facetry-ico"
#endif

namespace facetry {

namespace {

std::mutex rendererLock;
std::filesystem::path chosenRenderer;

std::filesystem::path RendererProgram()
{
    {
        const std::lock_guard<std::mutex> hold(rendererLock);
        if (!chosenRenderer.empty()) {
            return chosenRenderer;
        }
    }
    const std::filesystem::path folder = ExecutableDirectory();
    const std::filesystem::path places[] = {
        folder / kDrawingRendererName,
        (folder / FACETRY_DRAWING_RENDERER_INSTALL_DIR / kDrawingRendererName).lexically_normal(),
    };
    for (const auto& place : places) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(place, ec)) {
            return place;
        }
    }
    throw ConversionError(FailureKind::Other, "The program's SVG renderer " + std::string(kDrawingRendererName) +
                                                  " was not found in " + places[0].parent_path().string() + " or " +
                                                  places[1].parent_path().string() + ".");
}

std::string Seconds(std::chrono::nanoseconds limit)
{
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
}

// Why the renderer ended without its pixels, in the program's words.
ConversionError RendererFailure(const ChildRun& run, std::chrono::nanoseconds limit)
{
    const bool outOfTime = (run.Abandoned && !run.OutputOverLimit) || run.Signal == SIGXCPU || run.Signal == SIGKILL;
    if (outOfTime) {
        return ConversionError(FailureKind::TooLarge, "Rendering the drawing took longer than " + Seconds(limit) +
                                                          " seconds, the limit for one picture.");
    }
    if (run.Exited && run.ExitCode == kRendererExitDamaged && !run.Errors.empty()) {
        return ConversionError(FailureKind::Damaged, run.Errors);
    }
    // Out of its memory, the renderer either says so or its allocations fail and it aborts.
    if ((run.Exited && run.ExitCode == kRendererExitTooLarge) || run.Signal == SIGABRT || run.Signal == SIGSEGV ||
        run.Signal == SIGBUS) {
        return ConversionError(FailureKind::TooLarge, kOverResourceLimitsMessage);
    }
    return ConversionError(FailureKind::Other,
                           "The program's SVG renderer failed" +
                               (run.Exited ? " with exit code " + std::to_string(run.ExitCode)
                                           : " with signal " + std::to_string(run.Signal)) +
                               (run.Errors.empty() ? std::string(".") : ": " + run.Errors));
}

}  // namespace

bool CanRenderDrawings()
{
    return true;
}

// Rendered at the largest size: that frame is librsvg's own drawing, and the smaller ones come
// from it by the engine as from a picture of that size. Larger masters made frames no closer to
// librsvg's drawing at each size on the whole, and further for short size lists (README, "SVG
// drawings").
std::uint32_t DrawingMasterSide(std::uint32_t largestSize)
{
    return std::clamp<std::uint32_t>(largestSize, 1, kMaxDrawingSide);
}

void UseDrawingRendererProgram(const std::filesystem::path& program)
{
    const std::lock_guard<std::mutex> hold(rendererLock);
    chosenRenderer = program;
}

Magick::Image RenderDrawingMaster(std::span<const std::uint8_t> document, std::uint32_t side, IconShape shape,
                                  std::chrono::nanoseconds processorTimeLimit, const std::function<bool()>& keepGoing)
{
    const auto seconds = std::max<std::chrono::seconds::rep>(
        1, std::chrono::ceil<std::chrono::seconds>(processorTimeLimit).count());
    // Processor time is the renderer's bound; the wall clock only catches a renderer that
    // waits for nothing, given room for a busy machine.
    const auto wallLimit = std::chrono::milliseconds(std::chrono::seconds(3 * seconds + 30));
    const std::vector<std::string> arguments = {
        std::to_string(side),
        std::string(shape == IconShape::Square ? kFitWholeArgument : kFitFillArgument),
        std::to_string(seconds),
    };
    const std::size_t pixelBytes = std::size_t{side} * side * 4;
    const ChildRun run = RunChildProcess(RendererProgram(), arguments, document, pixelBytes, wallLimit, keepGoing);
    if (keepGoing && !keepGoing()) {
        throw ConversionCancelled();
    }
    if (!run.Started) {
        throw ConversionError(FailureKind::Other, "The program's SVG renderer could not be started: " +
                                                      std::system_category().message(run.StartError) + ".");
    }
    if (!run.Exited || run.ExitCode != 0 || run.Output.size() != pixelBytes) {
        throw RendererFailure(run, processorTimeLimit);
    }
    Magick::Image master;
    ReadRgbaPixels(master, side, side, run.Output.data());
    return master;
}

}  // namespace facetry
