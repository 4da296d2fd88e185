// The transcript tree over the sample bundle: loading, the levels filled on
// expansion, the link removals and the events that keep the roots in step
// with the bundle, and the routing of the transcript commands.
#include "shell/txtree.h"

#include "base/sdexception.h"
#include "bundle/bundlemanager.h"
#include "bundle/translinks.h"
#include "bundlebuild/buildservices.h"
#include "platform/registry/registry.h"
#include "adapters/ui/modal.h"
#include "adapters/ui/profile.h"
#include "shell/appmanager.h"
#include "shell/quorantapp.h"
#include "shell/txfolders.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "transcript/stream/auxdata.h"
#include "views/txitemops.h"
#include "views/txops.h"

#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

using namespace NavTreeItems;

namespace {

// Both ids belong to records inside the sample bundle. The tests compare them as text with the ids
// that events, link lists and operations carry, so they have to change together with the bundle.
constexpr char kSampleTranscriptGuid[] = "6b1f0c2e-5d7a-4e93-8a41-2f0b9c7d3e15";
constexpr char kSampleExhibitGuid[] = "c4e2a9d1-7b36-4f08-9e5a-18d3b6f0a7c2";

std::string SamplePath(const std::string& name)
{
    return std::string(QV_SAMPLES_DIR) + "/" + name;
}

// Every event of the kinds the items send.
class Recorder : public CEventConsumer {
public:
    Recorder()
    {
        Subscribe(COpenPaneItemEvent::kType, COpenPaneItemEvent::kCode);
        Subscribe(COpenTxEvent::kType, COpenTxEvent::kCode);
        Subscribe(CMediaSyncEvent::kType, CMediaSyncEvent::kCode);
        Subscribe(BundleEvent::kSourceLinks, kLinkRequestCode);
    }
    // The destructor body runs before the vectors below are destroyed, so the subscriptions end
    // while Consume still has somewhere to write.
    ~Recorder() override { UnsubscribeAll(); }
    std::string ConsumerName() const override { return "Recorder"; }
    void Consume(CDrxEvent* event) override
    {
        // The casts are tried in turn and the first match takes the event; an event of another
        // class is dropped. An open request without a range is stored as a default
        // CTranscriptRange, so the length of ranges still equals the number of requests received.
        if (auto* open = dynamic_cast<COpenPaneItemEvent*>(event))
            opened.emplace_back(open->GetContentId().GetIdText(), open->GetDataType());
        else if (auto* tx = dynamic_cast<COpenTxEvent*>(event))
            ranges.push_back(tx->GetRange() ? *tx->GetRange() : CTranscriptRange());
        else if (auto* sync = dynamic_cast<CMediaSyncEvent*>(event))
            syncs.push_back(sync->GetContentId().GetIdText());
        else if (auto* link = dynamic_cast<CPubLinkEvent*>(event))
            linkRequests.push_back(link->GetTranscriptId().GetIdText() + "|" + link->GetExhibitId().GetIdText());
    }
    // The id and the data type of a pane request, in order of arrival. The tests see type 0 for a
    // transcript and type 1 for a linked exhibit.
    std::vector<std::pair<std::string, int>> opened;
    std::vector<CTranscriptRange> ranges;
    std::vector<std::string> syncs;
    // Transcript id, a bar, exhibit id. A request made from a transcript's root names no exhibit,
    // so its text ends with the bar.
    std::vector<std::string> linkRequests;
};

// Operations that all answer available and record what was asked.
class RecordingOperations : public ITxItemOperations {
public:
    // The group is ignored and all of them get the same answer. A command that is still disabled
    // under this class is therefore disabled by the tree or by the transcript's own data.
    bool IsAvailable(Group) const override { return available; }
    void PageSetup(const CContentId&, TxPrintLayout layout, QWidget*) override { Log("setup", int(layout)); }
    void PrintPreview(const CContentId&, TxPrintLayout layout, QWidget*) override { Log("preview", int(layout)); }
    void Print(const CContentId&, TxPrintLayout layout, QWidget*) override { Log("print", int(layout)); }
    void PrintAuxPage(CTXAuxData&, const CContentId&, TxAuxPage page, TxPrintAction action) override
    {
        // The page goes into the name and the action into the value: previewing the errata sheet
        // gives "aux1:1", printing the cover page "aux0:2".
        Log("aux" + std::to_string(int(page)), int(action));
    }
    void SaveTranscriptAs(TxSaveFormat format, const CContentId&, QWidget*) override { Log("savetx", int(format)); }
    void SaveBundleAs(BundleSaveFormat format, const CContentId&, bool offerList) override
    {
        Log(offerList ? "savebundle-list" : "savebundle", int(format));
    }
    void UpdateFromTranscriptManager(const CContentId&) override { Log("update-manager", 0); }
    void UpdateFromFile(const CContentId&) override { Log("update-file", 0); }
    void ShowProperties(const CContentId&, QWidget*, bool readOnly) override { Log("properties", readOnly); }
    void ShowAuxPageDialog(CTXAuxData& aux, TxAuxPage page) override
    {
        // The name tells whether the caller had filled the auxiliary data before asking for the
        // dialog. An empty CTXAuxData would log plain "auxdialog" and fail the rows that expect
        // the cover.
        Log(aux.CoverPageRtf.Present() ? "auxdialog-with-cover" : "auxdialog", int(page));
    }
    void ShowSignatureDialog(const CContentId&, QWidget*, bool viewer) override { Log("signature", viewer); }
    void RemoveTranscript(const CContentId& id) override
    {
        // The request is noted and nothing is deleted, so the transcript's root is still in the
        // tree after a confirmed Delete.
        Log("remove", 0);
        removed.push_back(id.GetIdText());
    }

    // Gives texts such as "setup:0". The numbers are enum values cast to int and bools as 0 or 1,
    // so renumbering one of those enums changes the expected texts in the command table.
    void Log(const std::string& what, int value) { calls.push_back(what + ":" + std::to_string(value)); }

    bool available = true;
    std::vector<std::string> calls;
    std::vector<std::string> removed;
};

// The tree with its focus under the test's control.
class CTestTxTree : public CTxNavTreeCtrl {
public:
    using CTxNavTreeCtrl::CTxNavTreeCtrl;
    using CTxNavTreeCtrl::OnCmdMsg;
    using CTxNavTreeCtrl::HasCommandHandler;
    // Stands in for the real keyboard focus, which a test run cannot rely on. Setting it to false
    // makes the tree act as if another pane had the focus.
    bool focus = true;

protected:
    bool HasCommandFocus() const override { return focus; }
};

// Sets up the application services, a tree and an event recorder anew for each test, and takes the
// process-wide state down again. Member order matters here: the environment variables are set
// before the constructor body starts the services, and they are restored after the destructor body
// has stopped them.
class TxTreeTest : public ::testing::Test {
protected:
    TxTreeTest()
    {
        CQuorantAppSteps steps;
        steps.SetRegistryKey(kProfileRegistryKey);
        steps.StartBundleManager();
        CPublisherAppManager::GetInstance()->SetViewerEdition(true);
        SetApplicationProfile(kProfileRegistryKey, "TxTreeTest");
        // The program's operations, as the viewer's start-up installs them.
        SetTxItemOperations(&ProgramTxItemOperations());
        // The tree is created after the operations are installed and the edition is set. The tests
        // that need another edition or other operations change them afterwards on the live tree.
        tree = new CTestTxTree(&parent);
        EXPECT_TRUE(tree->Create(&parent, 59648, WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT |
                                                     TVS_SHOWSELALWAYS | TVS_INFOTIP));
    }
    ~TxTreeTest() override
    {
        // A test may have installed a RecordingOperations from its own stack. The global pointer
        // is cleared first, so that nothing in the teardown below can call through it.
        SetTxItemOperations(nullptr);
        // Deleted by hand while the bundle manager still exists. Qt takes a deleted child off its
        // parent's list, so the parent widget, which is destroyed later, does not delete it a
        // second time.
        delete tree;
        cui::CTxOpsUI::DestroyInstance();
        CQuorantAppSteps steps;
        steps.DestroyThemeManager();
        steps.DestroyBundleManager();
        steps.DestroyOptionsController();
        CPublisherAppManager::DestroyInstance();
        SetApplicationProfile("", "");
        // The stores are closed while QUOVELLA_REGISTRY_DIR still points into this test's
        // directory; the scoped variables and the directory object go only after this body.
        platform::registry::CloseStores();
        // Puts back the hook that InstallModalReportHook returned when the member was initialised.
        SetSDReportHook(m_report);
    }

    CBundleManager& Bundles() { return *CBundleManager::GetInstance(); }

    void OpenSample()
    {
        // A failed ASSERT leaves this helper but not the test that called it. The test then goes
        // on with an unloaded tree, which is why the tests check sizes before they index into the
        // results.
        ASSERT_TRUE(Bundles().OpenBundle(SamplePath("sample-bundle.ptz")));
        tree->LoadTranscripts();
    }

    std::vector<HTREEITEM> Children(HTREEITEM parentItem) const
    {
        // Collects the direct children from top to bottom as they stand, without expanding
        // anything. A null parent stands for the invisible top, so Texts(nullptr) lists the roots.
        std::vector<HTREEITEM> out;
        for (HTREEITEM c = tree->GetChildItem(parentItem); c; c = tree->GetNextSiblingItem(c))
            out.push_back(c);
        return out;
    }
    std::vector<std::string> Texts(HTREEITEM parentItem) const
    {
        std::vector<std::string> out;
        for (HTREEITEM c : Children(parentItem))
            out.push_back(tree->GetItemText(c));
        return out;
    }
    // Expands the entry as the user would and answers its children.
    std::vector<HTREEITEM> Expand(HTREEITEM item)
    {
        // The children are read after the expansion because the first expansion swaps the
        // placeholder for the real entries; handles taken earlier could name an entry that is
        // gone.
        tree->Expand(item, TVE_EXPAND);
        return Children(item);
    }
    // The root, its exhibits folder, the document folder and its excerpts,
    // all expanded.
    struct Levels {
        HTREEITEM root = nullptr, exhibits = nullptr, document = nullptr;
        std::vector<HTREEITEM> excerpts;
    };
    // Goes down from the first root only. If a level does not hold exactly one folder it stops and
    // returns what it has, with the remaining handles null and excerpts empty. The sample gives
    // one exhibits folder, one document and four excerpts, so checking for four excerpts also
    // proves the levels above.
    Levels ExpandAll()
    {
        Levels l;
        l.root = tree->GetRootItem();
        const auto folders = Expand(l.root);
        if (folders.size() != 1)
            return l;
        l.exhibits = folders[0];
        const auto documents = Expand(l.exhibits);
        if (documents.size() != 1)
            return l;
        l.document = documents[0];
        l.excerpts = Expand(l.document);
        return l;
    }

    // Adds a copy of the sample transcript to the open bundle under a new
    // GUID (the bundle announces it).
    void AddTranscript(const std::string& guid, const std::string& name, const COleDateTime& date)
    {
        namespace fs = std::filesystem;
        const std::string folder = Bundles().GetTranscriptsFolder();
        // The file has to be in place before the record is added: the tree takes up a transcript
        // as soon as it is announced and does not list one whose file is missing. copy_file throws
        // if the target exists, so the guid must be new to the bundle.
        fs::copy_file(SamplePath("sample-deposition.ptx"), folder + "/" + guid + ".ptx");
        CPubBundleTranscript record;
        record.strGuid = guid;
        record.nPID = 0;
        record.strName = name;
        // The record names the file in the bundle's own form, relative and with backslashes,
        // although the copy above was written with forward slashes.
        record.strPath = ".\\Transcripts\\" + guid + ".ptx";
        record.strPathType = "RELATIVE";
        record.date = date;
        ASSERT_TRUE(Bundles().GetCurrentBundle()->AddTranscript(record));
    }

    // Declared before the variables below because their values are built from its path. Data,
    // temporary files and registry then lie in a directory of this test's own, so tests do not see
    // each other's settings.
    qvtest::TempDir home{"qvtxtree-"};
    qvtest::ScopedEnv data{"XDG_DATA_HOME", (home.Path() + "/data").c_str()};
    qvtest::ScopedEnv tmp{"TMPDIR", home.Path().c_str()};
    qvtest::ScopedEnv registry{"QUOVELLA_REGISTRY_DIR", (home.Path() + "/registry").c_str()};
    qvtest::ScopedEnv xml{"QUOVELLA_XML_DIR", QV_XML_DIR};

    // Message boxes: their texts and default buttons; answers in turn
    // (none left: the default button).
    std::vector<std::string> boxes;
    // Runs parallel to boxes: defaults[0] belongs to the box whose text is boxes[0].
    std::vector<QMessageBox::StandardButton> defaults;
    // Taken from the front, one for each box. With {No} queued, the first box is answered No and a
    // second box gets its own default.
    std::deque<QMessageBox::StandardButton> answers;
    // Other dialogs shown (cancelled), by class.
    std::vector<std::string> dialogs;

    QWidget parent;
    CTestTxTree* tree = nullptr;
    Recorder events;

private:
    SDReportHook m_report = InstallModalReportHook();
    // Declared after the lists it writes to, so it is destroyed before them. It is still in place
    // while the destructor body runs, so a dialog raised during teardown is answered as well
    // instead of waiting for a user.
    CScopedModalHook m_modal{[this](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (!box) {
            dialogs.push_back(dialog.metaObject()->className());
            // Any dialog that is no message box is closed as if cancelled, so its contents are not
            // applied.
            return int(QDialog::Rejected);
        }
        boxes.push_back(box->text().toStdString());
        // A box without a default button counts as having Ok. If the answer chosen is not among
        // the box's buttons, nothing is clicked further down and the value is just returned.
        QMessageBox::StandardButton def =
            box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::Ok;
        defaults.push_back(def);
        QMessageBox::StandardButton answer = def;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        // The box reads its answer from the button clicked.
        if (QAbstractButton* button = box->button(answer))
            button->click();
        return int(answer);
    }};
};

TEST_F(TxTreeTest, LoadsTheBundleAndFillsEachLevelOnItsFirstExpansion)
{
    OpenSample();
    // The second deposition is filmed: its text says so.
    ASSERT_EQ(Texts(nullptr), (std::vector<std::string>{"Jun 11, 2024   Deposition of Harriet Vell",
                                                        "Jun 12, 2024   Deposition of Tomas Reyes (video)"}));
    HTREEITEM root = tree->GetRootItem();
    // A placeholder until it is expanded.
    ASSERT_EQ(Children(root).size(), 1u);
    // This is how a placeholder is recognised throughout these tests: it is a child entry with no
    // item object behind it.
    EXPECT_EQ(tree->GetItemObject(Children(root)[0]), nullptr);

    const Levels l = ExpandAll();
    EXPECT_EQ(tree->GetItemText(l.exhibits), "Exhibits (1 item)");
    EXPECT_EQ(tree->GetItemText(l.document), "Exhibit 4 Bill of Lading (4 items)");
    ASSERT_EQ(l.excerpts.size(), 4u);
    // The link document's page indexes 1, 2, 4 and 9, cited as printed:
    // the sample's pages are printed from 1 (the title page's number is
    // not shown), as the view labels them and the double click goes.
    const char* positions[] = {"2:3", "3:5", "5:10", "10:1"};
    for (size_t i = 0; i < 4; ++i) {
        const auto* excerpt = dynamic_cast<CTxLinkExcerptTreeItem*>(tree->GetItemObject(l.excerpts[i]));
        ASSERT_NE(excerpt, nullptr);
        EXPECT_EQ(excerpt->GetTexts().position, positions[i]);
        EXPECT_FALSE(excerpt->GetTexts().span.empty()) << positions[i];
        // rfind with position 0 can match only at the start, so this tests for a prefix: the
        // caption must begin with, say, "2:3" and two blanks.
        EXPECT_EQ(tree->GetItemText(l.excerpts[i]).rfind(std::string(positions[i]) + "  ", 0), 0u);
    }

    // Expanding again fills nothing twice.
    tree->Expand(l.root, TVE_COLLAPSE);
    tree->Expand(l.root, TVE_EXPAND);
    EXPECT_EQ(Children(l.root).size(), 1u);

    // Opening: the transcript, the document, the transcript at a link.
    tree->GetItemObject(l.root)->OnDoubleClick();
    tree->GetItemObject(l.document)->OnContextCmd(TxCmd::kOpenLinkedDoc);
    tree->GetItemObject(l.excerpts[1])->OnDoubleClick();
    // Three openings give two pane events, since the excerpt is opened by a COpenTxEvent that
    // carries its range. It is counted in ranges instead.
    ASSERT_EQ(events.opened.size(), 2u);
    EXPECT_EQ(events.opened[0], std::make_pair(std::string(kSampleTranscriptGuid), 0));
    EXPECT_EQ(events.opened[1], std::make_pair(std::string(kSampleExhibitGuid), 1));
    ASSERT_EQ(events.ranges.size(), 1u);
    EXPECT_EQ(events.ranges[0], CTranscriptRange(CTranscriptPoint(2, 5, 0), CTranscriptPoint(2, 7, 20)));

    // The menus by edition.
    EXPECT_EQ(tree->GetItemObject(l.root)->GetContextMenuId(), TxMenu::kViewerTranscript);
    EXPECT_EQ(tree->GetItemObject(l.excerpts[0])->GetContextMenuId(), TxMenu::kViewerLink);
    // The edition is changed under existing items and the same items then answer with other menus.
    // The menu is therefore chosen when it is asked for, not when the item is made.
    CPublisherAppManager::GetInstance()->SetViewerEdition(false);
    EXPECT_EQ(tree->GetItemObject(l.root)->GetContextMenuId(), TxMenu::kPublisherTranscript);
    EXPECT_EQ(tree->GetItemObject(l.excerpts[0])->GetContextMenuId(), TxMenu::kPublisherLink);
    EXPECT_EQ(tree->GetItemObject(l.document)->GetContextMenuId(), TxMenu::kLinkedDocument);
}

TEST_F(TxTreeTest, DeletingOneLinkRemovesOnlyItsExcerptAndUnlinkAllRemovesTheFolder)
{
    OpenSample();
    const Levels l = ExpandAll();
    ASSERT_EQ(l.excerpts.size(), 4u);

    // Delete on an excerpt: no question, the link goes at once.
    tree->SelectItem(l.excerpts[0]);
    // OnCmdMsg with a null second argument carries the command out. With a CCmdUI it only asks for
    // the command's state, as the command tests below do.
    ASSERT_TRUE(tree->OnCmdMsg(ID_EDIT_CLEAR, nullptr));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Children(l.document).size(), 3u);
    // The recount writes the caption afresh from the name and the new number, without the "Exhibit
    // 4" it had when the folder was filled. The exhibits folder above still counts one document,
    // so its caption stays the same.
    EXPECT_EQ(tree->GetItemText(l.document), "Bill of Lading (3 items)");
    EXPECT_EQ(tree->GetItemText(l.exhibits), "Exhibits (1 item)");
    std::vector<CTranscriptRange> ranges;
    // Asks the bundle rather than the tree, so the test also fails if the excerpt vanished from
    // view while its link stayed.
    Bundles().GetLinkRanges(CContentId(0, kSampleTranscriptGuid), CContentId(0, kSampleExhibitGuid), ranges);
    EXPECT_EQ(ranges.size(), 3u);

    // Unlink All from an excerpt: the folder goes, the count is told.
    HTREEITEM excerpt = Children(l.document)[1];
    // The children are read again because l.excerpts still holds the handle of the excerpt just
    // deleted.
    tree->SelectItem(excerpt);
    ASSERT_TRUE(tree->OnCmdMsg(TxCmd::kUnlinkAll, nullptr));
    // The box names three places: the sample's four links less the one deleted above.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], CPublisherAppManager::GetInstance()->GetProductTitle() +
                            " has completed its search of the bundle and has unlinked the document in 3 places.");
    EXPECT_TRUE(Children(l.exhibits).empty());
    // The exhibits folder itself stays in the tree when its last document goes, and shows a count
    // of zero.
    EXPECT_EQ(tree->GetItemText(l.exhibits), "Exhibits (0 items)");

    // The link document itself lost them.
    std::unique_ptr<CTranscriptLinkList> list;
    // A newly fetched list is counted here, so the result does not depend on anything the tree
    // holds in memory.
    ASSERT_TRUE(Bundles().GetTranscriptLinkList(CContentId(0, kSampleTranscriptGuid), list, false));
    EXPECT_EQ(list->CountLinks(CContentId(0, kSampleTranscriptGuid), CContentId(0, kSampleExhibitGuid)),
              0);
}

TEST_F(TxTreeTest, DeletingADocumentFolderAsksWithYesAsDefault)
{
    OpenSample();
    const Levels l = ExpandAll();
    tree->SelectItem(l.document);

    // One answer for two questions: the first Delete is refused, and the second finds the queue
    // empty and takes the default, Yes.
    answers = {QMessageBox::No};
    ASSERT_TRUE(tree->OnCmdMsg(ID_EDIT_CLEAR, nullptr));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Permanently delete the selected links?");
    EXPECT_EQ(defaults[0], QMessageBox::Yes);
    EXPECT_EQ(Children(l.document).size(), 4u);

    ASSERT_TRUE(tree->OnCmdMsg(ID_EDIT_CLEAR, nullptr));  // the default: Yes
    EXPECT_TRUE(Children(l.exhibits).empty());
    EXPECT_EQ(tree->GetItemText(l.exhibits), "Exhibits (0 items)");
    // No count is told for a folder's removal.
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(TxTreeTest, LinkEventsOfAnUnexpandedFolderOnlyChangeItsCaption)
{
    OpenSample();
    HTREEITEM root = tree->GetRootItem();
    // Only the root is expanded, so the exhibits folder exists and has a caption while its own
    // level is still a placeholder.
    const auto folders = Expand(root);
    ASSERT_EQ(folders.size(), 1u);
    HTREEITEM exhibits = folders[0];

    const CContentId tx(0, kSampleTranscriptGuid);
    std::vector<CLinkedExhibit> linked;
    ASSERT_TRUE(CollectLinkedExhibits(tx, linked));
    ASSERT_EQ(linked.size(), 1u);
    const CContentId doc(0, linked[0].exhibit.strGuid);
    {
        std::unique_ptr<CTranscriptLinkList> list;
        ASSERT_TRUE(Bundles().GetTranscriptLinkList(tx, list, false));
        // The links are removed through the bundle's list and nothing is called on the tree. The
        // caption can change only because the tree hears of the removal.
        EXPECT_EQ(list->RemoveLinks(tx, doc), 4);
    }
    EXPECT_EQ(tree->GetItemText(exhibits), "Exhibits (0 items)");
    // The placeholder is still there: nothing was filled.
    ASSERT_EQ(Children(exhibits).size(), 1u);
    EXPECT_EQ(tree->GetItemObject(Children(exhibits)[0]), nullptr);
}

TEST_F(TxTreeTest, ALinkAddedToAnEmptyExhibitsFolderSurvivesItsFirstExpansion)
{
    OpenSample();
    const CContentId tx(0, kSampleTranscriptGuid);
    const CContentId doc(0, kSampleExhibitGuid);
    {
        // The links go before the root is expanded for the first time. The exhibits folder is thus
        // created with nothing to show and gets no placeholder.
        std::unique_ptr<CTranscriptLinkList> list;
        ASSERT_TRUE(Bundles().GetTranscriptLinkList(tx, list, false));
        EXPECT_EQ(list->RemoveLinks(tx, doc), 4);
    }
    HTREEITEM exhibits = Expand(tree->GetRootItem())[0];
    EXPECT_EQ(tree->GetItemText(exhibits), "Exhibits (0 items)");
    EXPECT_TRUE(Children(exhibits).empty());

    // A link is written and announced: the folder, filled as it stands,
    // takes the document's folder at once.
    const CTranscriptRange range(CTranscriptPoint(3, 2, 0), CTranscriptPoint(3, 2, 9));
    {
        // Builds a new list that holds a single link and saves it over the transcript's link file.
        // This is done before the event is fired, so the bundle already has the link when the tree
        // reacts.
        CTranscriptLinkList links;
        CTranscriptLinks set;
        set.SetGuid(kSampleTranscriptGuid);
        CTranscriptLink link;
        link.SetExhibitId(kSampleExhibitGuid);
        link.SetStartPoint(range.GetStart());
        link.SetEndPoint(range.GetEnd());
        ASSERT_TRUE(set.AddLink(link));
        ASSERT_TRUE(links.AddLinks(set));
        ASSERT_TRUE(links.SaveAs(Bundles().GetTranscriptLinksPath(tx)));
    }
    CPubLinkEvent added(BundleEvent::kLinkAdded, tx, doc, range);
    // The smallest producer that can fire an event; it needs no more than a name.
    struct Sender : CEventProducer {
        std::string ProducerName() const override { return "test"; }
    } sender;
    sender.Fire(&added);
    EXPECT_EQ(tree->GetItemText(exhibits), "Exhibits (1 item)");
    ASSERT_EQ(Texts(exhibits), std::vector<std::string>{"Exhibit 4 Bill of Lading (1 item)"});

    // The first expansion keeps that folder (it is no placeholder) and adds
    // no second one.
    const auto documents = Expand(exhibits);
    // Still one entry, the folder made by the event. Taking it for a placeholder would have
    // removed it, and filling the level without looking for it would have listed the document
    // twice.
    ASSERT_EQ(documents.size(), 1u);
    ASSERT_NE(tree->GetItemObject(documents[0]), nullptr);
    EXPECT_EQ(Expand(documents[0]).size(), 1u);
}

TEST_F(TxTreeTest, LinkAddedToAFilledDocumentFolderAddsItsExcerpt)
{
    OpenSample();
    const Levels l = ExpandAll();
    const auto* folder = dynamic_cast<CLinkedTxDocFolder*>(tree->GetItemObject(l.document));
    ASSERT_NE(folder, nullptr);
    const CTranscriptRange range(CTranscriptPoint(3, 2, 0), CTranscriptPoint(3, 2, 9));
    // No link file is written in this test. The event alone brings the new excerpt, and its range
    // is the one the event carried.
    CPubLinkEvent added(BundleEvent::kLinkAdded, folder->GetTranscriptId(), folder->GetDocumentId(), range);
    struct Sender : CEventProducer {
        std::string ProducerName() const override { return "test"; }
    } sender;
    sender.Fire(&added);
    const auto excerpts = Children(l.document);
    ASSERT_EQ(excerpts.size(), 5u);
    // The new excerpt comes last although its page index, 3, lies between those of the sample's
    // links at 2 and 4: it is appended, not sorted in.
    const auto* last = dynamic_cast<CTxLinkExcerptTreeItem*>(tree->GetItemObject(excerpts.back()));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetRange(), range);
    // Another document's link leaves the folder as it was.
    CPubLinkEvent other(BundleEvent::kLinkAdded, folder->GetTranscriptId(), CContentId(0, "other"), range);
    // The same transcript and range but another document id; the folder has to compare the
    // document as well before it takes the link.
    sender.Fire(&other);
    EXPECT_EQ(Children(l.document).size(), 5u);
}

TEST_F(TxTreeTest, BundleEventsKeepTheRootsSortedAndSelectTheTouchedOne)
{
    OpenSample();
    const std::string a = "aaaaaaaa-0000-4000-8000-000000000001";
    const std::string b = "bbbbbbbb-0000-4000-8000-000000000002";
    // A null status marks a date as absent. The caption is then the bare name, "Zeta", with no
    // date in front.
    COleDateTime undated;
    undated.SetStatus(COleDateTime::null);
    // The selection is checked straight after the call, so the announcement must have reached the
    // tree before AddTranscript returns.
    AddTranscript(a, "Appendix", COleDateTime(2023, 1, 5, 0, 0, 0));
    EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), "Jan 05, 2023   Appendix");
    AddTranscript(b, "Zeta", undated);
    EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), "Zeta");
    // Announced twice, listed once.
    CPubBundleEvent again(BundleEvent::kSourceBundle, BundleEvent::kTranscriptAdded);
    CPubBundleTranscript record;
    ASSERT_TRUE(Bundles().GetCurrentBundle()->GetTranscript(CContentId(0, b), record));
    again.SetTranscript(record);
    Bundles().Fire(&again);
    // Until another order is asked for, the roots stand by name: Appendix, the two depositions,
    // Zeta. The dates in front of the captions play no part, although here they happen to agree.
    EXPECT_EQ(Texts(nullptr),
              (std::vector<std::string>{"Jan 05, 2023   Appendix", "Jun 11, 2024   Deposition of Harriet Vell",
                                        "Jun 12, 2024   Deposition of Tomas Reyes (video)", "Zeta"}));

    // With this order the dates rise and the undated entry counts as earliest, so Zeta comes
    // first. The opposite direction below reverses the whole list and puts Zeta last.
    tree->SortChildren(nullptr, TreeSortOrder{2, 1}, false);
    EXPECT_EQ(Texts(nullptr), (std::vector<std::string>{"Zeta", "Jan 05, 2023   Appendix",
                                                        "Jun 11, 2024   Deposition of Harriet Vell",
                                                        "Jun 12, 2024   Deposition of Tomas Reyes (video)"}));
    tree->SortChildren(nullptr, TreeSortOrder{2, 0}, false);
    EXPECT_EQ(Texts(nullptr), (std::vector<std::string>{"Jun 12, 2024   Deposition of Tomas Reyes (video)",
                                                        "Jun 11, 2024   Deposition of Harriet Vell",
                                                        "Jan 05, 2023   Appendix", "Zeta"}));

    // A changed record is re-captioned, re-sorted and selected.
    ASSERT_TRUE(Bundles().GetCurrentBundle()->GetTranscript(CContentId(0, a), record));
    record.date = COleDateTime(2025, 2, 1, 0, 0, 0);
    record.bIsMediaPresent = true;
    // The order chosen last stays in force for later changes. With its new date in 2025 the
    // Appendix becomes the newest and moves from third place to the top, and the media flag adds
    // "(video)".
    ASSERT_TRUE(Bundles().GetCurrentBundle()->UpdateTranscript(record));
    EXPECT_EQ(Texts(nullptr), (std::vector<std::string>{"Feb 01, 2025   Appendix (video)",
                                                        "Jun 12, 2024   Deposition of Tomas Reyes (video)",
                                                        "Jun 11, 2024   Deposition of Harriet Vell", "Zeta"}));
    EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), "Feb 01, 2025   Appendix (video)");

    // Removal takes the entry and everything expanded below it.
    HTREEITEM appendix = tree->GetRootItem();
    Expand(Expand(appendix)[0]);
    ASSERT_TRUE(Bundles().GetCurrentBundle()->RemoveTranscript(CContentId(0, a)));
    EXPECT_EQ(Texts(nullptr), (std::vector<std::string>{"Jun 12, 2024   Deposition of Tomas Reyes (video)",
                                                        "Jun 11, 2024   Deposition of Harriet Vell", "Zeta"}));

    // Closing the bundle empties the tree; no item stays a listener.
    EXPECT_EQ(tree->GetListeners().size(), 3u);
    EXPECT_TRUE(Bundles().CloseBundle());
    EXPECT_EQ(tree->GetCount(), 0u);
    EXPECT_TRUE(tree->GetListeners().empty());
}

TEST_F(TxTreeTest, ATranscriptWhoseFileIsMissingOrEmptyIsNotListed)
{
    OpenSample();
    const std::string folder = Bundles().GetTranscriptsFolder();
    qvtest::WriteText(folder + "/empty.ptx", "");
    for (const char* path : {".\\Transcripts\\missing.ptx", ".\\Transcripts\\empty.ptx"}) {
        CPubBundleTranscript record;
        // Index 14 is the first letter after the second backslash: 'm' for missing.ptx, 'e' for
        // empty.ptx. The two records thus get ids ending in 1 and 2 and do not collide.
        record.strGuid = std::string("cccccccc-0000-4000-8000-00000000000") + (path[14] == 'm' ? "1" : "2");
        record.nPID = 0;
        record.strName = path;
        record.strPath = path;
        record.strPathType = "RELATIVE";
        // The bundle itself accepts both records and returns true. It is the tree that leaves them
        // out when it hears of them.
        ASSERT_TRUE(Bundles().GetCurrentBundle()->AddTranscript(record));
    }
    EXPECT_EQ(Texts(nullptr).size(), 2u);  // the sample's two
}

TEST_F(TxTreeTest, ControllerEventsInsertRemoveAndOpen)
{
    struct Sender : CEventProducer {
        std::string ProducerName() const override { return "test"; }
    } sender;
    // Select-and-open of the first transcript on an empty tree: nothing.
    CBndCtrlEvent first(CBndCtrlEvent::kSelectAndOpen, CContentId(-1, ""));
    sender.Fire(&first);
    EXPECT_TRUE(events.opened.empty());

    OpenSample();
    // No such transcript exists in the bundle and no file is written for it. The root is made from
    // the event's own text and date, unlike the roots that come from bundle records.
    CBndCtrlEvent inserted(CBndCtrlEvent::kInserted, CContentId(7, "dddddddd-0000-4000-8000-000000000007"));
    inserted.strDisplayText = "Inserted";
    inserted.date = COleDateTime(2020, 1, 1, 0, 0, 0);
    sender.Fire(&inserted);
    EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), "Jan 01, 2020   Inserted");
    // Dated 2020, the new entry would come first by date. It stands last because the default order
    // goes by title, and "Inserted" follows "Deposition".
    EXPECT_EQ(Texts(nullptr), (std::vector<std::string>{"Jun 11, 2024   Deposition of Harriet Vell",
                                                        "Jun 12, 2024   Deposition of Tomas Reyes (video)",
                                                        "Jan 01, 2020   Inserted"}));

    // The first root (by title) is selected and opened.
    sender.Fire(&first);
    ASSERT_EQ(events.opened.size(), 1u);
    EXPECT_EQ(events.opened[0].first, kSampleTranscriptGuid);
    EXPECT_EQ(tree->GetSelectedItem(), tree->GetRootItem());

    CBndCtrlEvent open(CBndCtrlEvent::kSelectAndOpen, CContentId(7, "dddddddd-0000-4000-8000-000000000007"));
    sender.Fire(&open);
    // Two events by now, one for each request that found a root; the request made on the empty
    // tree added none.
    ASSERT_EQ(events.opened.size(), 2u);
    EXPECT_EQ(events.opened[1].first, "dddddddd-0000-4000-8000-000000000007");
    EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), "Jan 01, 2020   Inserted");

    CBndCtrlEvent removed(CBndCtrlEvent::kRemoved, CContentId(7, "dddddddd-0000-4000-8000-000000000007"));
    sender.Fire(&removed);
    EXPECT_EQ(Texts(nullptr), (std::vector<std::string>{"Jun 11, 2024   Deposition of Harriet Vell",
                                                        "Jun 12, 2024   Deposition of Tomas Reyes (video)"}));
}

TEST_F(TxTreeTest, TranscriptCommandsGoToTheTargetItemWhileTheTreeHasTheFocus)
{
    OpenSample();
    RecordingOperations ops;
    // Replaces the program's operations installed by the fixture. The tree is already loaded, so
    // the commands have to look the operations up when they run.
    SetTxItemOperations(&ops);
    tree->SelectItem(tree->GetRootItem());

    // Pairs a command with the one call it must cause. The list is compared as a whole, so an
    // extra or repeated call fails the row just as a missing one does.
    struct Row {
        uint32_t command;
        const char* call;
    } rows[] = {
        {TxCmd::kPageSetupFull, "setup:0"},      {TxCmd::kPageSetupCondensed, "setup:1"},
        {TxCmd::kPageSetupWordIndex, "setup:2"}, {TxCmd::kPreviewFull, "preview:0"},
        {TxCmd::kPreviewCondensed, "preview:1"}, {TxCmd::kPreviewWordIndex, "preview:2"},
        {TxCmd::kPrintFull, "print:0"},          {TxCmd::kPrintCondensed, "print:1"},
        {TxCmd::kPrintWordIndex, "print:2"},     {TxCmd::kPageSetupCoverPage, "aux0:0"},
        {TxCmd::kPreviewErrata, "aux1:1"},       {TxCmd::kPrintCoverPage, "aux0:2"},
        {TxCmd::kSaveParvex, "savetx:1"},        {TxCmd::kSaveAscii, "savetx:2"},
        {TxCmd::kSaveRtf, "savetx:4"},           {TxCmd::kSaveXml, "savetx:5"},
        {TxCmd::kSavePtf, "savetx:6"},           {TxCmd::kSaveSbf, "savetx:7"},
        {TxCmd::kSaveMdb, "savetx:8"},           {TxCmd::kSaveBundleQef, "savebundle-list:4"},
        {TxCmd::kUpdateFromManager, "update-manager:0"}, {TxCmd::kUpdateFromFile, "update-file:0"},
        {TxCmd::kProperties, "properties:1"},    {TxCmd::kCoverPage, "auxdialog-with-cover:0"},
        {TxCmd::kErrataSheet, "auxdialog-with-cover:1"}, {TxCmd::kSignature, "signature:1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        ops.calls.clear();
        EXPECT_TRUE(tree->OnCmdMsg(int(row.command), nullptr));
        EXPECT_EQ(ops.calls, std::vector<std::string>{row.call});
    }

    // Events only: nobody needs to listen.
    EXPECT_TRUE(tree->OnCmdMsg(int(TxCmd::kMediaSync), nullptr));
    EXPECT_TRUE(tree->OnCmdMsg(int(TxCmd::kLink), nullptr));
    EXPECT_EQ(events.syncs, std::vector<std::string>{kSampleTranscriptGuid});
    EXPECT_EQ(events.linkRequests, std::vector<std::string>{std::string(kSampleTranscriptGuid) + "|"});

    // Delete asks first ("No" keeps it), then asks the controller.
    answers = {QMessageBox::No, QMessageBox::Yes};
    ops.calls.clear();
    EXPECT_TRUE(tree->OnCmdMsg(int(TxCmd::kDelete), nullptr));
    EXPECT_TRUE(ops.calls.empty());
    EXPECT_TRUE(tree->OnCmdMsg(int(TxCmd::kDelete), nullptr));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Permanently delete the selected transcript?");
    EXPECT_EQ(defaults[0], QMessageBox::No);
    EXPECT_EQ(ops.removed, std::vector<std::string>{kSampleTranscriptGuid});

    // Without the focus, nothing is handled here and updates route on.
    tree->focus = false;
    ops.calls.clear();
    EXPECT_FALSE(tree->OnCmdMsg(int(TxCmd::kSaveParvex), nullptr));
    CCmdUI ui{int(TxCmd::kSaveParvex)};
    EXPECT_FALSE(tree->OnCmdMsg(int(TxCmd::kSaveParvex), &ui));
    // An unset value differs from false. It means the tree has not touched the state, so whoever
    // handles the command next can still decide it.
    EXPECT_FALSE(ui.Enabled().has_value());
    EXPECT_TRUE(ops.calls.empty());

    // With the focus and nothing selected: updates disable.
    tree->focus = true;
    tree->SelectItem(nullptr);
    CCmdUI none{int(TxCmd::kSaveParvex)};
    EXPECT_TRUE(tree->OnCmdMsg(int(TxCmd::kSaveParvex), &none));
    // Here the tree does answer and sets the state to false: it has the focus and owns the
    // command, but there is no item to carry it out on.
    EXPECT_EQ(none.Enabled(), std::optional<bool>(false));
}

TEST_F(TxTreeTest, CommandStatesFollowWhatThisBuildCanDo)
{
    OpenSample();
    tree->SelectItem(tree->GetRootItem());
    // Returns one of three answers: true, false, or no value if the tree left the state alone. The
    // return value of OnCmdMsg is not looked at.
    auto state = [this](uint32_t id) {
        CCmdUI ui{int(id)};
        tree->OnCmdMsg(int(id), &ui);
        return ui.Enabled();
    };
    // The program's own operations: saving and the properties reach the
    // operations controller, printing the print front end, updating the
    // import front end; signatures and removal are not part of this build.
    for (uint32_t id : {TxCmd::kDelete, TxCmd::kSignature, TxCmd::kErrataSheet})
        EXPECT_EQ(state(id), std::optional<bool>(false)) << id;
    for (uint32_t id : {TxCmd::kSaveRtf, TxCmd::kSaveBundleQef, TxCmd::kProperties, TxCmd::kCoverPage,
                        TxCmd::kPrintFull, TxCmd::kPageSetupWordIndex, TxCmd::kPrintCoverPage,
                        TxCmd::kUpdateFromFile, TxCmd::kUpdateFromManager})
        EXPECT_EQ(state(id), std::optional<bool>(true)) << id;
    // Without update handlers of their own: the command handler enables
    // them while the tree has the focus.
    for (uint32_t id : {TxCmd::kMediaSync, TxCmd::kLink, TxCmd::kOpen}) {
        EXPECT_FALSE(state(id).has_value()) << id;
        EXPECT_TRUE(tree->HasCommandHandler(int(id))) << id;
    }
    // Either condition alone is enough to lose the handler: first the focus is taken away with the
    // root still selected, then the selection is cleared with the focus back.
    tree->focus = false;
    EXPECT_FALSE(tree->HasCommandHandler(int(TxCmd::kMediaSync)));
    tree->focus = true;
    tree->SelectItem(nullptr);
    EXPECT_FALSE(tree->HasCommandHandler(int(TxCmd::kMediaSync)));
    // The checks below ask for states again and need a target, so the root is selected once more.
    tree->SelectItem(tree->GetRootItem());

    // With every group available, the transcript's own data decides: the
    // sample has a cover page and no errata sheet.
    RecordingOperations ops;
    SetTxItemOperations(&ops);
    for (uint32_t id : {TxCmd::kPrintFull, TxCmd::kSaveRtf, TxCmd::kProperties, TxCmd::kDelete, TxCmd::kCoverPage,
                        TxCmd::kPrintCoverPage, TxCmd::kPreviewCoverPage})
        EXPECT_EQ(state(id), std::optional<bool>(true)) << id;
    for (uint32_t id : {TxCmd::kErrataSheet, TxCmd::kPrintErrata})
        EXPECT_EQ(state(id), std::optional<bool>(false)) << id;
    // Signature: only with signature entries held for the transcript.
    EXPECT_EQ(state(TxCmd::kSignature), std::optional<bool>(false));
    CTXAuxData aux;
    // Only the count is set. One entry stored under the transcript's guid is enough to enable the
    // command, which was disabled a moment before with the same operations installed.
    aux.SignatureCount = 1;
    CPublisherAppManager::GetInstance()->StoreSignatureSelection(kSampleTranscriptGuid, aux);
    EXPECT_EQ(state(TxCmd::kSignature), std::optional<bool>(true));
}

}  // namespace

namespace {

TEST_F(TxTreeTest, PropertiesAndCoverPageOpenTheirDialogs)
{
    OpenSample();
    tree->SelectItem(tree->GetRootItem());
    ASSERT_TRUE(tree->OnCmdMsg(int(TxCmd::kProperties), nullptr));
    ASSERT_TRUE(tree->OnCmdMsg(int(TxCmd::kCoverPage), nullptr));
    // Both dialogs come from the program's own operations. The modal hook cancels each and notes
    // its class, and the empty boxes list shows that no message box came up on the way.
    EXPECT_EQ(dialogs.size(), 2u);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

// Painted: the linked words of an excerpt on a silver row, the transcript's
// page picture beside its entry.
TEST_F(TxTreeTest, ExcerptsShowTheLinkedWordsOnSilver)
{
    OpenSample();
    const Levels l = ExpandAll();
    ASSERT_EQ(l.excerpts.size(), 4u);
    parent.resize(700, 400);
    tree->setGeometry(0, 0, 700, 400);
    // The tree is given a fixed size and shown before it is grabbed, so that the rows are laid out
    // and the item rectangles asked for below fit the picture.
    parent.show();
    tree->SelectItem(l.root);  // no excerpt drawn selected
    // RGB32 has no varying alpha, so a pixel can be compared with an opaque colour for exact
    // equality.
    const QImage image = tree->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Counts the pixels of exactly this colour. The area is first clipped to the picture; a row
    // lying outside it gives zero rather than a read beyond the edge.
    auto count = [&](const QRect& area, const QColor& colour) {
        int n = 0;
        const QRect r = area.intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    };
    QRect excerpt;
    ASSERT_TRUE(tree->GetItemRect(l.excerpts[0], &excerpt, true));
    // A silver run behind the linked words; none behind a folder's caption
    // (a few edge pixels of its letters may come out silver).
    const int silver = count(excerpt, QColor(0xC0, 0xC0, 0xC0));
    // More than ten pixels per line of the row on average. For a row 16 pixels high that means
    // over 160 silver pixels, far more than letter edges would leave.
    EXPECT_GT(silver, 10 * excerpt.height()) << silver;
    QRect folder;
    ASSERT_TRUE(tree->GetItemRect(l.document, &folder, true));
    // The limit for a plain caption is less than one silver pixel per line of its height, which
    // leaves room for stray edge pixels but not for a background.
    EXPECT_LT(count(folder, QColor(0xC0, 0xC0, 0xC0)), excerpt.height());
    EXPECT_EQ(tree->GetItemStateImage(l.root), NavTreeImage::kPage);
    EXPECT_EQ(tree->GetItemStateImage(l.exhibits), NavTreeImage::kFolder);
    // An excerpt has no picture, which the tree reports as -1.
    EXPECT_EQ(tree->GetItemStateImage(l.excerpts[0]), -1);
    parent.hide();
}

}  // namespace

namespace {

// Two exhibits of the same name and title are two folders.
TEST_F(TxTreeTest, LinkedExhibitsOfTheSameNameEachKeepTheirFolder)
{
    OpenSample();
    const CContentId tx(0, kSampleTranscriptGuid);
    CPubBundleExhibit twin;
    ASSERT_TRUE(Bundles().GetCurrentBundle()->GetExhibit(CContentId(0, kSampleExhibitGuid), twin));
    // The copy keeps the name and the title and differs by guid and locator. Any lookup by caption
    // would take the two exhibits for one.
    twin.strGuid = "eeeeeeee-0000-4000-8000-00000000000e";
    twin.locators.clear();
    CPubBundleLocator locator;
    locator.strPath = ".\\Exhibits\\twin.pex";
    locator.strPathType = "RELATIVE";
    twin.AddLocator(locator);
    ASSERT_TRUE(Bundles().GetCurrentBundle()->AddExhibit(twin));
    {
        // The saved list replaces the sample's links, so each exhibit has one link here instead of
        // the sample's four. It is written before the first expansion, which then fills the
        // folders from it.
        CTranscriptLinkList links;
        CTranscriptLinks set;
        set.SetGuid(kSampleTranscriptGuid);
        for (const char* exhibit : {kSampleExhibitGuid, "eeeeeeee-0000-4000-8000-00000000000e"}) {
            CTranscriptLink link;
            link.SetExhibitId(exhibit);
            link.SetStartPoint(CTranscriptPoint(1, 2, 0));
            link.SetEndPoint(CTranscriptPoint(1, 2, 5));
            ASSERT_TRUE(set.AddLink(link));
        }
        ASSERT_TRUE(links.AddLinks(set));
        ASSERT_TRUE(links.SaveAs(Bundles().GetTranscriptLinksPath(tx)));
    }
    HTREEITEM exhibits = Expand(tree->GetRootItem())[0];
    EXPECT_EQ(tree->GetItemText(exhibits), "Exhibits (2 items)");
    // The caption already says two items while the level holds a single placeholder: the number
    // comes from the links, not from the children in the tree.
    EXPECT_EQ(Texts(exhibits).size(), 0u + 1u);  // the placeholder
    Expand(exhibits);
    EXPECT_EQ(Texts(exhibits), (std::vector<std::string>{"Exhibit 4 Bill of Lading (1 item)",
                                                         "Exhibit 4 Bill of Lading (1 item)"}));
}

// One range linked to two documents: removing its link to one takes the
// excerpt from that document's folder alone, and the other document's
// folder keeps its own, also when the removed link was the first
// document's last.
TEST_F(TxTreeTest, ARangeLinkedToTwoDocumentsLosesOnlyTheRemovedLinksExcerpt)
{
    OpenSample();
    const CContentId tx(0, kSampleTranscriptGuid);
    const CContentId sample(0, kSampleExhibitGuid);
    const CContentId twin(0, "eeeeeeee-0000-4000-8000-00000000000e");
    CPubBundleExhibit record;
    ASSERT_TRUE(Bundles().GetCurrentBundle()->GetExhibit(sample, record));
    record.strGuid = twin.GetIdText();
    record.locators.clear();
    CPubBundleLocator locator;
    locator.strPath = ".\\Exhibits\\twin.pex";
    locator.strPathType = "RELATIVE";
    record.AddLocator(locator);
    ASSERT_TRUE(Bundles().GetCurrentBundle()->AddExhibit(record));
    const CTranscriptRange shared(CTranscriptPoint(1, 2, 0), CTranscriptPoint(1, 2, 5));
    const CTranscriptRange own(CTranscriptPoint(2, 3, 0), CTranscriptPoint(2, 3, 4));
    {
        CTranscriptLinkList links;
        CTranscriptLinks set;
        set.SetGuid(kSampleTranscriptGuid);
        // Two exhibits times two ranges give four links, so both folders start with the same two
        // excerpts and can be told apart only by their document.
        for (const CContentId* exhibit : {&sample, &twin})
            for (const CTranscriptRange* range : {&shared, &own}) {
                CTranscriptLink link;
                link.SetExhibitId(exhibit->GetIdText());
                link.SetStartPoint(range->GetStart());
                link.SetEndPoint(range->GetEnd());
                ASSERT_TRUE(set.AddLink(link));
            }
        ASSERT_TRUE(links.AddLinks(set));
        ASSERT_TRUE(links.SaveAs(Bundles().GetTranscriptLinksPath(tx)));
    }
    HTREEITEM exhibits = Expand(tree->GetRootItem())[0];
    HTREEITEM folders[2] = {};
    for (HTREEITEM folder : Expand(exhibits)) {
        const auto* linked = dynamic_cast<CLinkedTxDocFolder*>(tree->GetItemObject(folder));
        ASSERT_NE(linked, nullptr);
        // The two captions are the same, so the folders are sorted out by document id: index 0 is
        // the sample's exhibit, index 1 the twin.
        folders[linked->GetDocumentId().GetIdText() == twin.GetIdText() ? 1 : 0] = folder;
        EXPECT_EQ(Expand(folder).size(), 2u);
    }
    ASSERT_TRUE(folders[0] && folders[1]);
    const auto ranges = [&](HTREEITEM folder) {
        std::vector<CTranscriptRange> out;
        // The cast is to a reference, so an entry of another class throws and fails the test
        // instead of adding a wrong range.
        for (HTREEITEM excerpt : Children(folder))
            out.push_back(dynamic_cast<CTxLinkExcerptTreeItem&>(*tree->GetItemObject(excerpt)).GetRange());
        return out;
    };
    // Removed as the tree's own Unlink does, under the transcript's id.
    const CContentId listed = *tree->GetItemObject(tree->GetRootItem())->GetContentId();
    // Fetches the list again for each removal, so the second call starts from what the first one
    // left. An ASSERT that fails in here ends only the lambda, and the comparisons after the call
    // would then show the difference.
    const auto remove = [&](const CContentId& exhibit, const CTranscriptRange& range) {
        std::unique_ptr<CTranscriptLinkList> list;
        ASSERT_TRUE(Bundles().GetTranscriptLinkList(listed, list, false));
        ASSERT_TRUE(list->RemoveLink(listed, exhibit, range));
    };

    remove(sample, shared);
    EXPECT_EQ(ranges(folders[0]), std::vector<CTranscriptRange>{own});
    // Both excerpts are still there and in their old order. Matching the removed link by its range
    // alone would have taken the shared excerpt from this folder too.
    EXPECT_EQ(ranges(folders[1]), (std::vector<CTranscriptRange>{shared, own}));
    EXPECT_EQ(tree->GetItemText(folders[0]), "Bill of Lading (1 item)");
    EXPECT_EQ(tree->GetItemText(folders[1]), "Exhibit 4 Bill of Lading (2 items)");  // untouched

    // The first document's last link: its folder goes, the twin's stays whole.
    remove(sample, own);
    // The handle is compared, not just the number of folders: the twin's folder is the same entry
    // as before and was not rebuilt when its neighbour went.
    ASSERT_EQ(Children(exhibits), std::vector<HTREEITEM>{folders[1]});
    EXPECT_EQ(ranges(folders[1]), (std::vector<CTranscriptRange>{shared, own}));
    EXPECT_EQ(tree->GetItemText(exhibits), "Exhibits (1 item)");
}

}  // namespace
