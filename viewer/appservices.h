// The program's wiring: the steps of start-up and shut-down that reach
// other parts of the program (the bundle-building controllers, the video
// window's services, the import front end's windows). The viewer's steps
// (viewerstart.h) take them; the shell's own steps are shell/appsteps.h.
//
// Threads: the user-interface thread.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

// The bundle-building controllers: made at start-up with the document
// properties dialog and the edition (asked of the application manager),
// and their ends. The transcript operations controller
// stands above the shell: the viewer's steps end it.
void StartBundleBuildControllers();
// The video window's options, bundle folder and drives from the shell, and
// the long-process dialog that clip cuts run under.
void StartVideoServices();
void StopDocUIController();
void StopDocController();
void StopTxController();
// The transcript import front end's windows: the main frame (the wizard's
// parent, disabled while it runs), the add-transcript dialog with the help
// and the signature warning.
void InstallImportServices(QWidget* frame);

