#pragma once

namespace qen {

// The toolkit's own texts (the folder chooser, the context menus of the text
// fields, the log and the scroll bars, the buttons of every box) in the
// window's language. Qt ships no Vietnamese catalogue; the program carries
// its own (resources/translations/qt_vi.ts, compiled at build time). Needs
// the application object; true when the catalogue was found and installed.
bool installQtCatalogue();

} // namespace qen
