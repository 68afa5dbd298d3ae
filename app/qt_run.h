#pragma once
// The editor's start on Qt: what main() does around the application object.

class QApplication;
class QTranslator;

// Whether Qt has a screen to show the window on; without one Qt would abort.
bool HasDisplay();

// Installs Qt's Russian texts for its own dialogs and buttons into the application; false when
// the catalogue is missing. translator must outlive their use.
bool InstallRussianTexts(QTranslator& translator);

// Installs the Russian texts, makes the window and runs the event loop. Returns the exit status.
int RunEditor(QApplication& app);
