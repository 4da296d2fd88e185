/*
 * Makes the viewer's main window at startup and later hands it files to open; a widget that is not
 * a CViewerMainFrame is ignored.
 */
#include "shell/viewerstart.h"

#include "base/sdlogger.h"
#include "platform/ui/profile.h"
#include "shell/appmanager.h"
#include "shell/viewerframe.h"

#include <QCoreApplication>

std::unique_ptr<QWidget> CViewerAppSteps::CreateMainFrame()
{
    // An application without a name uses kViewerProductTitle as its profile name.
    const std::string name = QCoreApplication::applicationName().isEmpty()
                                 ? std::string(kViewerProductTitle)
                                 : QCoreApplication::applicationName().toStdString();
    SetApplicationProfile(kProfileRegistryKey, name);
    auto frame = std::make_unique<CViewerMainFrame>();
    frame->resize(1000, 720);
    // On failure the unique_ptr deletes the frame and the caller gets null.
    if (!frame->CreateFrame()) {
        SDLogPPError("The main frame could not be created.");
        return nullptr;
    }
    return frame;
}

void CViewerAppSteps::OpenViewerFile(QWidget& frame, const std::string& path)
{
    if (auto* viewer = dynamic_cast<CViewerMainFrame*>(&frame))
        viewer->OpenViewerFile(path);
}
