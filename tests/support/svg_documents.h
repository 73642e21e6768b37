#pragma once

// SVG documents that try to grow past every bound, made by the tests that refuse them.
#include <cstddef>
#include <string>

namespace facetry::test {

// A billion laughs: nine entities, each ten of the one before, and the last one used once in
// the document that `open` (the svg start tag) begins.
inline std::string BillionLaughsSvg(const std::string& open)
{
    std::string document = "<!DOCTYPE svg [<!ENTITY l0 \"ha\">";
    for (int i = 1; i < 10; ++i) {
        document += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) {
            document += "&l" + std::to_string(i - 1) + ";";
        }
        document += "\">";
    }
    return document + "]>" + open + "<text>&l9;</text></svg>";
}

// `count` empty groups in the document that `open` begins.
inline std::string ManyElementsSvg(const std::string& open, std::size_t count)
{
    std::string document = open;
    document.reserve(open.size() + 4 * count + 6);
    for (std::size_t i = 0; i < count; ++i) {
        document += "<g/>";
    }
    return document + "</svg>";
}

}  // namespace facetry::test
