#include "viewer/viewerstart.h"

#include "base/sdlogger.h"
#include "platform/ui/profile.h"
#include "shell/appmanager.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerpages.h"
#include "shell/txtreeitems.h"
#include "views/txitemops.h"
#include "views/txops.h"
#include "views/txpage.h"
#include "views/txwnd.h"

#include <QCoreApplication>

namespace {

void InstallViewerPages()
{
    SetViewerPageKit({[](int32_t dataType, const CContentId& id) -> CTabPageWnd* {
                          if (dataType == CPubDataTypes::Transcript)
                              return new CViewerTranscriptPageWnd(id);
                          if (dataType == CPubDataTypes::Document)
                              return new CViewerDocPageWnd(id);
                          return nullptr;
                      },
                      [](CTabPageWnd& page, const CTranscriptRange& range) {
                          auto* transcript = dynamic_cast<CBaseTranscriptPageWnd*>(&page);
                          if (transcript == nullptr || transcript->GetTranscriptWnd() == nullptr)
                              return false;
                          transcript->GetTranscriptWnd()->ShowRange(range);
                          return true;
                      }});
}

}  // namespace

std::unique_ptr<QWidget> CViewerAppSteps::CreateMainFrame()
{
    const std::string name = QCoreApplication::applicationName().isEmpty()
                                 ? std::string(kViewerProductTitle)
                                 : QCoreApplication::applicationName().toStdString();
    SetApplicationProfile(kProfileRegistryKey, name);
    InstallViewerPages();
    NavTreeItems::SetTxItemOperations(&ProgramTxItemOperations());
    auto frame = std::make_unique<CViewerMainFrame>();
    frame->resize(1000, 720);
    if (!frame->CreateFrame()) {
        SDLogPPError("The main frame could not be created.");
        return nullptr;
    }
    return frame;
}

void CViewerAppSteps::DestroyTxOpsController()
{
    if (&NavTreeItems::TxItemOperations() == &ProgramTxItemOperations())
        NavTreeItems::SetTxItemOperations(nullptr);
    cui::CTxOpsUI::DestroyInstance();
}

void CViewerAppSteps::OpenViewerFile(QWidget& frame, const std::string& path)
{
    if (auto* viewer = dynamic_cast<CViewerMainFrame*>(&frame))
        viewer->OpenViewerFile(path);
}
