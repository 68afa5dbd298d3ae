#pragma once
// The editor's start on Qt: what main() does around the application object.

class QApplication;

// Whether Qt has a screen to show the window on; without one Qt would abort.
bool HasDisplay();

// Loads Qt's Russian texts for its own dialogs and buttons, makes the window and runs the
// event loop. Returns the exit status.
int RunEditor(QApplication& app);
