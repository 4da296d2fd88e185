// The bundle library's start-up call.
//
// The lower parts of the library (the bundle documents, the data folder,
// the cover-page information file) reach no manager above them: they take
// the data folder and the hooks they need, and the program installs them
// once at start-up here. Without this call those parts work on their
// built-in defaults (no data folder, no working-folder source) and the
// bundle manager is never made for them.
//
// A program makes this call after the transcript library's
// (InstallTranscriptLibraryDefaults, transcript/txdefaults.h); the bundle
// library does not make that one for it.
//
// Threads: the user-interface thread, at start-up and at the end.
#pragma once

#include "bundle/datafolder.h"

// Installs the defaults a program runs with: the shell's data folder
// (InstallBundleDataFolder), the bundle manager (made here: it subscribes to
// the event bus and becomes the transcript library's bundle look-ups), and
// the manager's open bundle as the cover-page file's source of working
// folders. False when the manager could not be made; the data folder is set
// all the same and the call may be repeated.
bool InstallBundleLibraryDefaults(const IBundleShellFolders& shell);
// Takes them away again: the working-folder source and the manager, whose
// deletion clears the data folder.
void RemoveBundleLibraryDefaults();
