#pragma once
// The editor's start on Qt: what main() does around the application object.

class QApplication;
class QTranslator;

// Whether Qt has a screen to show the window on; without one Qt would abort.
bool HasDisplay();

// While the application object is made: a display that is named but cannot be reached makes Qt
// give up with a fatal message and an abort; this turns that into our one line and exit status 1.
// Qt's other messages of that time are held and passed on once the application stands.
void HoldStartupMessages();
void ReleaseStartupMessages();

// Installs Qt's Russian texts for its own dialogs and buttons into the application; false when
// the catalogue is missing. translator must outlive their use.
bool InstallRussianTexts(QTranslator& translator);

// Installs the Russian texts, makes the window and runs the event loop. Returns the exit status.
int RunEditor(QApplication& app);
