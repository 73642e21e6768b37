#pragma once

namespace facetry {

// Starts ImageMagick once per process, so that its resource policy (width, height, memory and
// disk limits) applies. Safe to call from any thread, any number of times.
void EnsureImageLibraryInitialized();

}  // namespace facetry
