// Qt's own texts (the folder dialog's "Look in", "Choose", "Cancel", a box's button) in the
// user's language. The program's own captions and messages are not translated.
#pragma once

class QGuiApplication;

namespace app {

// Installs Qt's translation for the system's locale, where Qt's translations are installed
// (Debian's qt6-translations-l10n); without them, or for English, Qt's texts stay English.
// The layout stays left to right in every language.
void installQtTranslations(QGuiApplication& application);

}  // namespace app
