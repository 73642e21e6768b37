#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>

namespace facetry {

// Where a finished icon goes and what it may replace. The icon is written in full under no
// name or a temporary one first, and given its name only once it is complete.
struct IconDestination {
    // The name the icon is to have.
    std::filesystem::path Path;

    // True: the icon replaces a file of that name, in one step. False: it never replaces
    // anything. When another program or run has taken the name by the time the icon is done,
    // NextFreeName is asked for another, and again until a name is free.
    bool ReplaceExisting = true;
    std::function<std::filesystem::path()> NextFreeName;

    // When set, told the name in the same step as the icon gets it: a process told to stop
    // (IcoBuilder::AbandonUnfinishedConversions) names no icon after that, so whoever listens
    // here knows every icon that exists. Must not throw.
    std::function<void(const std::filesystem::path& name)> Named;

    // Once a stop is requested here, the icon is given no name: writing it throws
    // ConversionCancelled and leaves nothing behind. A request that comes after the name was
    // given leaves the complete icon.
    std::stop_token Stop;

    // The exact file, replaced when it exists.
    static IconDestination Replacing(std::filesystem::path path)
    {
        return IconDestination{std::move(path), true, {}, {}, {}};
    }

    // A new file: `path` when it is still free then, otherwise whatever `nextFreeName` gives.
    static IconDestination NewFile(std::filesystem::path path, std::function<std::filesystem::path()> nextFreeName)
    {
        return IconDestination{std::move(path), false, std::move(nextFreeName), {}, {}};
    }
};

}  // namespace facetry
