// The program as a reader meets it: the start-up that quorant runs (the
// application object with the viewer's steps, not a test's assembly of
// parts) on the sample package, then a reader's first steps through the
// program's own windows and commands: open the transcript from the tree,
// select and copy (menu and keys), follow a link to the exhibit and back,
// the link excerpts' captions against the link document, the properties
// dialog's signature status, removing a document through the documents
// tree's Delete command, and the shut-down, with the log free of errors.
//
// The log's shut-down is final for a process, so the whole walk is one
// test in an executable of its own.
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/translinks.h"
#include "adapters/help/help.h"
#include "adapters/ui/commands.h"
#include "adapters/ui/modal.h"
#include "bundlebuild/ui/docpropdlg.h"
#include "shell/doctree.h"
#include "shellbase/helpers.h"
#include "shell/navpane.h"
#include "shell/quorantapp.h"
#include "shell/txfolders.h"
#include "shell/txnavpane.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"
#include "publisher/tests/programtest.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txpoint.h"
#include "views/imagecontentui.h"
#include "views/tabpage.h"
#include "views/txcontroller.h"
#include "txview/txlinks.h"
#include "views/txprops.h"
#include "txcontrol/txui.h"
#include "txcontrol/txwindow.h"
#include "testsupport/qtevents.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using NavTreeItems::CTxLinkExcerptTreeItem;

CTranscriptWnd* ActiveTranscriptWindow(CViewerMainFrame& frame)
{
    return FindTranscriptWindow(frame.GetActivePage());
}

CTranscriptUI* ActiveTranscriptControl(CViewerMainFrame& frame)
{
    CTranscriptWnd* window = ActiveTranscriptWindow(frame);
    return window != nullptr ? window->Control() : nullptr;
}

// The x of a column on a row of the control, found by its own hit test.
std::optional<QPoint> PixelOf(CTranscriptWnd& window, const CTranscriptPoint& point)
{
    CTranscriptUI& control = *window.Control();
    QRect row;
    control.GetLineRect(point.GetPage(), point.GetLine(), row);
    if (row.isEmpty())
        return std::nullopt;
    const int y = row.center().y();
    for (int x = 0; x < window.viewport()->width(); ++x) {
        CTranscriptPoint hit;
        control.HitTest(x, y, hit);
        if (hit.GetPage() == point.GetPage() && hit.GetLine() == point.GetLine() &&
            hit.GetColumn() > point.GetColumn())
            return QPoint(x, y);
    }
    return std::nullopt;
}

std::vector<HTREEITEM> ExpandChildren(CNavTreeCtrl& tree, HTREEITEM item)
{
    tree.Expand(item, TVE_EXPAND);
    qvtest::Settle(3);
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
        children.push_back(child);
    return children;
}

TEST(Program, AReadersFirstStepsOnTheSamplePackage)
{
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package)) << "build qvsamples_run first";
    qvprogramtest::CProgramHome home{"qvprogram-"};

    // The dialogs on the way: the signature recipients, the consent and the
    // cover page are accepted; the properties dialog is read and closed.
    std::vector<std::string> boxes;
    std::vector<std::string> confirmations;
    std::string signedStatus;
    bool signatureButtonEnabled = false;
    std::vector<std::string> documentTitles;
    bool documentEditable = true;
    CScopedModalHook answers([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            if (box->text().startsWith("Permanently delete")) {
                confirmations.push_back(box->text().toStdString());
                return int(QMessageBox::Yes);
            }
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        if (auto* document = dynamic_cast<CDocPropDlg*>(&dialog)) {
            documentTitles.push_back(document->TitleEdit()->text().toStdString());
            documentEditable = !document->TitleEdit()->isReadOnly();
            document->TitleEdit()->setText("Not stored");
            return int(QDialog::Accepted);
        }
        if (auto* properties = dynamic_cast<CTranPropertiesDlg*>(&dialog)) {
            signedStatus = properties->SignedLabel()->text().toStdString();
            signatureButtonEnabled = properties->SignatureButton()->isEnabled();
            return int(QDialog::Rejected);
        }
        return int(QDialog::Accepted);
    });

    CViewerAppSteps steps;
    CQuorantApp app(&steps);
    app.SetCommandLine({package});
    ASSERT_TRUE(app.InitInstance());
    // Every line written from here on, so that the log's located lines can
    // be read.
    ASSERT_NE(CSDLogger::GetLogger(), nullptr);
    CSDLogger::GetLogger()->SetLogLevel(0);
    auto* frame = dynamic_cast<CViewerMainFrame*>(app.GetMainWnd());
    ASSERT_NE(frame, nullptr);
    qvtest::Settle(3);
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // F1, as a user presses it: the help beside the program opens at its
    // contents; where no browser starts, the box says so in plain words.
    {
        std::vector<std::string> pages;
        bool browserStarts = true;
        const platform::help::Opener before = platform::help::SetOpener([&](const std::string& page) {
            pages.push_back(page);
            return browserStarts;
        });
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        QTest::keyClick(frame, Qt::Key_F1);
        qvtest::Settle(3);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_NE(pages[0].find("/Help_for_Bundles/index.html"), std::string::npos) << pages[0];
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        browserStarts = false;
        QTest::keyClick(frame, Qt::Key_F1);
        qvtest::Settle(3);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("No web browser could be started to show the help page"), std::string::npos)
            << boxes[0];
        EXPECT_EQ(boxes[0].find("Command ="), std::string::npos) << boxes[0];
        boxes.clear();
        // Without the help installed, the box names the folder that is missing.
        const std::string installed = GetHelpFilePath();
        SetHelpFilePath(home.Path() + "/HELP_FOR_BUNDLES.CHM");
        QTest::keyClick(frame, Qt::Key_F1);
        qvtest::Settle(3);
        SetHelpFilePath(installed);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("The help is not installed: there is no folder " + home.Path() + "/HELP_FOR_BUNDLES"),
                  std::string::npos)
            << boxes[0];
        EXPECT_EQ(pages.size(), 2u);
        boxes.clear();
        platform::help::SetOpener(before);
    }

    // The transcript, opened from the tree.
    CTxNavTreeCtrl* tree = qvprogramtest::TranscriptTree(*frame);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->GetRootItem(), nullptr);
    ASSERT_TRUE(tree->GetItemObject(tree->GetRootItem())->OnDoubleClick());
    qvtest::Settle(3);
    CTranscriptUI* control = ActiveTranscriptControl(*frame);
    ASSERT_NE(control, nullptr);
    CContentId transcriptId;
    ASSERT_TRUE(frame->GetActiveTranscriptId(transcriptId));

    // Select, then Edit > Copy: the clipboard holds the selected text.
    const CTranscriptRange selection(CTranscriptPoint(1, 3, 0), CTranscriptPoint(1, 4, 30));
    control->SetSelection(selection);
    const std::string expected = control->GetSelectionText(false, false);
    ASSERT_FALSE(expected.empty());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, 57634));
    const QString copied = clipboard->text();
    EXPECT_FALSE(copied.isEmpty());
    EXPECT_TRUE(copied.contains(QString::fromStdString(expected.substr(0, 12)))) << copied.toStdString();
    // Pasted, the page's number heads the two lines, each a line of its own
    // with its number, not one run together.
    const QStringList pasted = copied.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    ASSERT_EQ(pasted.size(), 3) << copied.toStdString();
    EXPECT_EQ(pasted[0].trimmed(), "2");
    EXPECT_TRUE(pasted[1].startsWith(" 3   Q.")) << copied.toStdString();
    EXPECT_TRUE(pasted[2].startsWith(" 4   A.")) << copied.toStdString();

    // Ctrl+C and Ctrl+Insert, as typed into the control of the active
    // window.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    for (QKeySequence keys : {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}) {
        clipboard->clear();
        CTranscriptWnd* window = ActiveTranscriptWindow(*frame);
        window->setFocus();
        QTest::keySequence(window, keys);
        qvtest::Settle(3);
        EXPECT_EQ(clipboard->text(), copied) << keys.toString().toStdString();
    }
    control->ClearSelection();

    // The links against the link document: each excerpt's caption cites
    // the printed page of the link's start.
    CBundleManager* bundles = CBundleManager::ExistingInstance();
    ASSERT_NE(bundles, nullptr);
    std::shared_ptr<CTranscriptLinks> links = bundles->GetTranscriptLinks(transcriptId);
    ASSERT_NE(links, nullptr);
    ASSERT_GT(links->GetLinkCount(), 0);
    CTXSessionMgr* sessions = GetSessionManager();
    ASSERT_NE(sessions, nullptr);
    CTXFile* file = sessions->OpenSession(bundles->GetTranscriptNativeFile(transcriptId).native());
    ASSERT_NE(file, nullptr);
    std::vector<std::string> cited;
    for (int32_t i = 0; i < links->GetLinkCount(); ++i) {
        const CTranscriptPoint start = links->GetLink(i)->GetStartPoint();
        const CTranscriptPoint printed = file->ToPageNumberPoint(start);
        cited.push_back(std::to_string(printed.GetPage()) + ":" + std::to_string(start.GetLine()));
    }
    EXPECT_TRUE(sessions->CloseSession(file));

    const std::vector<HTREEITEM> folders = ExpandChildren(*tree, tree->GetRootItem());
    std::vector<std::string> captions;
    for (HTREEITEM folder : folders)
        for (HTREEITEM document : ExpandChildren(*tree, folder))
            for (HTREEITEM excerpt : ExpandChildren(*tree, document))
                if (auto* item = dynamic_cast<CTxLinkExcerptTreeItem*>(tree->GetItemObject(excerpt)))
                    captions.push_back(item->GetTexts().position);
    std::sort(cited.begin(), cited.end());
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, cited);

    // Follow the first link: a click on its text opens the exhibit's tab.
    auto* base = dynamic_cast<CBaseTxUI*>(control);
    ASSERT_NE(base, nullptr);
    const CTranscriptPoint linkStart = links->GetLink(0)->GetStartPoint();
    control->GoToPageLine(linkStart.GetPage(), linkStart.GetLine(), true, true);
    qvtest::Settle(3);
    CTranscriptWnd* window = ActiveTranscriptWindow(*frame);
    const std::optional<QPoint> onLink = PixelOf(*window, linkStart);
    ASSERT_TRUE(onLink.has_value());
    QTest::mouseClick(window->viewport(), Qt::LeftButton, {}, *onLink);
    qvtest::Settle(3);
    CTabPageWnd* exhibitPage = frame->GetActivePage();
    ASSERT_NE(exhibitPage, nullptr);
    EXPECT_EQ(exhibitPage->GetContentIdText(), links->GetLink(0)->GetExhibitId());
    EXPECT_EQ(ActiveTranscriptControl(*frame), nullptr);

    // And back through the excerpt: the transcript shows the link's lines.
    for (HTREEITEM folder : folders)
        for (HTREEITEM document : ExpandChildren(*tree, folder))
            for (HTREEITEM excerpt : ExpandChildren(*tree, document)) {
                auto* item = dynamic_cast<CTxLinkExcerptTreeItem*>(tree->GetItemObject(excerpt));
                if (item == nullptr || item->GetRange().GetStart().GetPacked() != linkStart.GetPacked())
                    continue;
                EXPECT_TRUE(item->OnDoubleClick());
            }
    qvtest::Settle(3);
    control = ActiveTranscriptControl(*frame);
    ASSERT_NE(control, nullptr);
    CTranscriptRange shown;
    control->GetSelection(shown);
    EXPECT_EQ(shown.GetStart().GetPage(), linkStart.GetPage());
    EXPECT_EQ(shown.GetStart().GetLine(), linkStart.GetLine());

    // The properties dialog says what opening the transcript did: it is
    // signed (the recipients' dialog came up for it).
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, 32845));
    EXPECT_EQ(signedStatus, "This Parvex is electronically signed.");
    EXPECT_TRUE(signatureButtonEnabled);

    // A document's properties from the documents tree, then its deletion,
    // as a reader picks them: the viewer shows the properties read-only and
    // an OK stores nothing; the deletion drops the record and the file, and
    // the tree its item.
    auto* pane = dynamic_cast<CViewerNavigationPane*>(frame->GetNavigationPaneWnd());
    ASSERT_NE(pane, nullptr);
    CPubDocNavPanel* documents = pane->GetDocumentsPanel();
    ASSERT_NE(documents, nullptr);
    pane->SetActivePanel(pane->GetPanel(1));
    documents->LoadIfShown();
    qvtest::Settle(3);
    CDocNavTreeCtrl* docTree = documents->GetTree();
    ASSERT_NE(docTree, nullptr);
    HTREEITEM docItem = docTree->GetRootItem();
    ASSERT_NE(docItem, nullptr);
    auto* docObject = dynamic_cast<NavTreeItems::CDocTreeItem*>(docTree->GetItemObject(docItem));
    ASSERT_NE(docObject, nullptr);
    const CContentId docId = *docObject->GetContentId();
    const std::string docFile = bundles->GetExhibitNativeFile(docId).native();
    ASSERT_TRUE(qvtest::Exists(docFile));
    const size_t docCount = bundles->FindCurrentBundle()->GetExhibits().size();
    docTree->SelectItem(docItem);
    docTree->setFocus();
    qvtest::Settle(3);
    const std::string packageBytes = qvtest::ReadText(docFile);
    const std::string title = bundles->FindCurrentBundle()->GetExhibits().at(docId.GetIdText()).strExhibitTitle;
    ASSERT_TRUE(docTree->OnCmdMsg(DocCommand::kProperties, nullptr));
    qvtest::Settle(3);
    ASSERT_EQ(documentTitles.size(), 1u);
    EXPECT_FALSE(documentEditable);
    EXPECT_TRUE(qvtest::ReadText(docFile) == packageBytes);
    EXPECT_EQ(bundles->FindCurrentBundle()->GetExhibits().at(docId.GetIdText()).strExhibitTitle, title);
    ASSERT_TRUE(docTree->OnCmdMsg(DocCommand::kDelete, nullptr));
    qvtest::Settle(3);
    EXPECT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(bundles->FindCurrentBundle()->GetExhibits().size(), docCount - 1);
    EXPECT_EQ(bundles->FindCurrentBundle()->GetExhibits().count(docId.GetIdText()), 0u);
    EXPECT_FALSE(qvtest::Exists(docFile));
    for (HTREEITEM item = docTree->GetRootItem(); item; item = docTree->GetNextSiblingItem(item)) {
        auto* object = dynamic_cast<NavTreeItems::CDocTreeItem*>(docTree->GetItemObject(item));
        EXPECT_FALSE(object != nullptr && *object->GetContentId() == docId);
    }

    EXPECT_TRUE(boxes.empty()) << boxes.front();
    const std::string log = home.Path() + "/state/quovella/quorant/Log/quorant.log";
    app.DestroyMainWnd();
    EXPECT_EQ(app.ExitInstance(), 0);

    // Nothing on the way was an error, and a line that names its source
    // names it from the top of the tree, not from the build machine's
    // folders.
    std::istringstream lines(qvtest::ReadText(log));
    std::string errors;
    std::string absoluteSources;
    int locatedLines = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" ERROR ") != std::string::npos || line.find(" FATAL ") != std::string::npos)
            errors += line + "\n";
        static const std::regex located("\t[^ \t]+\\.(cpp|h) [0-9]+ ");
        static const std::regex outsideTheTree("\t(\\.\\./|/)[^ \t]*\\.(cpp|h) [0-9]+ ");
        if (std::regex_search(line, located))
            ++locatedLines;
        if (std::regex_search(line, outsideTheTree))
            absoluteSources += line + "\n";
    }
    EXPECT_EQ(errors, "");
    EXPECT_GT(locatedLines, 0);
    EXPECT_EQ(absoluteSources, "");
}

}  // namespace
