#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stop_token>

#include "engine/conversion_progress.h"
#include "engine/icon_destination.h"
#include "engine/icon_shape.h"

namespace facetry {

class IcoBuilder {
public:
    // Reads the first frame of `inputPath` and writes one frame per distinct size to
    // `outputPath`, smallest first. Throws with a readable message on any failure; on
    // failure no output file is created or changed.
    static void ConvertImageToIco(const std::filesystem::path& inputPath, const std::filesystem::path& outputPath,
                                  std::span<const std::uint32_t> targetSizes, IconShape shape);

    // ConvertImageToIco for any destination (a new file that replaces nothing, or a file to
    // replace). Returns the name the icon was given. When `progress` is given it is told how far
    // each stage is (conversion_progress.h): the file read and decoded, the pixels prepared,
    // then each frame as it is made, `done` rising by one from call to call. Once `stop` is
    // requested the conversion ends at its next check (every row or band of rows while reading
    // and preparing, before each frame, before the icon is named) with ConversionCancelled,
    // leaving no file; drawing a shape mask is the one step that runs to its end first.
    static std::filesystem::path ConvertImageToIcoFile(const std::filesystem::path& inputPath,
                                                       const IconDestination& destination,
                                                       std::span<const std::uint32_t> targetSizes, IconShape shape,
                                                       const ConversionProgress& progress,
                                                       std::stop_token stop = {});

    // For a process about to end at once (told to stop): removes the temporary files of the
    // icons still being made and lets no new temporary icon file be made; tells conversions
    // inside the image library to stop, waits a moment for them to leave it, and removes its
    // temporary files. Conversions still running then fail.
    static void AbandonUnfinishedConversions();

    // Makes the engine's worker threads now, on a thread that would otherwise only wait, so that
    // the first conversion's frames need not wait while they are made. A conversion makes
    // whatever it lacks itself; safe beside running conversions.
    static void StartWorkerThreads();
};

}  // namespace facetry
