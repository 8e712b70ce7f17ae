#pragma once
// The toolkit's own texts (the standard buttons of message boxes, the file
// dialogs, the context menus of edit boxes) in the language the settings
// store's texts are in, so that a window never mixes two languages. The
// toolkit's translations come from its translations folder; English needs
// none.

#include <QString>

namespace quillon {

// The toolkit's name of the language table's language at that position (as
// the store lists them: simplified Chinese "zh_CN", traditional Chinese
// "zh_TW", English "en"); "en" for a position it does not know.
QString toolkitLocaleOf(int language);
// The toolkit's name of the language the texts are in now.
QString currentToolkitLocale();
// Installs the toolkit's translations for the current language, in place of
// those installed for an earlier one; nothing changes when they are already
// in. False when no application exists or the translation for a language
// other than English is not installed (the toolkit then speaks English).
bool useToolkitLanguage();

}  // namespace quillon
