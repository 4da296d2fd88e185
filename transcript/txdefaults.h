// The transcript library's start-up call, and the theme hook over the
// process's theme manager that it installs.
//
// The library reaches no process-wide manager of its own accord: what it
// needs of one comes in through a hook, and a program installs the real
// ones once at start-up with InstallTranscriptLibraryDefaults. Without that
// call the library runs on its built-in defaults (see TXDefaultThemeHook in
// transcript/auxblock.h): transcripts are read and written without themes,
// and neither the theme manager nor the registry is touched.
//
// Threads: the user-interface thread; start-up before any transcript is read
// or written. Nothing fails or throws but std::bad_alloc.
#pragma once

class ITXThemeHook;

// Installs the defaults a program runs with: the hook over the process's
// theme manager (TXThemeManagerHook) as the default theme hook of the
// transcript reader and writer. The theme manager itself is made on first
// use, single-theme unless the program made it before. Calling it again
// changes nothing.
void InstallTranscriptLibraryDefaults();
// Puts the built-in defaults back (when a program ends, or in tests).
void RemoveTranscriptLibraryDefaults();

// The hook over the process's theme manager: reading resolves the
// transcript's theme, makes it the current theme and takes the transcript's
// print setups into it when the manager wants them (else they are read into
// a working copy that is released); writing takes the applied theme's
// texts and setups (else the current theme's); the company theme is the
// manager's. Each call finds the manager anew, making it when none exists.
ITXThemeHook& TXThemeManagerHook();
