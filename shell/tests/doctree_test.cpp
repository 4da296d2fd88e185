// The Documents panel: captions, sorting, loading only once shown, the
// document events of bundle building and the entries' command states.
#include "frametestutil.h"

#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "shell/appmanager.h"
#include "shell/doctree.h"
#include "shell/navpane.h"
#include "shell/sortbar.h"
#include "testsupport/env.h"
#include "util/settings.h"

#include <QDockWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace frametest;

namespace frametest {
// The shared frame's map; its commands are not used here.
QV_BEGIN_MESSAGE_MAP(Frame, CBasePubMainFrm)
    QV_ON_COMMAND_RANGE(40000, 40006, OnFrameCommand)
QV_END_MESSAGE_MAP()
}  // namespace frametest

namespace {

// Builds a record without touching any bundle. The date is an OLE day number: 0.0 means no date to
// the captions, and a COleDateTime passed instead converts to its day number.
// EntryCommandsAndMenus relies on the image flag, since Save As Image is enabled only for an
// image.
CPubBundleExhibit Exhibit(const std::string& guid, const std::string& name, const std::string& title, double date,
                          bool image = true)
{
    CPubBundleExhibit record;
    record.strGuid = guid;
    record.strExhibitName = name;
    record.strExhibitTitle = title;
    record.date = COleDateTime(date);
    record.SetImage(image);
    return record;
}

// Records requests to open an item, each as GUID, slash and data type, such as "G-9/1". It
// subscribes in its constructor, so it sees nothing fired before it was made.
class Opened : public CEventConsumer {
public:
    Opened() { Subscribe(COpenPaneItemEvent::kType, COpenPaneItemEvent::kCode); }
    std::string ConsumerName() const override { return "Opened"; }
    void Consume(CDrxEvent* event) override
    {
        if (auto* open = dynamic_cast<COpenPaneItemEvent*>(event))
            ids.push_back(open->GetContentId().GetIdText() + "/" + std::to_string(open->GetDataType()));
    }
    std::vector<std::string> ids;
};

// A frame with a navigation pane of two panels, the second the Documents
// panel, over a bundle held in memory.
class DocTreeTest : public ::testing::Test {
protected:
    // The order matters: the settings root and the working folder are set before the bundle is
    // taken, and the menu is registered before the frame that names kMenuId is created. A failed
    // ASSERT ends SetUp and the test body is skipped, but TearDown still runs.
    void SetUp() override
    {
        SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\DocTreeTest"));
        ASSERT_EQ(::mkdir((m_dir.Path() + "/data").c_str(), 0700), 0);
        CBundleManager* manager = CBundleManager::GetInstance();
        manager->SetWorkingFolderPath(m_dir.Path() + "/data");
        ASSERT_FALSE(manager->GetWorkingFolder().empty());
        m_bundle = manager->GetCurrentBundle();
        ASSERT_NE(m_bundle, nullptr);

        RegisterMenuResource(kMenuId, {{0, "File", {{40000, "Zero", {}}}}});
        ASSERT_TRUE(m_frame.CreateFrame());
        m_pane = new CNavigationPane;
        ASSERT_TRUE(m_pane->Create(m_frame.GetNavigationDock(), &m_frame));
        // setWidget makes the dock the Qt parent of the pane, which is why the fixture keeps a
        // plain pointer and never deletes it.
        m_frame.GetNavigationDock()->setWidget(m_pane);
        m_frame.SetNavigationPaneWnd(m_pane);
        auto* other = new CWnd;
        m_panel = new CPubDocNavPanel;
        ASSERT_TRUE(m_panel->Create(m_pane));
        // Transcripts is added first, so it is the panel shown at the start and Documents is
        // number 1, the index ShowDocuments uses. The test of late loading depends on Documents
        // starting hidden.
        m_pane->AddPanel("Transcripts", other, 0);
        CNavigationPanePanel* documents = m_pane->AddPanel("Documents", m_panel, 1);
        m_panel->GetTree()->SetPanel(documents);
        m_pane->resize(220, 400);
    }
    void TearDown() override
    {
        // Runs while m_frame and the temporary folder still exist, as the members go only after
        // TearDown. The next test then gets a new manager, and m_bundle must not be used any more.
        CBundleManager::DeleteInstance();
        SetSettingsRootKeyPath(std::nullopt);
    }

    // The event lives on the stack and the tests look at the panel straight afterwards, so they
    // count on Fire having delivered it before it returns.
    void Announce(int32_t code)
    {
        CDrxEvent event(DrxEventType::kBundle, code);
        m_sender.Fire(&event);
    }
    void ShowDocuments() { m_pane->SetActivePanel(m_pane->GetPanel(1)); }

    // Walks the top level only, in tree order, so a comparison checks the sorting as well as the
    // texts.
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> out;
        CDocNavTreeCtrl* tree = m_panel->GetTree();
        for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextSiblingItem(item))
            out.push_back(tree->GetItemText(item));
        return out;
    }

    struct Sender : CEventProducer {
        std::string ProducerName() const override { return "DocTreeTest"; }
    } m_sender;
    // Members are built in this order and destroyed in reverse. The folder comes first because the
    // variables below take their paths from it, and the frame comes after the profile so that it
    // is gone before the settings and the folder are.
    qvtest::TempDir m_dir{"qvdoctree-"};
    qvtest::ScopedEnv m_xmlDir{"QUOVELLA_XML_DIR", QV_XML_DIR};
    qvtest::ScopedEnv m_dataHome{"XDG_DATA_HOME", (m_dir.Path() + "/data-home").c_str()};
    qvtest::ScopedEnv m_tmp{"TMPDIR", m_dir.Path().c_str()};
    ProfileScope m_profile;
    Frame m_frame;
    CNavigationPane* m_pane = nullptr;
    CPubDocNavPanel* m_panel = nullptr;
    CPubBundle* m_bundle = nullptr;
};

TEST(DocumentCaptionTest, DateAndNameOrNameAlone)
{
    EXPECT_EQ(DocumentCaption(COleDateTime(0.0), "Letter"), "Letter");
    EXPECT_EQ(DocumentCaption(COleDateTime(2009, 3, 5, 0, 0, 0), "Letter"), "Mar 05, 2009   Letter");
    COleDateTime invalid(2009, 3, 5, 0, 0, 0);
    // The date itself is good here and only the status is bad, so the caption must look at the
    // status and not just test for zero.
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(DocumentCaption(invalid, "Letter"), "Letter");
}

TEST_F(DocTreeTest, LoadsOnceShownAndSortsAsChosen)
{
    const double march5 = COleDateTime(2009, 3, 5, 0, 0, 0).GetDate();
    const double april1 = COleDateTime(2009, 4, 1, 0, 0, 0).GetDate();
    // The four are added in an order that matches none of the expected ones. G-3 has the same name
    // and title, so its caption says "Ex 1" once; G-3 and G-4 share a date to test ties; G-2 has
    // neither name nor date.
    ASSERT_TRUE(m_bundle->AddExhibit(Exhibit("G-1", "Ex 2", "Invoice", april1)));
    ASSERT_TRUE(m_bundle->AddExhibit(Exhibit("G-2", "", "Memo", 0.0)));
    ASSERT_TRUE(m_bundle->AddExhibit(Exhibit("G-3", "Ex 1", "Ex 1", march5)));
    ASSERT_TRUE(m_bundle->AddExhibit(Exhibit("G-4", "Ex 3", "Bill", march5)));

    // Opened while the transcripts are shown: nothing yet.
    Announce(BundleEvent::kBundleOpened);
    EXPECT_FALSE(m_panel->IsLoaded());
    EXPECT_TRUE(Captions().empty());
    ShowDocuments();
    ASSERT_TRUE(m_panel->IsLoaded());
    // By title: display names (name, blank, title unless they agree).
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Mar 05, 2009   Ex 1", "Apr 01, 2009   Ex 2 Invoice",
                                                    "Mar 05, 2009   Ex 3 Bill", "Memo"}));
    // Switching back and forth loads only once.
    m_pane->SetActivePanel(m_pane->GetPanel(0));
    ShowDocuments();
    // A second load that added to the first would give eight entries.
    EXPECT_EQ(Captions().size(), 4u);

    // Reverse date: no date last, equal dates by ascending name.
    m_panel->OnCmdMsg(ID_SORT_BY_REVERSE_DATE, nullptr);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Apr 01, 2009   Ex 2 Invoice", "Mar 05, 2009   Ex 1",
                                                    "Mar 05, 2009   Ex 3 Bill", "Memo"}));
    // The sort bar must follow a command sent to the panel, not only a choice made on the bar
    // itself.
    EXPECT_EQ(m_panel->GetSortBar()->GetSortCaptionId(), ID_SORT_BY_REVERSE_DATE);
    m_panel->OnCmdMsg(ID_SORT_BY_DATE, nullptr);
    // This is not the reverse list turned round: the zero date now counts as earliest, so Memo
    // leads, but the two of March 5 keep ascending names in both directions.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Memo", "Mar 05, 2009   Ex 1", "Mar 05, 2009   Ex 3 Bill",
                                                    "Apr 01, 2009   Ex 2 Invoice"}));

    // The bundle closes: empty, and unloaded until shown again.
    Announce(BundleEvent::kBundleClosing);
    EXPECT_TRUE(Captions().empty());
    EXPECT_FALSE(m_panel->IsLoaded());
    Announce(BundleEvent::kBundleOpened);  // Documents is shown: loads at once
    // By title "Ex 1" would be first, so Memo in front shows that sorting by date outlived the
    // closing.
    EXPECT_EQ(Captions().front(), "Memo");  // the chosen order stays
}

TEST_F(DocTreeTest, FollowsTheDocumentEvents)
{
    ASSERT_TRUE(m_bundle->AddExhibit(Exhibit("G-1", "Ex 1", "Invoice", 0.0)));
    // This record is never added to the bundle and reaches the tree only through events, so a load
    // from the bundle cannot show it.
    const CPubBundleExhibit added = Exhibit("G-9", "Ex 9", "Added", 0.0);
    Opened opened;
    // Added while unloaded: waits for the load.
    CPubBundleAddDocEvent early(&added, CContentId(0, "G-9"));
    m_sender.Fire(&early);
    EXPECT_TRUE(Captions().empty());

    ShowDocuments();
    Announce(BundleEvent::kBundleOpened);
    // The load reads the bundle alone: the early event has left no entry behind.
    ASSERT_EQ(Captions(), std::vector<std::string>{"Ex 1 Invoice"});
    // Added once loaded: captioned by its title, selected and opened.
    CPubBundleAddDocEvent addedEvent(&added, CContentId(0, "G-9"));
    m_sender.Fire(&addedEvent);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Added", "Ex 1 Invoice"}));
    EXPECT_EQ(m_panel->GetTree()->GetItemText(m_panel->GetTree()->GetSelectedItem()), "Added");
    // The recorder was listening during the early event too, so a single entry shows that only the
    // second one opened the document.
    EXPECT_EQ(opened.ids, std::vector<std::string>{"G-9/1"});

    const CPubBundleExhibit changed = Exhibit("G-1", "Ex 1", "Zebra", COleDateTime(2010, 1, 2, 0, 0, 0));
    CPubBundleDocumentEvent change(BundleEvent::kDocChanged, &changed, CContentId(0, "G-1"));
    m_sender.Fire(&change);
    // After a change the caption is date and title without the exhibit name, unlike the "Ex 1
    // Invoice" that the load gave.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Added", "Jan 02, 2010   Zebra"}));

    CPubBundleDeleteDocEvent removal(CContentId(0, "G-9"));
    m_sender.Fire(&removal);
    // A GUID that no entry has must leave the tree as it is. Both removals carry number 0, so the
    // GUID alone tells them apart.
    CPubBundleDeleteDocEvent unknown(CContentId(0, "NOPE"));
    m_sender.Fire(&unknown);
    EXPECT_EQ(Captions(), std::vector<std::string>{"Jan 02, 2010   Zebra"});
}

TEST_F(DocTreeTest, EntryCommandsAndMenus)
{
    ASSERT_TRUE(m_bundle->AddExhibit(Exhibit("G-1", "", "Picture", 0.0, true)));
    ASSERT_TRUE(m_bundle->AddExhibit(Exhibit("G-2", "", "Spreadsheet", 0.0, false)));
    ShowDocuments();
    Announce(BundleEvent::kBundleOpened);
    CDocNavTreeCtrl* tree = m_panel->GetTree();
    // Gives null when the entry is missing or of another kind, which the ASSERT below catches
    // before either pointer is used.
    auto itemOf = [tree](HTREEITEM entry) { return dynamic_cast<NavTreeItems::CRootDocumentTreeItem*>(tree->GetItemObject(entry)); };
    // Entries sort by title, so Picture is the first item and Spreadsheet its next sibling.
    auto* picture = itemOf(tree->GetRootItem());
    auto* sheet = itemOf(tree->GetNextSiblingItem(tree->GetRootItem()));
    ASSERT_TRUE(picture && sheet);
    // A command the item does not answer has no enabled state at all; value_or counts that as off,
    // the same as one switched off.
    auto enabled = [](NavTreeItems::CTreeItem* item, int id) {
        CCmdUI ui(id);
        item->UpdateCommandUI(ui);
        return ui.Enabled().value_or(false);
    };
    EXPECT_TRUE(enabled(picture, DocCommand::kSaveAsImage));
    EXPECT_FALSE(enabled(sheet, DocCommand::kSaveAsImage));
    EXPECT_TRUE(enabled(sheet, DocCommand::kSaveAsNative));
    EXPECT_TRUE(enabled(sheet, DocCommand::kProperties));
    // The print commands reach the print front end; an unknown one stays off.
    EXPECT_TRUE(enabled(sheet, DocCommand::kPrintFullSize));
    EXPECT_TRUE(enabled(picture, DocCommand::kPreviewCondensed));
    EXPECT_FALSE(enabled(sheet, 40000));
    EXPECT_EQ(sheet->OnContextCmd(40000), 0);

    // The viewer edition's menu has no delete.
    CPublisherAppManager::GetInstance()->SetViewerEdition(false);
    EXPECT_EQ(sheet->GetContextMenuId(), kIdrDocumentContextMenu);
    // The same item is asked again, so the menu has to be chosen at each call and not when the
    // entry is made.
    CPublisherAppManager::GetInstance()->SetViewerEdition(true);
    EXPECT_EQ(sheet->GetContextMenuId(), kIdrViewerDocumentContextMenu);
    // Drops the manager so that the viewer setting does not carry over into later tests.
    CPublisherAppManager::DestroyInstance();

    // A double-click asks the frame for the document's tab.
    Opened opened;
    EXPECT_TRUE(sheet->OnDoubleClick());
    EXPECT_EQ(opened.ids, std::vector<std::string>{"G-2/1"});
}

}  // namespace
