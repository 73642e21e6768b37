/*
 * Keeps the look of every window state in one constant table and hands out references to its rows.
 */
#include "gui/status_look.h"

#include <array>
#include <cstddef>

#include "resources/strings.h"

namespace facetry {
namespace {

// In the order of StatusKind.
const std::array<StatusLook, 5> kLooks = {{
    {&Strings::StatusReady, 0xFF60A5FA, 0xFF162038, 0xFF253B6E, &kReadyIcon},
    {&Strings::StatusConverting, 0xFF38BDF8, 0xFF13233A, 0xFF1E40AF, &kProcessingIcon},
    {&Strings::StatusComplete, 0xFF34D399, 0xFF0D2821, 0xFF115E49, &kCompleteIcon},
    {&Strings::StatusAttention, 0xFFF59E0B, 0xFF2A1F0D, 0xFF5C4013, &kWarningIcon},
    {&Strings::StatusError, 0xFFF87171, 0xFF2C1215, 0xFF691E26, &kWarningIcon},
}};

}  // namespace

const StatusLook& LookOf(StatusKind kind)
{
    // The enumerator's value is the row index and is not checked, so a new StatusKind needs its
    // row here.
    return kLooks[static_cast<std::size_t>(kind)];
}

}  // namespace facetry
