#pragma once

namespace facetry {

// Starts ImageMagick once per process under the program's own policy, whatever policy file
// the machine has: only the coders the program uses (the raster decoders it accepts, the ICO
// and PNG writers), no delegate programs, no indirect "@file" reads, and pixel-cache limits
// from engine/image_limits.h. Safe to call from any thread, any number of times.
void EnsureImageLibraryInitialized();

// Removes the temporary files the image library holds (pixel caches spilled to disk), for a
// process about to end at once. Safe while other threads still use the library: it only
// unlinks the files, which stay readable by whoever has them open until the process ends.
void RemoveImageLibraryTemporaryFiles();

}  // namespace facetry
