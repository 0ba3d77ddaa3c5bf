#pragma once

#include "app/options.h"

class QApplication;

// Qt's own dialogs in Chinese: called once, right after the QApplication is made.
void speakChinese();

// The program's run after its options are read: the database opened (its pages checked in the
// background while the login window is up), the main window shown with its login, then the
// event loop. Returns the exit code.
int runProgram(QApplication &app, const AppOptions &options);
