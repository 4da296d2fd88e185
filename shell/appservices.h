// The steps of start-up and shut-down that reach other parts of the shell:
// the application manager, the options controller, the bundle-building
// controllers and the viewer main frame. Each is one function here, so the
// part that provides the real object replaces one body.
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

// The bundle-building controllers: made at start-up with the document
// properties dialog and the edition (asked of the application manager),
// and their ends. The transcript operations controller
// stands above the shell: the viewer's steps end it.
void StartBundleBuildControllers();
// The video window's options, bundle folder and drives from the shell.
void StartVideoServices();
void StopDocUIController();
void StopDocController();
void StopTxController();
// The transcript import front end's windows: the main frame (the wizard's
// parent, disabled while it runs), the add-transcript dialog with the help
// and the signature warning.
void InstallImportServices(QWidget* frame);

// The viewer main frame, loaded from resource 129; null when it cannot be
// made.
std::unique_ptr<QWidget> CreateViewerMainFrame();
// Opens a file named on the command line in the frame.
void OpenViewerFileInFrame(QWidget& frame, const std::string& path);
