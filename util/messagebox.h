// Message boxes from printf-style formats, shown through the base kit's
// report hook (SDShowReport): the user-interface program's message box, or
// the log and standard error where there is none.
//
// Texts of any length are formatted whole. Threads: as SDShowReport (the
// hook decides; the Qt box wants the user-interface thread).
#pragma once

#include <string>

// Formats the text and shows it with an OK button.
void MessageBoxF(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The same with the buttons and icon of the message-box type (kSDMessageBox*
// values: 1 is OK and Cancel); result the button pressed (1 OK, 2 Cancel,
// ...), as the hook answers.
int MessageBoxTypeF(unsigned type, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// What this copy of the utility library shows a box with while no report
// hook is installed (a shared library with windows of its own sets its
// box here at load); none: SDShowReport's log and standard error. A hook
// the program installs always wins.
using MessageBoxPresenter = int (*)(const std::string& text, unsigned type);
void SetMessageBoxFallback(MessageBoxPresenter presenter);
