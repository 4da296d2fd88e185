/*
 * Wires the viewer program together at start-up and takes parts of it down again at the end.
 * CreateMainFrame sets the profile, the page factory, the signature store and the tree's
 * transcript operations before it makes the frame, so the frame finds them in place. The signature
 * store holds no data and forwards to the application manager on each call. The remaining steps
 * mostly pass straight on to start, install and stop functions.
 */
#include "viewer/viewerstart.h"

#include "base/sdlogger.h"
#include "bundlebuild/signatures/sigverify.h"
#include "adapters/ui/profile.h"
#include "shell/appmanager.h"
#include "viewer/appservices.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerpages.h"
#include "shell/txtreeitems.h"
#include "views/txitemops.h"
#include "views/txops.h"
#include "views/txpage.h"
#include "views/txwnd.h"

#include <QCoreApplication>

namespace {

// Hands the frame two callbacks: one makes a page for a data type, or null for a type other than
// transcript or document; the other shows a range in an existing page.
void InstallViewerPages()
{
    // The return type is spelled out because the branches return pointers to different classes.
    SetViewerPageKit({[](int32_t dataType, const CContentId& id) -> CTabPageWnd* {
                          if (dataType == CPubDataTypes::Transcript)
                              return new CViewerTranscriptPageWnd(id);
                          if (dataType == CPubDataTypes::Document)
                              return new CViewerDocPageWnd(id);
                          return nullptr;
                      },
                      [](CTabPageWnd& page, const CTranscriptRange& range) {
                          // The cast tells transcript pages from others. False means that nothing
                          // was shown, either because the page is of another kind or because its
                          // transcript window does not exist yet.
                          auto* transcript = dynamic_cast<CBaseTranscriptPageWnd*>(&page);
                          if (transcript == nullptr || transcript->GetTranscriptWnd() == nullptr)
                              return false;
                          transcript->GetTranscriptWnd()->ShowRange(range);
                          return true;
                      }});
}

// The signature dialogs keep the user's confirmed signatures where the
// transcript pages keep them: in the application manager.
class CAppRecipientStore : public ISignatureRecipientStore {
public:
    bool HasTranscript(const std::string& key) const override
    {
        // The manager is looked up on each call, not kept, since this static store can outlive it.
        // Without one, queries answer false, 0 or null and changes are dropped.
        const CPublisherAppManager* app = CPublisherAppManager::ExistingInstance();
        return app != nullptr && app->HasSignatureSelection(key);
    }
    void AddTranscript(const std::string& key, const CTXAuxData& aux) override
    {
        if (CPublisherAppManager* app = CPublisherAppManager::ExistingInstance())
            app->StoreSignatureSelection(key, aux);
    }
    void SelectTranscript(const std::string& key) override
    {
        if (CPublisherAppManager* app = CPublisherAppManager::ExistingInstance())
            app->CollectSelectedSignatures(key);
    }
    int GetCurrentCount() const override
    {
        const CPublisherAppManager* app = CPublisherAppManager::ExistingInstance();
        return app != nullptr ? static_cast<int>(app->GetSelectedSignatures().size()) : 0;
    }
    const CTXSignature* GetCurrent(int n) const override
    {
        const CPublisherAppManager* app = CPublisherAppManager::ExistingInstance();
        // With two signatures selected, 0 and 1 are valid, while -1 and 2 give null.
        if (app == nullptr || n < 0 || static_cast<size_t>(n) >= app->GetSelectedSignatures().size())
            return nullptr;
        // No copy is made here: the pointer holds only while that element stays in place, and the
        // caller must not delete it.
        return &app->GetSelectedSignatures()[static_cast<size_t>(n)];
    }
};

}  // namespace

std::unique_ptr<QWidget> CViewerAppSteps::CreateMainFrame()
{
    const std::string name = QCoreApplication::applicationName().isEmpty()
                                 ? std::string(kViewerProductTitle)
                                 : QCoreApplication::applicationName().toStdString();
    SetApplicationProfile(kProfileRegistryKey, name);
    InstallViewerPages();
    // Static because only its address is registered, and that address must stay good after this
    // function returns.
    static CAppRecipientStore recipients;
    SetSignatureRecipientStore(&recipients);
    NavTreeItems::SetTxItemOperations(&ProgramTxItemOperations());
    auto frame = std::make_unique<CViewerMainFrame>();
    frame->resize(1000, 720);
    // On failure the frame is deleted on return, but the profile and the registrations made above
    // stay.
    if (!frame->CreateFrame()) {
        SDLogPPError("The main frame could not be created.");
        return nullptr;
    }
    return frame;
}

void CViewerAppSteps::StartBundleControllers()
{
    StartBundleBuildControllers();
    StartVideoServices();
}

// The leading :: in the body is needed: without it the name would find this member, which takes a
// reference, instead of the global function.
void CViewerAppSteps::InstallImportServices(QWidget& frame)
{
    ::InstallImportServices(&frame);
}

void CViewerAppSteps::DestroyDocUIController()
{
    StopDocUIController();
}

void CViewerAppSteps::DestroyDocController()
{
    StopDocController();
}

void CViewerAppSteps::DestroyTxController()
{
    StopTxController();
}

void CViewerAppSteps::DestroyTxOpsController()
{
    // The operations are cleared only if they are still the ones CreateMainFrame set, so a
    // replacement set by others is left alone. This comes before the controller is destroyed, so
    // the tree lets go of them first.
    if (&NavTreeItems::TxItemOperations() == &ProgramTxItemOperations())
        NavTreeItems::SetTxItemOperations(nullptr);
    cui::CTxOpsUI::DestroyInstance();
}

void CViewerAppSteps::OpenViewerFile(QWidget& frame, const std::string& path)
{
    // A frame of another class is ignored without a message.
    if (auto* viewer = dynamic_cast<CViewerMainFrame*>(&frame))
        viewer->OpenViewerFile(path);
}
