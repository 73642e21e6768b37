#pragma once

// Decoding the first frame of a source picture within the program's bounds: the decoder for
// exactly the format the file showed, a bounded amount of metadata, one frame of an animation,
// and a limit on the processor time the decoding may take.
#include <chrono>

#include <Magick++.h>

#include "engine/conversion_error.h"
#include "engine/decode_deadline.h"
#include "engine/image_limits.h"
#include "engine/source_file.h"

namespace facetry {

// The first frame of `picture`. Decoding stops once the decoding thread has used
// `processorTimeLimit` of processor time (time spent waiting for a processor or for the image
// library does not count). Throws a ConversionError for a picture that takes too long or
// cannot be decoded, and the image library's exception for one over its limits. When
// `rowsDecoded` answers false, decoding stops there and ConversionCancelled is thrown.
Magick::Image DecodeFirstFrame(SourcePicture picture,
                               std::chrono::nanoseconds processorTimeLimit = kDecodeTimeLimit,
                               const RowsDecoded& rowsDecoded = {});


// The readable failure for an exception of the image library.
ConversionError DescribeMagickError(const Magick::Exception& error);

// The message for a picture over the image library's memory and disk bounds.
inline constexpr const char* kOverResourceLimitsMessage =
    "The image is too large to convert within the program's memory and disk limits.";

}  // namespace facetry
