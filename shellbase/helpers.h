// Help and small helpers the program's windows share: showing the help at a
// topic, filling a combo box from the string table and the shared
// documents folder. (Message boxes from formats are util/messagebox.h's
// MessageBoxF and MessageBoxTypeF.)
//
// Errors are shown in a message box titled "Error" with the error icon,
// run through the one modal hook (adapters/ui/modal.h).
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QWidget;

// Shows the help file (adapters/help) with the command and data. A help
// file that does not exist: "Failed to locate help file <path>" and the
// folder of pages that is missing. One that
// does not show: "Failed to display help!" and, in the user's terms, the
// page the help lacks or the browser that could not be started.
// Answers the help call's result, or the message box's.
intptr_t ShowHelpFile(const std::string& helpFile, uint32_t command, uintptr_t data);
// The application's help file at a topic: 1 the contents, any other the
// context id.
intptr_t ShowHelpTopic(uint32_t topic);

// The application's help file: "HELP_FOR_BUNDLES.CHM" in the program's
// folder until start-up sets another.
std::string GetHelpFilePath();
void SetHelpFilePath(const std::string& path);

// Where string resources come from: the program installs its string table
// at start-up; none without one.
using StringResourceSource = std::function<std::optional<std::string>(uint32_t id)>;
StringResourceSource SetStringResourceSource(StringResourceSource source);
std::optional<std::string> LoadStringResource(uint32_t id);

// Appends the string (whole, Windows-1252) to the dialog's combo box with
// that id; answers its length, -1 when there is no such combo box or
// string.
int AddStringResourceToCombo(QWidget* dialog, int comboId, uint32_t stringId);

// The all-users documents folder with the program's subfolders (the common
// folder table, filled once).
std::string GetSharedDocumentsFolder();
