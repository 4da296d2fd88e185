// Start-up's links to the other parts of the program: the controllers of
// bundle building, the video window's services and the import front end's
// windows.
#include "viewer/appservices.h"

#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/bundledatautil.h"
#include "bundlebuild/docctlr.h"
#include "bundlebuild/txctlr.h"
#include "bundlebuild/tximportui.h"
#include "bundlebuild/ui/addtxdlg.h"
#include "bundlebuild/ui/archivebrowser.h"
#include "bundlebuild/ui/contentimportviewer.h"
#include "bundlebuild/ui/docpropdlg.h"
#include "bundlebuild/ocr/ui/ocrui.h"
#include "shell/appmanager.h"
#include "shell/optionscontroller.h"
#include "widgets/errordlgs.h"
#include "shell/longprocess.h"
#include "shellbase/helpers.h"
#include "shell/replacedlg.h"
#include "widgets/signaturewarning.h"
#include "transcript/shellservices.h"
#include "util/nativepath.h"
#include "video/ui/videoservices.h"
#include "video/videoclipcut.h"

#include <QApplication>
#include <QPointer>

#include <filesystem>
#include <system_error>

namespace {

// The video window's view of the options controller and the open bundle.
class CShellVideoServices : public IVideoServices {
public:
    std::optional<SVideoDataOptions> GetVideoDataOptions(bool reload) override
    {
        CVideoDataOptions* stored = Stored();
        if (stored == nullptr)
            return std::nullopt;
        SVideoDataOptions options;
        options.Drives = stored->Drives;
        options.NumLines = stored->NumLines;
        options.Volume = stored->Volume;
        options.Mute = stored->Mute;
        options.ShowVideoPane = stored->ShowVideoPane;
        options.EnableContextMenu = stored->GetEnableContextMenu(reload);
        return options;
    }
    void SaveVideoDataOptions(const SVideoDataOptions& options, bool notify) override
    {
        CVideoDataOptions* stored = Stored();
        if (stored == nullptr)
            return;
        stored->Drives = options.Drives;
        stored->NumLines = options.NumLines;
        stored->Volume = options.Volume;
        stored->Mute = options.Mute;
        stored->ShowVideoPane = options.ShowVideoPane;
        (void)stored->Save(notify);  // a failure is logged; the window keeps the choice
    }
    bool IsVideoOptionsEvent(const CDrxEvent* event) override
    {
        const auto* options = dynamic_cast<const COptionsControllerEvent*>(event);
        return options != nullptr && options->GetKind() == kOptionsKindVideo;
    }
    std::string GetWorkingFolderPath() override
    {
        const CBundleManager* manager = CBundleManager::ExistingInstance();
        return manager != nullptr ? manager->GetWorkingFolderPath() : std::string();
    }
    QWidget* GetMainWindow() override { return QApplication::activeWindow(); }
    SVideoDrives GetDrives() override
    {
        SVideoDrives drives = SVideoDrives::FromSystem();
        AddPackageDrive(drives);
        return drives;
    }

private:
    // A filmed deposition comes with its media beside the bundle package, as
    // a disc holds both at its root: the folder the open package was read
    // from is one more drive, after the mounted media, so that the search
    // through the drives' roots finds the media there without asking.
    static void AddPackageDrive(SVideoDrives& drives)
    {
        const CBundleManager* manager = CBundleManager::ExistingInstance();
        const CPubBundle* bundle = manager != nullptr ? manager->FindCurrentBundle() : nullptr;
        if (bundle == nullptr || bundle->GetPTZFileName().empty())
            return;
        std::error_code error;
        const std::filesystem::path package =
            std::filesystem::absolute(NativePath(StoredPath(bundle->GetPTZFileName())).native(), error);
        if (error)
            return;
        const std::string folder = package.lexically_normal().parent_path().string();
        for (size_t letter = 2; letter < drives.roots.size(); ++letter)
            if (drives.roots[letter] == folder)
                return;  // already a drive of its own
        for (size_t letter = 3; letter < drives.roots.size(); ++letter)
            if (drives.roots[letter].empty()) {
                drives.roots[letter] = folder;
                drives.types[letter] = kDriveRemovable;
                return;
            }
    }

    static CVideoDataOptions* Stored()
    {
        COptionsController* controller = COptionsController::GetInstance();
        return controller != nullptr ? controller->GetVideoDataOptions() : nullptr;
    }
};

}  // namespace

void StartVideoServices()
{
    static CShellVideoServices services;
    SetVideoServices(&services);
    // Clips are cut under the long-process dialog, which the user can cancel.
    SetLongProcessRunner([](ILongProcess& job) {
        CLongProcessDlg dialog(&job, VideoServices().GetMainWindow());
        return dialog.DoModal();
    });
}

void StartBundleBuildControllers()
{
    const auto isViewerEdition = [] {
        const CPublisherAppManager* manager = CPublisherAppManager::ExistingInstance();
        return manager == nullptr || manager->IsViewerEdition();
    };
    cui::CPubDocUIController::SServices services;
    services.propertiesDialog = &RunDocPropertiesDialog;
    services.isViewerEdition = isViewerEdition;
    cui::CPubDocUIController::SetServices(std::move(services));
    // A document whose OCR choice changed is read by the OCR front end (its
    // viewer form only logs).
    cui::CBaseOCRUIManager::SetServices({isViewerEdition});
    cui::CPubDocController::SetOcrRunner([](const CContentId&) {
        if (cui::CBaseOCRUIManager* ocr = cui::CBaseOCRUIManager::GetInstance())
            ocr->RunOCR();
    });
    // Content import reads native documents in a hidden document viewer.
    CContentFileCreator::SetViewerFactory(&MakeContentImportViewer);
    if (!cui::CTxCtlr::GetInstance() || !cui::CPubDocController::GetInstance() ||
        !cui::CPubDocUIController::GetInstance())
        SDLogPPError("The bundle-building controllers could not be started.");
}

void StopDocUIController()
{
    cui::CPubDocUIController::DestroyInstance();
    cui::CPubDocUIController::SetServices({});
    cui::CPubDocController::SetOcrRunner({});
    cui::CBaseOCRUIManager::DestroyInstance();
    cui::CBaseOCRUIManager::SetServices({});
}

void StopDocController()
{
    cui::CPubDocController::DestroyInstance();
    CContentFileCreator::SetViewerFactory({});
}

void StopTxController()
{
    cui::CTxImportUI::DestroyInstance();
    cui::CTxImportUI::SetServices({});
    SetVideoSyncCarrier({});
    SetArchiveFolderBrowser(nullptr);
    cui::CTxCtlr::DestroyInstance();
}

void InstallImportServices(QWidget* frame)
{
    QPointer<QWidget> window(frame);
    cui::CTxImportUI::SServices services;
    services.mainWindow = [window]() -> void* { return window.data(); };
    services.enableMainWindow = [window](bool enable) {
        if (window)
            window->setEnabled(enable);
    };
    services.addTranscriptDialog = [window](bool update, std::vector<cui::CAddTranscriptPick>& picks,
                                            bool& replaceText) {
        SAddTranscriptDlgHooks hooks;
        hooks.showHelp = &ShowHelpTopic;
        hooks.warnUnsigned = [window](const std::vector<std::string>& texts) {
            CSignatureWarningDlg warning(window.data());
            for (size_t i = 0; i < texts.size() && i < 4; ++i)
                warning.SetLineText(int(i), texts[i]);
            warning.DoModal();
        };
        return RunAddTranscriptDialog(update, picks, replaceText, window.data(), hooks);
    };
    services.helpPath = [] { return GetHelpFilePath(); };
    services.showErrors = [window](const std::string& title, const std::string& message,
                                   const std::vector<std::string>& errors) {
        CMultipleErrorDialog dialog(window.data());
        dialog.SetErrors(&errors, title.c_str(), message.c_str());
        dialog.DoModal();
    };
    cui::CTxImportUI::SetServices(std::move(services));
    // An import that updates a bundle transcript carries its video line ids
    // over as the front end's own update does.
    SetVideoSyncCarrier([](const std::string& path, const CContentId& oldId, const CContentId& newId,
                           const std::string& tempFolder) {
        return cui::CTxImportUI::GetInstance()->SyncVideo(path, oldId, newId, tempFolder);
    });
    // The add-transcript dialog's Browse.
    static CQtArchiveFolderBrowser archiveBrowser;
    SetArchiveFolderBrowser(&archiveBrowser);
}
