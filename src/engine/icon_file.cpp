#include "engine/icon_file.h"

#include "engine/conversion_error.h"
#include "platform/atomic_file.h"

namespace facetry {

namespace {

namespace fs = std::filesystem;

// How many taken names one icon passes over before it gives up: far more than any number of
// programs racing for one folder at once would ever take from it.
constexpr int kMaxNameAttempts = 10000;

// A caller that asked for a stop gets no icon named.
void ThrowIfStopRequested(const IconDestination& destination)
{
    if (destination.Stop.stop_requested()) {
        throw ConversionCancelled();
    }
}

// What the destination hears in the step that names the icon `name`.
std::function<void()> TellNamed(const IconDestination& destination, const fs::path& name)
{
    if (!destination.Named) {
        return {};
    }
    return [&destination, name] { destination.Named(name); };
}

// Tries the destination's name, then the next free ones, until one is given; the name given.
fs::path ClaimFreeName(AtomicFile& file, const IconDestination& destination)
{
    fs::path candidate = destination.Path;
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        ThrowIfStopRequested(destination);
        const int error = file.NameWithoutReplacing(candidate, TellNamed(destination, candidate));
        if (error == 0) {
            return candidate;
        }
        if (error != EEXIST || !destination.NextFreeName) {
            throw FileError(error, candidate, false);
        }
        candidate = destination.NextFreeName();
    }
    throw FileError(EEXIST, candidate, false);
}

}  // namespace

fs::path WriteIconFile(std::span<const std::uint8_t> bytes, const IconDestination& destination)
{
    AtomicFile file(destination.Path);
    if (const int error = file.OpenError(); error != 0) {
        throw FileError(error, destination.Path, false);
    }
    if (const int error = file.Write(bytes); error != 0) {
        throw FileError(error, destination.Path, false);
    }
    // Complete and on the disk: only now does it get a name.
    if (!destination.ReplaceExisting) {
        return ClaimFreeName(file, destination);
    }
    ThrowIfStopRequested(destination);
    if (const int error = file.NameReplacing(TellNamed(destination, destination.Path)); error != 0) {
        throw FileError(error, destination.Path, false);
    }
    return destination.Path;
}

void RemoveUnfinishedIconFiles()
{
    AbandonAtomicFiles();
}

}  // namespace facetry
