// Where the file dialogs open: the folder last chosen for each kind of file
// ("ptx", "pdf", "Open": a name the caller gives), kept across runs in the
// settings store below "FileDialogFolders" (one text value per kind, and
// "LastFolder" for the folder last chosen in any dialog).
//
// A dialog whose initial name has no folder opens in FileDialogStartFolder:
// the kind's folder while it still exists, else the last folder of any
// kind, else the user's documents folder (the home folder when there is
// none). Never the working folder.
//
// Paths are the file system's bytes (UTF-8), not Windows-1252 texts.
// Without a settings root (or when the store cannot be written) the
// folders are kept for the session only, in memory.
//
// Threads: the user-interface thread.
#pragma once

#include "util/settings.h"

#include <string>

class CFileDialogFolders : public CDrxSettings {
public:
    std::string GetKeyName() const override { return "FileDialogFolders"; }

    // The value holding the folder last chosen in any dialog.
    static constexpr const char* kAnyKind = "LastFolder";

    // The folder remembered for kind (empty when none, or when it is no
    // folder now).
    static std::string Remembered(const std::string& kind);
    // Remembers the folder of chosenPath (a file's path) for kind and as
    // the last folder of any kind. A path without a folder is ignored.
    // False when the store did not take it: the session still keeps it,
    // and the log says so.
    static bool Remember(const std::string& kind, const std::string& chosenPath);
    // Forgets every kind, stored and in memory (tests).
    static void ForgetAll();
    // Forgets this session's choices only, as a new run starts (tests).
    static void ForgetSession();
};

// See the header comment.
std::string FileDialogStartFolder(const std::string& kind);

// A title made a file name: each of < > : " / \ | * ? becomes the
// replacement (names that travel to other systems stay valid there too).
std::string SafeFileNameOf(std::string title, char replacement = '_');

// The kind a dialog is known by when the caller names none: the default
// extension in lower case without its dot, else "Open" or "Save".
std::string FileDialogKindOf(const std::string& defaultExtension, bool open);
