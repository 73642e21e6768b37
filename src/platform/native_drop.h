#pragma once

// A dropped file list in the system's own form. The Windows side needs the window toolkit (it
// plugs into Qt's conversion of a drop's formats), so its units are built into the window's
// library, not with the rest of this layer.
namespace facetry {

// The format name under which a drop's CF_HDROP block (a DROPFILES header and its names) is
// asked for. CF_HDROP is a predefined Windows format without a registered name; Qt names such
// formats application/x-qt-windows-mime;value="<name>".
inline constexpr const char* kDropFilesFormat = "application/x-qt-windows-mime;value=\"CF_HDROP\"";

// Makes a drop's own CF_HDROP block answer kDropFilesFormat, although the drop does not list that
// format. True when that is in place (Windows with Qt 6.6 or later, a running application):
// the block can then be asked for directly. False elsewhere, where the block is read only from a
// drop that offers a format of that name.
bool EnsureDropFilesReader();

}  // namespace facetry
