// What the program-level updates through the real import wizard share:
// quorant started on the sample package the way the program starts, the
// transcript with the most links selected in the navigation tree, "Update
// Transcript (from file)..." picked from the menu, and the wizard walked
// with a new version. Message boxes and the question whether to replace a
// transcript are answered Yes; the boxes' texts are kept.
//
// Threads: the test's (the user-interface thread).
#pragma once

#include "bundle/bundlemanager.h"
#include "bundle/bundlepackage.h"
#include "bundle/pubbundle.h"
#include "bundle/translinks.h"
#include "bundlebuild/tximportui.h"
#include "adapters/ui/modal.h"
#include "publisher/tests/programtest.h"
#include "shell/quorantapp.h"
#include "shell/replacedlg.h"
#include "shell/txnavpane.h"
#include "shell/txtreeitems.h"
#include "testsupport/files.h"
#include "testsupport/ingreldriver.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "util/pathfs.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"

#include <QMessageBox>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qvprogramtest {

constexpr int kUpdateFromFile = 32889;

inline std::string SamplePackage()
{
    return std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
}

// Removes the description's BundleTranscript elements other than the one
// of that GUID; how many are left.
inline int KeepOnlyTranscript(std::string& text, const std::string& guid)
{
    static const std::string kOpen = "<BundleTranscript ";
    static const std::string kClose = "</BundleTranscript>";
    int kept = 0;
    size_t at = text.find(kOpen);
    while (at != std::string::npos) {
        const size_t tag = text.find('>', at);
        const size_t end = text.find(kClose, at);
        if (tag == std::string::npos || end == std::string::npos)
            break;
        if (text.substr(at, tag - at).find("GUID=\"" + guid + "\"") != std::string::npos) {
            ++kept;
            at = text.find(kOpen, end);
        } else {
            text.erase(at, end + kClose.size() - at);
            at = text.find(kOpen, at);
        }
    }
    return kept;
}

// A transcript's lines as read back: page number, line number, text.
struct SReadLine {
    int page = 0;
    int line = 0;
    std::string text;
    bool operator==(const SReadLine&) const = default;
};

// The lines of the transcript file, through the program's session manager;
// empty when it does not open.
inline std::vector<SReadLine> ReadTranscriptLines(const std::string& path, std::vector<int>* perPage = nullptr)
{
    std::vector<SReadLine> read;
    CTXSessionMgr* sessions = GetSessionManager();
    CTXFile* file = sessions != nullptr ? sessions->OpenSession(path) : nullptr;
    if (file == nullptr)
        return read;
    for (uint32_t i = 0; i < file->GetPageCount(); ++i) {
        CTranscriptPage* page = file->GetPage(i);
        if (page == nullptr)
            break;
        int count = 0;
        for (CNumberedLine* l = page->GetFirstLine(); l != nullptr; l = l->GetNext()) {
            ++count;
            read.push_back({int(page->dwPageNumber), int(l->bLineNumber), std::string(l->GetTextView())});
        }
        if (perPage != nullptr)
            perPage->push_back(count);
        file->ReleasePage(page);
    }
    (void)sessions->CloseSession(file);
    return read;
}

// Fails the test at each line, the first ten, that reads other than it did
// before, and on any "large differences" box the update raised.
inline void ExpectSameLinesAndNoLargeDifferences(const std::vector<SReadLine>& after,
                                                 const std::vector<SReadLine>& before,
                                                 const std::vector<std::string>& boxes)
{
    ASSERT_EQ(after.size(), before.size());
    int wrong = 0;
    for (size_t i = 0; i < after.size() && wrong < 10; ++i) {
        if (after[i] == before[i])
            continue;
        ++wrong;
        ADD_FAILURE() << i << ": read " << after[i].page << ":" << after[i].line << " \"" << after[i].text
                      << "\", was " << before[i].page << ":" << before[i].line << " \"" << before[i].text << "\"";
    }
    for (const std::string& box : boxes)
        EXPECT_EQ(box.find("large differences"), std::string::npos) << box;
}

class CTxUpdateProgram {
public:
    explicit CTxUpdateProgram(const char* prefix)
        : home(prefix), m_answers([this](QDialog& dialog) -> int {
              if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                  boxes.push_back(box->text().toStdString());
                  return int(QMessageBox::Yes);
              }
              if (dynamic_cast<CConfirmReplaceDlg*>(&dialog) != nullptr) {
                  ++replaceAsked;
                  return CConfirmReplaceDlg::kIdYes;
              }
              return int(QDialog::Accepted);
          }),
          app(&m_steps)
    {
    }
    CTxUpdateProgram(const CTxUpdateProgram&) = delete;
    CTxUpdateProgram& operator=(const CTxUpdateProgram&) = delete;

    int LinkCount(const CContentId& id) const
    {
        std::shared_ptr<CTranscriptLinks> links = bundles->GetTranscriptLinks(id);
        return links ? links->GetLinkCount() : -1;
    }

    std::set<std::string> Ids() const
    {
        std::set<std::string> ids;
        for (const auto& entry : bundle->GetTranscripts())
            ids.insert(entry.first);
        return ids;
    }

    std::string TargetPath() const { return bundles->GetTranscriptFilePath(target); }

    // Starts the program on the sample package (or a copy of it) and
    // selects the transcript with the most links; fatal failures end the
    // calling test.
    void Start(const std::string& package = SamplePackage())
    {
        ASSERT_TRUE(qvtest::Exists(package)) << "build qvsamples_run first";
        app.SetCommandLine({package});
        ASSERT_TRUE(app.InitInstance());
        frame = dynamic_cast<CViewerMainFrame*>(app.GetMainWnd());
        ASSERT_NE(frame, nullptr);
        qvtest::Settle(3);
        boxes.clear();
        bundles = CBundleManager::ExistingInstance();
        ASSERT_NE(bundles, nullptr);
        bundle = bundles->FindCurrentBundle();
        ASSERT_NE(bundle, nullptr);
        transcripts = bundle->GetTranscripts().size();

        CTxNavTreeCtrl* tree = TranscriptTree(*frame);
        ASSERT_NE(tree, nullptr);
        HTREEITEM chosen = nullptr;
        for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextSiblingItem(item)) {
            auto* object = dynamic_cast<NavTreeItems::CTxTreeItem*>(tree->GetItemObject(item));
            if (object != nullptr &&
                (chosen == nullptr || LinkCount(*object->GetContentId()) > LinkCount(target))) {
                target = *object->GetContentId();
                chosen = item;
            }
        }
        ASSERT_NE(chosen, nullptr);
        tree->SelectItem(chosen);
        frame->activateWindow();
        tree->setFocus();
        qvtest::Settle(3);
        links = LinkCount(target);
        ASSERT_GT(links, 0);
        before = Ids();
    }

    // Picks the update from the menu: the wizard is up, the main window
    // disabled and the transcript locked.
    void OpenWizard()
    {
        ASSERT_TRUE(PickFromMenu(*frame, kUpdateFromFile));
        qvtest::Settle(3);
        front = cui::CTxImportUI::GetInstance();
        ASSERT_NE(front, nullptr);
        ASSERT_NE(front->GetWizard(), 0u) << (boxes.empty() ? std::string() : boxes.front());
        EXPECT_FALSE(frame->isEnabled());
        lock = cui::CTxUpdateLock::LockPathFor(TargetPath());
        EXPECT_TRUE(pathfs::PathExists(StoredPath(lock)));
    }

    // Walks the wizard with the new version picked after Browse, until it
    // closes; the wizard gone, the main window is back and the lock gone.
    // With programAnswers the library's reports go to the program's boxes
    // (answered Yes), not to the driver.
    void Walk(const std::string& source, bool programAnswers = false)
    {
        qvtest::CIngrelWizardDriver driver;
        driver.captureReports = !programAnswers;
        EXPECT_TRUE(driver.Drive(source, [this] { return front->GetWizard() == 0; },
                                 "Replace existing text with &new text"));
        qvtest::Settle(3);
        for (const std::string& dialog : driver.dialogs)
            std::printf("  answered: %.160s\n", dialog.c_str());
        dialogs = driver.dialogs;
        EXPECT_EQ(front->GetWizard(), 0u);
        EXPECT_TRUE(frame->isEnabled());
        EXPECT_FALSE(pathfs::PathExists(StoredPath(lock)));
    }

    // The one transcript id that was not in the bundle before, or empty.
    std::string NewId() const
    {
        std::string found;
        for (const std::string& id : Ids())
            if (before.count(id) == 0)
                found = id;
        return found;
    }

    // A package of the user's made from the sample: unpacked with unzip,
    // its description (and folder) edited, packed and signed again as the
    // program packs.
    // Empty (and the test skipped or failed) when that could not be done.
    std::string RepackSample(const std::string& name, const std::function<void(std::string&, const std::string&)>& edit)
    {
        if (!qvtest::ToolOrSkip("unzip"))
            return {};
        const std::string folder = home.Path() + "/" + name;
        const std::string package = folder + ".ptz";
        EXPECT_TRUE(qvtest::RunTool({"unzip", "-q", SamplePackage(), "-d", folder}).has_value());
        std::string description = qvtest::ReadText(folder + "/bundle.xml");
        EXPECT_FALSE(description.empty());
        if (description.empty())
            return {};
        edit(description, folder);
        qvtest::WriteText(folder + "/bundle.xml", description);
        EXPECT_EQ(CWriterPTZ::WritePackage(package, folder), kPtzWritten);
        return qvtest::Exists(package) ? package : std::string();
    }

    void Finish()
    {
        app.DestroyMainWnd();
        EXPECT_EQ(app.ExitInstance(), 0);
    }

    CProgramHome home;
    std::vector<std::string> boxes;
    std::vector<std::string> dialogs;
    int replaceAsked = 0;

private:
    CScopedModalHook m_answers;
    CViewerAppSteps m_steps;

public:
    CQuorantApp app;
    CViewerMainFrame* frame = nullptr;
    CBundleManager* bundles = nullptr;
    CPubBundle* bundle = nullptr;
    cui::CTxImportUI* front = nullptr;
    size_t transcripts = 0;
    CContentId target{-1, ""};
    int links = 0;
    std::set<std::string> before;
    std::string lock;
};

}  // namespace qvprogramtest
