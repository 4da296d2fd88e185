// Every file dialog of the programs opens through these two calls, so that
// each kind of file opens where the user last put one (util/dialogfolders.h)
// with its name filled in.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

#include <string>

class QFileDialog;

// A name without a folder (or none) opens in FileDialogStartFolder(kind);
// a name with a folder opens there. The name is filled in either way.
void StartFileDialogAt(QFileDialog& dialog, const std::string& kind, const QString& fileName);

// Remembers the chosen file's folder for kind (after the dialog was
// accepted); an empty path is ignored.
void RememberFileDialogChoice(const std::string& kind, const QString& chosenPath);
