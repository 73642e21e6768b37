#pragma once

namespace facetry {

// Starts ImageMagick once per process under the program's own policy, whatever policy file
// the machine has: only the coders the program uses (the raster decoders it accepts, the ICO
// and PNG writers), no delegate programs, no indirect "@file" reads, and pixel-cache limits
// from engine/image_limits.h. Safe to call from any thread, any number of times.
void EnsureImageLibraryInitialized();

// Sets the program's pixel-cache limits (engine/image_limits.h) again. Setting a security
// policy starts the library's resource accounting anew and drops them, so whoever sets a
// policy of its own after initialisation calls this next.
void ApplyImageLibraryLimits();

// For a process about to end at once: no conversion starts in the image library any more
// (ImageLibraryWork throws ConversionCancelled), those inside it are told to stop
// (ImageLibraryWorkAbandoned) and given a moment to leave, and then the temporary files the
// library holds (pixel caches spilled to disk) are removed. A conversion still inside after
// that moment keeps its open files readable, since they are only unlinked, but may leave a
// file it makes later. For good: the library takes no conversion after it.
void AbandonImageLibraryWork();

// Whether AbandonImageLibraryWork was called: a conversion inside the library stops at its
// next look.
bool ImageLibraryWorkAbandoned() noexcept;

// Held by each conversion while it runs. The image library keeps a pixel cache that outgrows
// memory in a file of its own in the temporary folder, and on some failures (a disk too full
// to extend the file) it forgets to remove that file. Once no conversion is running any more
// and one of them failed, every file the library made in the temporary folder is removed.
// Throws ConversionCancelled once the library's work is abandoned.
class ImageLibraryWork {
public:
    ImageLibraryWork();
    ~ImageLibraryWork();
    ImageLibraryWork(const ImageLibraryWork&) = delete;
    ImageLibraryWork& operator=(const ImageLibraryWork&) = delete;

private:
    int uncaughtOnEntry_;
};

}  // namespace facetry
