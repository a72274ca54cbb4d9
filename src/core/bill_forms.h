#pragma once

#include <QtGlobal>

namespace core {

// Whether the entry window of document type `djlx` (the window class named for the type
// in the document-type table, e.g. "Tlld" for types 9 to 13) is registered in the window
// registry; false outside 1..31.
bool hasBillForm(int djlx);

// Shows the saved (or new) document `id` of type `djlx` in its entry window: sets
// OpenMode := `mode` and OpenId := `id` in the shared state, and Param1 := the type as text
// for the windows that serve several types (types 4, 5, 7 to 15, 17 to 22 and 24 to 31;
// the others leave Param1 alone), then runs the window's opener from the window registry.
// Returns after the window has closed, so that the caller can test RefreshKey. A type
// outside 1..31, or one whose window is not built, shows nothing, changes nothing and
// returns false.
bool OpenBillForm(int djlx, int mode, qint64 id);

} // namespace core
