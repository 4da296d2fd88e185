// The shell's own steps of start-up and shut-down: the application manager
// and the options controller, and the plain main frame that opens a bundle
// package into a list of its transcripts until the viewer's main frame
// comes. What reaches the rest of the program is the viewer's
// (viewer/appservices.h).
//
// Threads: the user-interface thread.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

// The application manager (with the transcript session manager it owns),
// set to the viewer edition; and its end.
void StartAppManager();
void StopAppManager();

// The transcript display option "UseReporterSettings" (default yes).
bool ReadUseReporterSettingsOption();
void StopOptionsController();

// The plain main frame, loaded from resource 129; null when it cannot be
// made.
std::unique_ptr<QWidget> CreateViewerMainFrame();
// Opens a file named on the command line in the frame.
void OpenViewerFileInFrame(QWidget& frame, const std::string& path);
