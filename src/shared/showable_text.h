#pragma once

#include <string>
#include <string_view>

namespace facetry {

// Text from outside (a file name, a path, a message that quotes one) made safe to show on one
// line of a console or in the window: every control character is written out as an escape,
// "\n", "\r" and "\t" for the common three and "\xNN" (or "\u00NN" for the C1 controls U+0080 to
// U+009F) for the rest, so a name can neither start a new line nor send a terminal commands.
// Everything else, backslashes included, stays as it is.
std::string ShowableText(std::string_view text);

}  // namespace facetry
