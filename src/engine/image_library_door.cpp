// The image library's part as the command line reaches it: through its module, loaded on first
// need (image_library_module.h).
#include <atomic>
#include <mutex>
#include <string>

#include "engine/conversion_error.h"
#include "engine/image_library.h"
#include "engine/image_library_module.h"
#include "platform/shared_module.h"

#ifndef FACETRY_IMAGE_LIBRARY_MODULE_INSTALL_DIR
#define FACETRY_IMAGE_LIBRARY_MODULE_INSTALL_DIR "../lib/facetry-ico"
#endif

namespace facetry {

namespace {

std::atomic<const ImageLibraryEntries*> loadedEntries{nullptr};
std::atomic<bool> abandoned{false};

// The module's entries, loaded once; throws, each time it is asked, when the module is missing,
// cannot be loaded or is from another build.
const ImageLibraryEntries& Entries()
{
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        const ModuleSearch places =
            ProgramModulePlaces(kImageLibraryModuleName, FACETRY_IMAGE_LIBRARY_MODULE_INSTALL_DIR);
        std::string error;
        void* function = LoadProgramModuleFunction(places, kImageLibraryModuleFunction, error);
        const ImageLibraryEntries* entries =
            function != nullptr ? reinterpret_cast<ImageLibraryEntriesFunction>(function)() : nullptr;
        if (entries != nullptr && entries->Version == kImageLibraryEntriesVersion) {
            loadedEntries = entries;
        } else if (entries != nullptr) {
            failure = "The image library's module " + places.Beside.filename().string() +
                      " is from another build of the program.";
        } else if (!error.empty()) {
            failure = "The image library's module " + error;
        } else {
            failure = "The image library's module " + places.Beside.filename().string() + " was not found in " +
                      places.Beside.parent_path().string() + " or " + places.Installed.parent_path().string() + ".";
        }
    });
    const ImageLibraryEntries* entries = loadedEntries;
    if (entries == nullptr) {
        throw ConversionError(FailureKind::Other, failure);
    }
    return *entries;
}

}  // namespace

MasterPixels PrepareMasterWithImageLibrary(SourcePicture picture, std::uint32_t largestSize, IconShape shape,
                                           ConversionTracker& tracker, const StageMeter& reading,
                                           std::optional<StageMeter>& preparing)
{
    const ImageLibraryEntries& entries = Entries();
    // Either this sees the work abandoned, or the abandoning sees the module loaded and the
    // module itself turns the conversion away.
    if (abandoned) {
        throw ConversionCancelled();
    }
    return entries.PrepareMaster(std::move(picture), largestSize, shape, tracker, reading, preparing);
}

void AbandonImageLibraryWork()
{
    abandoned = true;
    // A library never loaded has made no files.
    if (const ImageLibraryEntries* entries = loadedEntries) {
        entries->AbandonWork();
    }
}

}  // namespace facetry
