// The viewer's start-up steps: the application object's steps with the
// viewer main frame in place of the plain one, the tab pages of views/ and
// the program's transcript operations (views/txitemops.h). The frame gets the
// application profile (HKCU\Software\Quovella\<application name>) before it
// is made, so that it keeps its placement.
//
// Threads: the user-interface thread.
#pragma once

#include "shell/quorantapp.h"

class CViewerAppSteps : public CQuorantAppSteps {
public:
    // The program's wiring (appservices.h): the bundle-building
    // controllers with the video window's services, the import front end's
    // windows, and the controllers' ends.
    void StartBundleControllers() override;
    void InstallImportServices(QWidget& frame) override;
    void DestroyDocUIController() override;
    void DestroyDocController() override;
    void DestroyTxController() override;
    // A CViewerMainFrame, created; null when it cannot be made.
    std::unique_ptr<QWidget> CreateMainFrame() override;
    // CViewerMainFrame::OpenViewerFile; nothing for another frame.
    void OpenViewerFile(QWidget& frame, const std::string& path) override;
    // The transcript tree's operations go, then the operations controller.
    void DestroyTxOpsController() override;
};
