/*
 * Starts and stops the application manager and the options controller, and provides a plain main
 * frame whose central widget is a list. CreateViewerMainFrame puts the list in place, and
 * OpenViewerFileInFrame finds it again by its type and fills it with the transcript names of the
 * opened bundle.
 */
#include "shell/appsteps.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "base/lascii.h"
#include "adapters/ui/frame.h"
#include "shell/appmanager.h"
#include "shell/optionscontroller.h"
#include "shell/quorantapp.h"
#include "util/ui/qttext.h"

#include <QListWidget>
#include <QMenuBar>

void StartAppManager()
{
    if (CPublisherAppManager* manager = CPublisherAppManager::GetInstance())
        manager->SetViewerEdition(true);
}

void StopAppManager()
{
    CPublisherAppManager::DestroyInstance();
}

bool ReadUseReporterSettingsOption()
{
    COptionsController* options = COptionsController::GetInstance();
    CTranscriptDisplayOptions* display = options ? options->GetTranscriptDisplayOptions() : nullptr;
    // Without a controller or display options the answer is the default, yes.
    return display ? display->UseReporterSettings : true;
}

void StopOptionsController()
{
    COptionsController::DestroyInstance();
}

std::unique_ptr<QWidget> CreateViewerMainFrame()
{
    auto frame = std::make_unique<CFrameWnd>();
    frame->setWindowTitle(ToQString(kViewerProductTitle));
    LoadMenuBar(frame->menuBar(), kIdrMainFrame, frame->Router());
    frame->setCentralWidget(new QListWidget(frame.get()));
    frame->resize(800, 600);
    return frame;
}

void OpenViewerFileInFrame(QWidget& frame, const std::string& path)
{
    SDLogPPInfo("Opening " + path);
    // Case is ignored, so "A.PTZ" opens; other files are logged and left alone.
    if (!QVFC::AsciiEndsWithNoCase(path, ".ptz"))
        return;
    CBundleManager* manager = CBundleManager::GetInstance();
    if (!manager || !manager->OpenBundle(path)) {
        SDShowReport("Unable to open the bundle " + path + ".", 0x30);
        return;
    }
    auto* main = dynamic_cast<CFrameWnd*>(&frame);
    auto* list = main ? dynamic_cast<QListWidget*>(main->centralWidget()) : nullptr;
    CPubBundle* bundle = manager->GetCurrentBundle();
    // With another kind of frame or central widget the bundle stays open but is not listed.
    if (!list || !bundle)
        return;
    list->clear();
    CPubBundleTranscriptSet set = bundle->GetBundleSet();
    // IsEnd is asked after First or Next has moved the set, so an empty set adds nothing.
    for (CPubBundleTranscript record = set.First(); !set.IsEnd(); record = set.Next())
        list->addItem(ToQString(record.strName));
}
