// Any bytes, as given or spread over a stretch longer than zlib's window: the program's own
// stream for the icon's PNG entry, with its search done ahead, must be zlib's own, byte for
// byte, however the data comes in pieces.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/png_deflate.h"

namespace {

std::vector<std::uint8_t> ZlibStream(const std::vector<std::uint8_t>& data, std::size_t piece)
{
    z_stream stream{};
    if (deflateInit2(&stream, 7, Z_DEFLATED, 15, 9, Z_FILTERED) != Z_OK) {
        std::abort();
    }
    std::vector<std::uint8_t> out(deflateBound(&stream, data.size()) + 64);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    for (std::size_t at = 0; at < data.size(); at += piece) {
        stream.next_in = const_cast<Bytef*>(data.data() + at);
        stream.avail_in = static_cast<uInt>(std::min(piece, data.size() - at));
        if (deflate(&stream, Z_NO_FLUSH) != Z_OK || stream.avail_in != 0) {
            std::abort();
        }
    }
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        std::abort();
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::size_t piece = 1 + (std::size_t{input[0]} * 131 + input[1]) % 9000;
    std::vector<std::uint8_t> data(input + 2, input + size);
    if ((input[0] & 1) != 0 && !data.empty()) {
        // The bytes again and again, each copy a little changed, past two windows.
        const std::size_t length = 70000 + std::size_t{input[1]} * 300;
        std::vector<std::uint8_t> spread;
        spread.reserve(length);
        for (std::size_t i = 0; spread.size() < length; ++i) {
            const std::uint8_t b = data[i % data.size()];
            spread.push_back(static_cast<std::uint8_t>(i % 4099 == 0 ? b ^ (i >> 12) : b));
        }
        data.swap(spread);
    }
    std::vector<std::uint8_t> expected = ZlibStream(data, piece);
    std::vector<std::uint8_t> ours = facetry::DeflateLikeLibpng(data, piece, facetry::DeflateWay::SearchAhead);
    if (data.size() <= 16384 && ours.size() >= 2 && expected.size() >= 2) {
        // libpng states a smaller window for small data.
        ours.erase(ours.begin(), ours.begin() + 2);
        expected.erase(expected.begin(), expected.begin() + 2);
    }
    if (ours != expected) {
        std::abort();
    }
    return 0;
}
