// What the viewer frame's tests share: the program's managers over folders
// of the test's own (data, temporary files, registry, profile), and a modal
// script that records every message box and answers the password prompt,
// the consent screen and the cover-page preview.
#pragma once

#include "base/sdexception.h"
#include "image/imagedefaults.h"
#include "platform/registry/registry.h"
#include "adapters/ui/modal.h"
#include "adapters/ui/profile.h"
#include "print/ui/printengine.h"
#include "print/ui/printui.h"
#include "shell/appmanager.h"
#include "shell/optionscontroller.h"
#include "shell/quorantapp.h"
#include "shell/navpane.h"
#include "shell/txnavpane.h"
#include "viewer/viewerframe.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "transcript/ui/passwordprompt.h"
#include "docviewer/ui/tests/fakeviewer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <deque>
#include <string>
#include <vector>

namespace viewertest {

inline std::string SamplePath(const std::string& name)
{
    return std::string(QV_SAMPLES_DIR) + "/" + name;
}

// The transcript tree of the frame's Transcripts panel and its root
// entries' texts.
inline CTxNavTreeCtrl* TranscriptTree(CBasePubMainFrm& frame)
{
    auto* pane = dynamic_cast<CViewerNavigationPane*>(frame.GetNavigationPaneWnd());
    return pane != nullptr ? pane->GetTranscriptsPanel()->GetTxPane()->GetTree() : nullptr;
}

inline std::vector<std::string> RootTexts(CNavTreeCtrl* tree)
{
    std::vector<std::string> texts;
    for (HTREEITEM item = tree ? tree->GetRootItem() : nullptr; item; item = tree->GetNextSiblingItem(item))
        texts.push_back(tree->GetItemText(item));
    return texts;
}

inline void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct ModalScript {
    std::deque<std::string> passwords;  // answers to the password prompt, in turn; none: cancel
    bool acceptConsent = true;
    std::vector<std::string> boxes;
    int prompts = 0;
    int consents = 0;
    int coverPages = 0;
    std::string coverText;  // the last cover page shown
    std::string fileToChoose;  // the file dialog's answer; empty: cancel
    QStringList fileFilters;   // what the last file dialog offered
    QString fileFilterShown;   // the entry it showed when it opened
    int printDialogs = 0;      // print dialogs shown (each cancelled)

    int operator()(QDialog& dialog)
    {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return QMessageBox::Ok;
        }
        if (auto* prompt = qobject_cast<CTranscriptPasswordDlg*>(&dialog)) {
            ++prompts;
            if (passwords.empty())
                return QDialog::Rejected;
            prompt->PasswordEdit()->setText(QString::fromStdString(passwords.front()));
            passwords.pop_front();
            return QDialog::Accepted;
        }
        if (dynamic_cast<CSignatureConsentDlg*>(&dialog) != nullptr) {
            ++consents;
            return acceptConsent ? CSignatureConsentDlg::kAccept : CSignatureConsentDlg::kCancel;
        }
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            fileFilters = files->nameFilters();
            fileFilterShown = files->selectedNameFilter();
            if (fileToChoose.empty())
                return QDialog::Rejected;
            files->selectFile(QString::fromStdString(fileToChoose));
            return QDialog::Accepted;
        }
        if (dynamic_cast<CPrintDialog*>(&dialog) != nullptr) {
            ++printDialogs;
            return QDialog::Rejected;
        }
        if (auto* cover = dynamic_cast<CCoverPagePreviewDlg*>(&dialog)) {
            ++coverPages;
            coverText = cover->Browser()->toPlainText().toStdString();
            return QDialog::Accepted;
        }
        return QDialog::Rejected;
    }
};

class ViewerEnv {
public:
    ViewerEnv()
    {
        CQuorantAppSteps steps;
        steps.SetRegistryKey(kProfileRegistryKey);
        steps.StartBundleManager();
        // Document pages show their exhibits' images.
        QvImage::InstallImageLibrary();
        CPublisherAppManager::GetInstance()->SetViewerEdition(true);
        SetApplicationProfile(kProfileRegistryKey, "ViewerTest");
    }
    ~ViewerEnv()
    {
        CQuorantAppSteps steps;
        steps.DestroyThemeManager();
        steps.DestroyBundleManager();
        steps.DestroyOptionsController();
        CPublisherAppManager::DestroyInstance();
        SetApplicationProfile("", "");
        platform::registry::CloseStores();
        SetSDReportHook(m_report);
    }

    qvtest::TempDir home{"qvviewer-"};
    qvtest::ScopedEnv data{"XDG_DATA_HOME", (home.Path() + "/data").c_str()};
    qvtest::ScopedEnv tmp{"TMPDIR", home.Path().c_str()};
    qvtest::ScopedEnv registry{"QUOVELLA_REGISTRY_DIR", (home.Path() + "/registry").c_str()};
    qvtest::ScopedEnv xml{"QUOVELLA_XML_DIR", QV_XML_DIR};
    // Native exhibits show in a fake of the kit's viewer.
    fakeviewer::CFakeKitViewer viewer{QV_TESTKIT_DIR};
    ModalScript script;

private:
    SDReportHook m_report = InstallModalReportHook();
    CScopedModalHook m_modal{[this](QDialog& dialog) { return script(dialog); }};
};

}  // namespace viewertest
