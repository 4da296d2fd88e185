// Updating a transcript through the program: the start-up that quorant runs
// on the sample package, the transcript selected in the navigation tree,
// then File > Add > "Update Transcript (from Parvex Manager)..." with the
// transcript manager's database (a SQLite file made by the sqlite3 tool)
// and "Update Transcript (from file)..." with a scripted wizard in the
// import wizard's place. Each time the transcript is replaced by a record
// of its own id, its links follow, the lock file goes and the main window
// comes back.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "bundle/translinks.h"
#include "bundlebuild/tximportui.h"
#include "bundlebuild/ui/addtxdlg.h"
#include "import/tximpexports.h"
#include "platform/registry/registry.h"
#include "adapters/ui/modal.h"
#include "publisher/tests/programtest.h"
#include "shell/navpane.h"
#include "shell/quorantapp.h"
#include "shell/txnavpane.h"
#include "shell/txtreeitems.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "transcript/stream/auxdata.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "util/pathfs.h"
#include "util/xfilesys.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"

#include <QMessageBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

namespace {

namespace reg = platform::registry;

// Command ids handed to PickFromMenu, which looks them up in the running frame's menu. The test
// expects the two update commands to be picked and the add command to be refused.
constexpr int kUpdateFromManager = 32888;
constexpr int kUpdateFromFile = 32889;
constexpr int kAddTranscriptFromFile = 32887;

// The manager's tables as its own program lays them out (the columns the
// program reads among them).
constexpr char kSchema[] =
    "CREATE TABLE ArchiveSD (ArchiveItemID INTEGER, ShortName VARCHAR(255), ArchivePath VARCHAR(255), "
    "Version INTEGER, GUID VARCHAR(255));"
    "CREATE TABLE TranscriptSD (ArchiveItemID INTEGER, TranscriptItemID INTEGER, dwIcon INTEGER, "
    "szTurninSheet VARCHAR(255), szErrataSheet VARCHAR(255), szCoverSheet VARCHAR(255), bSealed BIT, bSigned BIT, "
    "bDraft BIT, bEncrypted BIT, szJobNumber VARCHAR(255), dwTranscriptPages INTEGER, szTitle VARCHAR(255), "
    "dwDate INTEGER, szCaseName VARCHAR(255), szFileName VARCHAR(255), szFirstName VARCHAR(255), "
    "szLastName VARCHAR(255), szVolume VARCHAR(255), dwSignedDate INTEGER, szSignedBy VARCHAR(255), dwType INTEGER, "
    "szPassword VARCHAR(255), szPlaintiff VARCHAR(255), szDefendant VARCHAR(255), szReporter VARCHAR(255), "
    "szHdrFtrProfile VARCHAR(255), dwCRC INTEGER, dwFirstPage INTEGER, dwLinesPerPage INTEGER, "
    "dwPlusNonLineNumPages INTEGER, bExists BIT, bOnRemovable BIT, GUID VARCHAR(255), dwReceviedDate INTEGER, "
    "bUnread BIT, szDate VARCHAR(255), szSignedDate VARCHAR(255), szReceivedDate VARCHAR(255), "
    "szMessageFile VARCHAR(255), dwSentDate INTEGER, szSentDate VARCHAR(255), szFrom VARCHAR(255), bAttachment BIT, "
    "szThemeName VARCHAR(255), szThemeGUID VARCHAR(255), szThemeVersion VARCHAR(255));"
    "CREATE TABLE AttachmentSD (ArchiveItemID INTEGER, TranscriptItemID INTEGER, AttachmentItemID INTEGER, "
    "ShortName VARCHAR(255), AttachmentUID VARCHAR(255));";

// The answer is -1 when the bundle yields no links object, so such a transcript ranks below one
// whose links object is empty (0).
int LinkCount(CBundleManager& bundles, const CContentId& id)
{
    std::shared_ptr<CTranscriptLinks> links = bundles.GetTranscriptLinks(id);
    return links ? links->GetLinkCount() : -1;
}

// The ids are copied into a set, so the snapshot stays as it was when an update changes the
// bundle's own map.
std::set<std::string> Ids(const CPubBundle& bundle)
{
    std::set<std::string> ids;
    for (const auto& entry : bundle.GetTranscripts())
        ids.insert(entry.first);
    return ids;
}

// The one transcript id that was not there before.
CContentId Newcomer(const CPubBundle& bundle, const std::set<std::string>& before)
{
    // The empty id text is the sign for "nothing new", which callers must check before using the
    // result. With several new ids the last in set order would win, so the test also checks the
    // transcript count.
    CContentId found(-1, "");
    for (const std::string& id : Ids(bundle))
        if (before.count(id) == 0)
            found = CContentId(0, id);
    return found;
}

// Filled by the wizard factory and read by the test body. The arguments are kept by value because
// the test calls their callbacks long after the factory has returned.
struct SeenWizard {
    STXPubImportWizardArgs args;
    int made = 0;
};
SeenWizard g_wizard;

// Has no behaviour of its own: the test plays the wizard's part by calling the callbacks in
// g_wizard.args.
struct WizardObject : ITXImportWizard {};

// The two updates are chained: the record made by the first is the target of the second, so link
// count and transcript count must survive both. Database, registry value and wizard factory are
// each put in place before the menu command that depends on them.
TEST(ProgramTxUpdate, FromTheManagerAndFromAFile)
{
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package)) << "build qvsamples_run first";
    if (!qvtest::ToolOrSkip("sqlite3"))
        GTEST_SKIP() << "sqlite3 is not installed";
    qvprogramtest::CProgramHome home{"qvtxupdate-"};

    std::vector<std::string> boxes;
    int addDialogs = 0;
    // Installed before the program starts, so start-up dialogs are answered too. Message boxes are
    // recorded and get Yes, the add dialog is filled in, and other dialogs are accepted without
    // being recorded.
    CScopedModalHook answers([&](QDialog& dialog) -> int {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Yes);
        }
        if (auto* add = dynamic_cast<CAddTranscriptDlg*>(&dialog)) {
            ++addDialogs;
            // The archive, then its one transcript.
            add->Archives()->setCurrentItem(add->Archives()->topLevelItem(0));
            // With no transcript or several in the list the dialog is rejected, which avoids
            // touching a missing item; the update then does not happen and the checks after the
            // command fail.
            if (add->Transcripts()->topLevelItemCount() != 1)
                return int(QDialog::Rejected);
            add->Transcripts()->topLevelItem(0)->setSelected(true);
            add->accept();
            return int(QDialog::Accepted);
        }
        return int(QDialog::Accepted);
    });

    qvprogramtest::CStartedProgram program({package});
    CViewerMainFrame* frame = program.Frame();
    ASSERT_NE(frame, nullptr);
    // Drops what start-up had to say, so that the later checks for no boxes speak of the updates
    // alone.
    boxes.clear();
    CBundleManager* bundles = CBundleManager::ExistingInstance();
    ASSERT_NE(bundles, nullptr);
    const size_t transcripts = bundles->FindCurrentBundle()->GetTranscripts().size();

    CTxNavTreeCtrl* tree = qvprogramtest::TranscriptTree(*frame);
    ASSERT_NE(tree, nullptr);
    // Selects the tree's transcript with the most links and answers its id.
    auto selectLinked = [&]() {
        CContentId best(-1, "");
        HTREEITEM bestItem = nullptr;
        // Walks the siblings at root level; an item whose object is not a transcript item fails
        // the cast and is passed over.
        for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextSiblingItem(item)) {
            auto* object = dynamic_cast<NavTreeItems::CTxTreeItem*>(tree->GetItemObject(item));
            // The first transcript is taken whatever its count, even -1; after that only a
            // strictly greater count wins. With counts -1, 3, 3 the second item is chosen, and the
            // third does not displace it.
            if (object != nullptr && (bestItem == nullptr || LinkCount(*bundles, *object->GetContentId()) >
                                                                  LinkCount(*bundles, best))) {
                best = *object->GetContentId();
                bestItem = item;
            }
        }
        if (bestItem != nullptr) {
            tree->SelectItem(bestItem);
            frame->activateWindow();
            tree->setFocus();
            qvtest::Settle(3);
        }
        return best;
    };
    CContentId target = selectLinked();
    ASSERT_FALSE(target.GetIdText().empty());
    const int links = LinkCount(*bundles, target);
    // A transcript without links would make the later comparison of link counts prove nothing.
    ASSERT_GT(links, 0);
    std::set<std::string> before = Ids(*bundles->FindCurrentBundle());
    // Adding content has no handler here.
    EXPECT_FALSE(qvprogramtest::PickFromMenu(*frame, kAddTranscriptFromFile));

    // The transcript manager holds a new version: the same text, under the
    // same GUID, which the update must not take over.
    const std::string archive = home.Path() + "/archive";
    ASSERT_EQ(mkdir(archive.c_str(), 0700), 0);
    ASSERT_EQ(XFileSys::ReplaceWithCopy(bundles->GetTranscriptFilePath(target), archive + "/new.ptx"), 0);
    ASSERT_EQ(mkdir((home.Path() + "/manager").c_str(), 0700), 0);
    // The two rows meet through ArchiveItemID 1, and the file is ArchivePath plus szFileName, that
    // is archive/new.ptx. The first insert relies on the column order in kSchema; the second names
    // its columns, leaving the others NULL.
    const std::string sql = std::string(kSchema) + "INSERT INTO ArchiveSD VALUES (1, 'Vell', '" + archive +
                            "', 1, '{A1}');"
                            "INSERT INTO TranscriptSD (ArchiveItemID, TranscriptItemID, bSigned, szTitle, dwDate, "
                            "dwType, szPassword, szFileName) VALUES (1, 7, 1, 'Corrected deposition', 0, 2, '', "
                            "'new.ptx');";
    // The sqlite3 tool creates the database file as it runs the statements.
    ASSERT_TRUE(qvtest::RunToolText({"sqlite3", home.Path() + "/manager/history.mdb", sql}).has_value());
    reg::HKEY key = nullptr;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, cui::kTxManagerDefaultsKey, reg::KEY_ALL_ACCESS, &key),
              reg::ERROR_SUCCESS);
    // DbPath names the folder, not the database file in it.
    ASSERT_EQ(reg::SetString(key, "DbPath", home.Path() + "/manager"), reg::ERROR_SUCCESS);
    reg::CloseKey(key);

    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kUpdateFromManager));
    qvtest::Settle(3);
    EXPECT_EQ(addDialogs, 1);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    CPubBundle& bundle = *bundles->FindCurrentBundle();
    CPubBundleTranscript record;
    EXPECT_FALSE(bundle.GetTranscript(target, record));
    // With the target gone and the count unchanged, at least one new id must exist for Newcomer to
    // find.
    ASSERT_EQ(bundle.GetTranscripts().size(), transcripts);
    const CContentId replaced = Newcomer(bundle, before);
    ASSERT_FALSE(replaced.GetIdText().empty());
    EXPECT_NE(replaced.GetIdText(), target.GetIdText());
    EXPECT_EQ(LinkCount(*bundles, replaced), links);
    EXPECT_FALSE(qvtest::Exists(bundles->GetTranscriptNativeFile(target).native()));

    // From a file: the wizard is started in update mode with the main
    // window disabled, and its run replaces the transcript again.
    SetPubImportWizardFactory([](const STXPubImportWizardArgs& args) {
        g_wizard.args = args;
        ++g_wizard.made;
        return std::make_unique<WizardObject>();
    });
    target = selectLinked();
    ASSERT_EQ(target.GetIdText(), replaced.GetIdText());
    // Taken afresh, since against the first snapshot the record made by the first update would
    // itself count as new.
    before = Ids(bundle);
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kUpdateFromFile));
    qvtest::Settle(3);
    // Stops here if the factory was not called, because the callbacks used below would then be
    // unset.
    ASSERT_EQ(g_wizard.made, 1);
    EXPECT_EQ(g_wizard.args.update, 1);
    EXPECT_FALSE(frame->isEnabled());
    // Worked out while the target is still in the bundle, and kept to check the same path once the
    // transcript has been replaced.
    const StoredPath lock(cui::CTxUpdateLock::LockPathFor(bundles->GetTranscriptFilePath(target)));
    EXPECT_TRUE(pathfs::PathExists(lock));

    const std::string converted = home.Path() + "/converted.ptx";
    ASSERT_EQ(XFileSys::ReplaceWithCopy(bundles->GetTranscriptFilePath(target), converted), 0);
    const STXPubImportWizardArgs args = g_wizard.args;
    CTXAuxData aux;
    // The reader fills aux, which validate then receives, so it has to run first.
    ASSERT_NE(args.auxReader(nullptr, 0, converted.c_str(), "", &aux, 1), 0);
    ASSERT_TRUE(args.validate(nullptr, converted.c_str(), &aux, args.user));
    std::vector<STXImportSource> sources(1);
    sources[0].dwFlags = kTxImportReplaceText | kTxImportUpdateMode;
    sources[0].strOutputPath = converted;
    sources[0].nKind = 5;
    EXPECT_EQ(args.addSources(nullptr, args.user, &sources), 1) << sources[0].strStatus;
    // The hidden notice alone must give the main window back; the lock is checked after the
    // destroyed notice has followed and events have settled.
    args.notify(kTxImportNotifyHidden, args.user);
    EXPECT_TRUE(frame->isEnabled());
    args.notify(kTxImportNotifyDestroyed, args.user);
    qvtest::Settle(3);
    EXPECT_FALSE(pathfs::PathExists(lock));
    EXPECT_FALSE(bundle.GetTranscript(target, record));
    EXPECT_EQ(bundle.GetTranscripts().size(), transcripts);
    const CContentId again = Newcomer(bundle, before);
    ASSERT_FALSE(again.GetIdText().empty());
    EXPECT_EQ(LinkCount(*bundles, again), links);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    SetPubImportWizardFactory({});

    // The window goes before ExitInstance, so frame and tree must not be used from here on.
    program.App().DestroyMainWnd();
    EXPECT_EQ(program.App().ExitInstance(), 0);
}

}  // namespace
