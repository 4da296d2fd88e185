// The bundle manager: the open bundle and its working folder, opening and
// saving packages (and failing to), path look-ups, links, the change
// events it takes in and sends, the auto-save record and the transcript
// library's look-ups.
#include "bundle/bundlemanager.h"

#include "bundle/tests/bundletestutil.h"
#include "platform/fs/faultfs.h"
#include "platform/registry/registry_testing.h"
#include "testsupport/logwatch.h"
#include "util/xfile.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <cerrno>
#include <sys/stat.h>
#include <thread>

namespace {

using bundletest::Exists;
using bundletest::IsGuidText;
using bundletest::ReadText;
using bundletest::WriteText;

// Fixed ids in the 8-4-4-4-12 shape, so results can be compared as exact text. B doubles as the
// unknown id in the look-up tests, and LinksOfATranscript gives it to an exhibit while still using
// it as an unknown transcript.
const char kManagerGuidA[] = "0a000000-0000-4000-8000-00000000000a";
const char kManagerGuidB[] = "0b000000-0000-4000-8000-00000000000b";
const char kGuidE[] = "0e000000-0000-4000-8000-00000000000e";

// The messages the user would see.
class Messages : public IBundleManagerMessages {
public:
    // Collects instead of showing, so a test can compare the whole list: an empty one proves the
    // user heard nothing, and a repeated message would show up as a second entry.
    void ShowError(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

// What the bundle announces about itself, in order.
class BundleRecorder : public CEventConsumer {
public:
    // Recording starts at construction. Tests therefore create the recorder after the set-up steps
    // whose events should not count, or clear the codes in between.
    BundleRecorder()
    {
        for (int32_t code : {BundleEvent::kBundleClosing, BundleEvent::kBundleOpened, BundleEvent::kBundleSaved})
            Subscribe(BundleEvent::kSourceBundle, code);
    }
    std::string ConsumerName() const override { return "BundleRecorder"; }
    // The code alone identifies the event here, since the constructor subscribes to a single
    // source.
    void Consume(CDrxEvent* event) override { codes.push_back(event->GetCode()); }
    std::vector<int32_t> codes;
};

// Bundle building's side of the change events.
class Sender : public CEventProducer {
public:
    // The name is all this class has to supply; the tests use the inherited Fire and
    // RegisterEvent.
    std::string ProducerName() const override { return "Sender"; }
};

// Puts the manager into a private temporary folder: TMPDIR, the registry folder and the data
// folder all lie below m_dir. The manager is reached through GetInstance, so it would carry state
// from one test into the next if TearDown did not delete it.
class BundleManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        // TMPDIR already points here through m_tmpEnv, but nothing has made the folder yet. It has
        // to exist before the manager creates a working folder in it.
        ASSERT_EQ(::mkdir(Tmp().c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(Data().c_str(), 0700), 0);
        SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\ManagerTest"));
        // The data folder supplies the default logo that a new bundle copies into its working
        // folder. The tests look at the name and the presence of the file, so the six bytes of a
        // GIF signature are enough.
        WriteText(Data() + "/BlankLogo.gif", "GIF89a");
        m_manager = CBundleManager::GetInstance();
        ASSERT_NE(m_manager, nullptr);
        m_manager->SetWorkingFolderPath(Data());
        // The manager is given the address of a fixture member and reports through it later, so it
        // has to be deleted before the fixture is destroyed. TearDown sees to that.
        m_manager->SetMessages(&m_messages);
    }
    void TearDown() override
    {
        // Deleting the manager clears the auto-save record in the registry, so it comes before the
        // settings root is reset; the other way round, that write would go to a key outside the
        // test's own. Some tests have already deleted the instance, so this call may find none.
        CBundleManager::DeleteInstance();
        SetSettingsRootKeyPath(std::nullopt);
    }

    // Must spell the same folder as m_tmpEnv below. Working folders appear here, and not under
    // Data(), although Data() is what SetWorkingFolderPath receives.
    std::string Tmp() const { return m_dir.Path() + "/tmp"; }
    std::string Data() const { return m_dir.Path() + "/data"; }
    // Lies directly in m_dir, not in a subfolder. FailedSaveKeepsTheOldPackage depends on this to
    // tell writes of the package from writes in the working folder.
    std::string Package() const { return m_dir.Path() + "/case.ptz"; }

    // A record whose path follows from its GUID, in the stored form with a leading dot and
    // backslashes. The date and time are fixed because TranscriptLibraryLookUps checks them in
    // packed form. The record alone creates no file.
    static CPubBundleTranscript Transcript(const std::string& guid, const std::string& name)
    {
        CPubBundleTranscript record;
        record.strGuid = guid;
        // Matches the 0 in the CContentId values with which the tests look this record up.
        record.nPID = 0;
        record.strName = name;
        record.strType = "Deposition";
        record.strPath = ".\\Transcripts\\" + guid + ".ptx";
        record.strPathType = "RELATIVE";
        record.date = COleDateTime(2024, 3, 7, 14, 30, 0);
        record.bIsDraft = true;
        return record;
    }
    // An exhibit with a single relative locator. The look-ups of the exhibit's file take their
    // path from that locator, not from the exhibit itself.
    static CPubBundleExhibit Exhibit(const std::string& guid, const std::string& name, const std::string& title)
    {
        CPubBundleExhibit record;
        record.strGuid = guid;
        record.strExhibitName = name;
        record.strExhibitTitle = title;
        CPubBundleLocator locator;
        locator.strGuid = "loc-" + guid;
        locator.strPath = ".\\Exhibits\\" + guid + ".pex";
        locator.strPathType = "RELATIVE";
        // The map key repeats the locator's own GUID, so the two have to be set together.
        record.locators.emplace(locator.strGuid, locator);
        return record;
    }
    // A new bundle with one transcript, saved into Package() and the index.
    std::string MakePackage()
    {
        // Asking for the folder creates it, which the file written below needs. The checks in this
        // helper are EXPECT and not ASSERT because a function that returns a value cannot use the
        // ASSERT macros; a failure is recorded and the helper runs on.
        const std::string folder = m_manager->GetWorkingFolder();
        EXPECT_FALSE(folder.empty());
        CPubBundle* bundle = m_manager->GetCurrentBundle();
        CPubBundleTranscript record = Transcript(kManagerGuidA, "Smith");
        EXPECT_TRUE(bundle->AddTranscript(record));
        // Adding the record brings no file along, so the test writes one. Its text is read back
        // after reopening to show that the package carries the files of the folder and not just
        // bundle.xml.
        WriteText(folder + "/Transcripts/" + kManagerGuidA + ".ptx", "transcript");
        // Has to come before the save: a bundle without a package name gets its bundle.xml written
        // and nothing else.
        bundle->SetPTZFileName(Package());
        EXPECT_TRUE(m_manager->SaveCurrentBundle(true));
        return folder;
    }

    // Declared first because the members below build their paths from it, and members are
    // initialised in order of declaration. It is also destroyed last, after the environment
    // variables have been put back.
    qvtest::TempDir m_dir{"manager-"};
    bundletest::XmlEnvironment m_env{m_dir.Path() + "/data-home"};
    qvtest::ScopedEnv m_tmpEnv{"TMPDIR", (m_dir.Path() + "/tmp").c_str()};
    qvtest::ScopedEnv m_registryEnv{"QUOVELLA_REGISTRY_DIR", (m_dir.Path() + "/registry").c_str()};
    Messages m_messages;
    // Set in SetUp. A test that deletes the instance leaves this pointer dangling and must fetch a
    // new one before using it again; TearDown goes through the static call and does not need it.
    CBundleManager* m_manager = nullptr;
};

// Empty means: no bundle, or neither a transcript nor a portable exhibit.
TEST_F(BundleManagerTest, EmptinessAndTheNewBundle)
{
    // No bundle exists yet at this point. The question itself must be answered without one.
    EXPECT_TRUE(m_manager->IsBundleEmpty());
    EXPECT_FALSE(m_manager->HasBundlePackage());
    // The first call makes the bundle and the second returns the same object, so callers may
    // compare the pointers while the bundle stays open.
    CPubBundle* bundle = m_manager->GetCurrentBundle();
    EXPECT_EQ(m_manager->GetCurrentBundle(), bundle);
    EXPECT_EQ(bundle->GetVersion(), 5);
    EXPECT_EQ(bundle->GetDateTime().GetStatus(), COleDateTime::valid);
    EXPECT_TRUE(m_manager->IsBundleEmpty());
    ASSERT_FALSE(m_manager->GetWorkingFolder().empty());
    ASSERT_TRUE(bundle->AddExhibit(Exhibit(kGuidE, "Ex 1", "Letter")));
    EXPECT_FALSE(m_manager->IsBundleEmpty());
    // The exhibit goes again so that the transcript added next is the sole reason for the bundle
    // not being empty.
    ASSERT_TRUE(bundle->RemoveExhibit(CContentId(0, kGuidE)));
    CPubBundleTranscript record = Transcript(kManagerGuidA, "Smith");
    ASSERT_TRUE(bundle->AddTranscript(record));
    EXPECT_FALSE(m_manager->IsBundleEmpty());
}

// The first request makes the working folder with its DTDs and subfolders;
// later ones answer the same folder; closing removes it.
TEST_F(BundleManagerTest, WorkingFolderIsMadeOnceAndRemovedWithTheBundle)
{
    const std::string folder = m_manager->GetWorkingFolder();
    ASSERT_FALSE(folder.empty());
    // With a start position of 0, rfind tests for a prefix: the folder has to lie below TMPDIR.
    // The next check skips the slash and expects the rest of the name to be a GUID.
    EXPECT_EQ(folder.rfind(Tmp() + "/", 0), 0u);
    EXPECT_TRUE(IsGuidText(folder.substr(Tmp().size() + 1)));
    EXPECT_EQ(m_manager->GetWorkingFolder(), folder);
    for (const char* file : {"bundle.xml", "bundle2003_07_25.dtd", "BlankLogo.gif",
                             "Links/transcriptlinkdata2003_07_25.dtd", "Video/bndr2001_02_12.dtd"})
        EXPECT_TRUE(Exists(folder + "/" + file)) << file;
    EXPECT_TRUE(qvtest::IsFolder(folder + "/Transcripts"));
    EXPECT_TRUE(qvtest::IsFolder(folder + "/Exhibits"));
    // No cover-page source is set in this test, so the publisher falls back to the blank logo from
    // the data folder.
    EXPECT_EQ(m_manager->GetCurrentBundle()->GetPublisher().strLogo, "BlankLogo.gif");
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_TRUE(bundletest::XmllintValid(folder + "/bundle.xml")) << ReadText(folder + "/bundle.xml");
    }
    std::string again;
    // Creating is refused once the bundle has a folder; GetWorkingFolder is the call that answers
    // the existing one.
    EXPECT_FALSE(m_manager->CreateWorkingFolder(again));
    // The subfolder calls answer with a trailing slash, GetWorkingFolder without one, so callers
    // join names to them differently.
    EXPECT_EQ(m_manager->GetTranscriptsFolder(), folder + "/Transcripts/");
    // "Extra" is not among the standard subfolders: asking for it by name is what makes it.
    EXPECT_EQ(m_manager->GetBundleSubfolder("Extra"), folder + "/Extra/");
    EXPECT_TRUE(qvtest::IsFolder(folder + "/Extra"));

    EXPECT_TRUE(m_manager->CloseBundle());
    EXPECT_FALSE(qvtest::IsFolder(folder));
    // FindCurrentBundle looks without creating. GetCurrentBundle would make a new bundle here and
    // hide that the old one is gone.
    EXPECT_EQ(m_manager->FindCurrentBundle(), nullptr);
}

// The stored type, compared without regard to case, decides how a path is read. A relative
// ".\Transcripts\a.ptx" loses its ".\" and is joined to the folder with a slash, while its inner
// backslash stays, giving folder/Transcripts\a.ptx. Doubled backslashes shrink to one except at
// the start of a UNC path, and a relative path that leaves the folder yields an empty string.
TEST_F(BundleManagerTest, BundlePathResolution)
{
    const std::string folder = m_manager->GetWorkingFolder();
    ASSERT_FALSE(folder.empty());
    const struct {
        const char* name;
        const char* path;
        const char* type;
        // A std::string and not a literal like the other columns, because the folder's name is
        // known only at run time.
        std::string expected;
    } rows[] = {
        {"relative with dot", ".\\Transcripts\\a.ptx", "RELATIVE", folder + "/Transcripts\\a.ptx"},
        {"relative without dot", "Transcripts\\a.ptx", "RELATIVE", folder + "/Transcripts\\a.ptx"},
        {"type in lower case", "Transcripts\\a.ptx", "relative", folder + "/Transcripts\\a.ptx"},
        {"full as stored", "C:\\Cases\\a.ptx", "FULL", "C:\\Cases\\a.ptx"},
        {"doubled backslashes collapsed", "C:\\Cases\\\\a.ptx", "full", "C:\\Cases\\a.ptx"},
        {"UNC prefix kept", "\\\\srv\\share\\\\a.ptx", "UNC", "\\\\srv\\share\\a.ptx"},
        {"URL as stored", "http://host/a.ptx", "URL", "http://host/a.ptx"},
        {"climbing out of the folder", "..\\..\\etc\\passwd", "RELATIVE", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_manager->GetBundlePath(row.path, row.type), row.expected);
    }
}

TEST_F(BundleManagerTest, PathLookUps)
{
    const std::string folder = m_manager->GetWorkingFolder();
    CPubBundle* bundle = m_manager->GetCurrentBundle();
    CPubBundleTranscript record = Transcript(kManagerGuidA, "Smith");
    ASSERT_TRUE(bundle->AddTranscript(record));
    ASSERT_TRUE(bundle->AddExhibit(Exhibit(kGuidE, "Ex 1", "Letter")));
    const CContentId transcript(0, kManagerGuidA);
    const std::string ptx = m_manager->GetTranscriptFilePath(transcript);
    // The text form keeps the backslash of the stored path after the folder's slash. It is not a
    // name this file system can open; the native forms further down are.
    EXPECT_EQ(ptx, folder + "/Transcripts\\" + kManagerGuidA + ".ptx");
    // Video and link files have no stored path in the record. Their names are put together from
    // the GUID and a fixed subfolder.
    EXPECT_EQ(m_manager->GetTranscriptVideoPath(transcript), folder + "/Video/" + kManagerGuidA + ".xml");
    EXPECT_EQ(m_manager->GetTranscriptLinksPath(transcript), folder + "/Links/" + kManagerGuidA + ".xml");
    EXPECT_EQ(m_manager->GetExhibitFilePath(CContentId(0, kGuidE)), folder + "/Exhibits\\" + kGuidE + ".pex");
    // An id the bundle does not hold yields an empty string, so callers have to test for that
    // before using the result as a path.
    for (const std::string& missing :
         {m_manager->GetTranscriptFilePath(CContentId(0, kManagerGuidB)), m_manager->GetTranscriptVideoPath(CContentId(0, kManagerGuidB)),
          m_manager->GetExhibitFilePath(CContentId(0, kManagerGuidB))})
        EXPECT_EQ(missing, "");

    // The native forms, each name found as the file system spells it.
    qvtest::WriteText(folder + "/Transcripts/" + kManagerGuidA + ".PTX", "x");
    // The record says ".ptx" and the file on disk ends in ".PTX": the look-up goes by the real
    // spelling, which matters where names are case-sensitive.
    EXPECT_EQ(m_manager->GetTranscriptNativeFile(transcript).native(),
              folder + "/Transcripts/" + kManagerGuidA + ".PTX");
    // The test writes no link, video or exhibit file, so for these three the answer is the
    // expected name with its separators turned into slashes, usable for creating the file.
    EXPECT_EQ(m_manager->GetTranscriptLinksNativeFile(transcript).native(),
              folder + "/Links/" + kManagerGuidA + ".xml");
    EXPECT_EQ(m_manager->GetTranscriptVideoNativeFile(transcript).native(),
              folder + "/Video/" + kManagerGuidA + ".xml");
    EXPECT_EQ(m_manager->GetExhibitNativeFile(CContentId(0, kGuidE)).native(),
              folder + "/Exhibits/" + kGuidE + ".pex");
    EXPECT_TRUE(m_manager->GetTranscriptNativeFile(CContentId(0, kManagerGuidB)).empty());
    EXPECT_TRUE(m_manager->GetExhibitNativeFile(CContentId(0, kManagerGuidB)).empty());
}

// Saving writes the package and the index and announces 18; reopening the
// package announces 22 and 21 in that order and brings the records back.
TEST_F(BundleManagerTest, SaveAndReopenAPackage)
{
    BundleRecorder recorder;
    MakePackage();
    // Making a new bundle and adding to it announce nothing; the single code comes from the
    // package save.
    EXPECT_EQ(recorder.codes, (std::vector<int32_t>{BundleEvent::kBundleSaved}));
    ASSERT_TRUE(Exists(Package()));
    EXPECT_FALSE(m_manager->GetCurrentBundle()->IsModified());
    EXPECT_TRUE(m_manager->HasBundlePackage());

    // A separate index object reads the file again, so the checks see what was written to disk and
    // not what the manager holds in memory.
    CPubBundleIndex index;
    index.SetFileName(m_manager->GetBundleIndexPath());
    index.ReadIndex();
    CPubBundleIndexItem item;
    ASSERT_TRUE(index.FindItemByGuid(m_manager->GetCurrentBundle()->GetGuid(), item));
    EXPECT_EQ(item.strPath, Package());
    EXPECT_EQ(item.strPathType, "FULL");
    // The title falls back to the package's file name without its folder.
    EXPECT_EQ(item.strTitle, "case.ptz");  // no case name

    recorder.codes.clear();
    ASSERT_TRUE(m_manager->CloseBundle());
    ASSERT_TRUE(m_manager->OpenBundle(Package()));
    // The first closing comes from CloseBundle. OpenBundle then announces a closing of its own,
    // even though nothing was open any more, and after it the opening: three codes from two calls.
    EXPECT_EQ(recorder.codes, (std::vector<int32_t>{BundleEvent::kBundleClosing, BundleEvent::kBundleClosing,
                                                    BundleEvent::kBundleOpened}));
    CPubBundle* bundle = m_manager->GetCurrentBundle();
    // The package name is set again by opening, so a later save goes back to the same file.
    EXPECT_EQ(bundle->GetPTZFileName(), Package());
    EXPECT_EQ(bundle->GetTranscripts().count(kManagerGuidA), 1u);
    EXPECT_EQ(ReadText(m_manager->GetWorkingFolder() + "/Transcripts/" + kManagerGuidA + ".ptx"), "transcript");
}

// Opening refuses while the open bundle has changes not in its package.
TEST_F(BundleManagerTest, OpenRefusedWhileModified)
{
    MakePackage();
    CPubBundle* first = m_manager->GetCurrentBundle();
    // MakePackage leaves the bundle unmodified, which makes this flag the one reason for the
    // refusal.
    first->SetModified(true);
    BundleRecorder recorder;
    EXPECT_FALSE(m_manager->OpenBundle(Package()));
    // The refusal comes before anything is closed: the same object stays current, and not even a
    // closing is announced.
    EXPECT_EQ(m_manager->GetCurrentBundle(), first);
    EXPECT_TRUE(recorder.codes.empty());
}

// A package that does not open (here: damaged) leaves an empty bundle and
// announces no opening.
TEST_F(BundleManagerTest, DamagedPackageLeavesAnEmptyBundle)
{
    WriteText(Package(), "not a zip archive");
    BundleRecorder recorder;
    EXPECT_FALSE(m_manager->OpenBundle(Package()));
    // The old bundle is given up before the package is read, so the closing is announced although
    // the opening fails.
    EXPECT_EQ(recorder.codes, (std::vector<int32_t>{BundleEvent::kBundleClosing}));
    ASSERT_NE(m_manager->FindCurrentBundle(), nullptr);
    EXPECT_TRUE(m_manager->IsBundleEmpty());
    EXPECT_FALSE(m_manager->HasBundlePackage());
    // The replacement bundle is marked to have its folder deleted, so a failed open does not count
    // as a folder the user owns.
    EXPECT_TRUE(m_manager->GetCurrentBundle()->GetDeleteFolder());
}

// A package whose bundle document is past the bound on XML members does
// not open; the reason, in the log and for the user's message, names the
// member. A loose document past it is refused before it is parsed.
TEST_F(BundleManagerTest, OversizedBundleDocumentIsRefusedByName)
{
    const std::string folder = MakePackage();
    const std::string document = ReadText(folder + "/bundle.xml");
    const uint32_t size = uint32_t(document.size());
    ASSERT_TRUE(m_manager->CloseBundle());
    // One byte below the document's size is the largest bound that still refuses it: a document of
    // 1000 bytes meets a bound of 999. The call returns the previous bound, which applies beyond
    // this manager and is put back below.
    const uint32_t before = SetBundleMaxXmlBytes(size - 1);
    {
        qvtest::LogWatch log;
        EXPECT_FALSE(m_manager->OpenBundle(Package()));
        // Read before the next OpenBundle, which replaces the text.
        const std::string& why = m_manager->GetLastOpenError();
        EXPECT_NE(why.find(Package()), std::string::npos) << why;
        EXPECT_NE(why.find("\"bundle.xml\" holds more than " + std::to_string(size - 1) + " bytes"), std::string::npos)
            << why;
        EXPECT_NE(log.Text().find(why), std::string::npos);
        EXPECT_TRUE(m_manager->IsBundleEmpty());

        const std::string loose = m_dir.Path() + "/loose";
        ASSERT_EQ(::mkdir(loose.c_str(), 0700), 0);
        // The mixed-case name checks two things: a loose document is recognised whatever its case,
        // and the message repeats the name as it is spelled on disk.
        WriteText(loose + "/Bundle.xml", document);
        EXPECT_FALSE(m_manager->OpenBundle(loose + "/Bundle.xml"));
        EXPECT_NE(m_manager->GetLastOpenError().find("Bundle.xml holds more than"), std::string::npos)
            << m_manager->GetLastOpenError();
    }
    SetBundleMaxXmlBytes(before);
    // The same package opens under the restored bound, which shows that the bound caused the
    // refusal. A successful open also clears the earlier error text.
    EXPECT_TRUE(m_manager->OpenBundle(Package()));
    EXPECT_TRUE(m_manager->GetLastOpenError().empty());
}

// A cancelled open leaves nothing open and nothing extracted, and is no
// error; the next open goes ahead.
TEST_F(BundleManagerTest, CancelledOpenLeavesNothing)
{
    MakePackage();
    ASSERT_TRUE(m_manager->CloseBundle());
    // Taken after closing, so the working folder of MakePackage is already gone and cannot pass
    // for something the cancelled open left behind.
    const std::vector<std::string> before = qvtest::FolderNames(Tmp());
    BundleRecorder recorder;
    qvtest::LogWatch log;
    // The callback's answer decides whether the open goes on; false stops it. Its two numbers play
    // no part here.
    EXPECT_FALSE(m_manager->OpenBundle(Package(), [](uint64_t, uint64_t) { return false; }));
    EXPECT_TRUE(m_manager->WasOpenCancelled());
    // OpenBundle returns false for a cancel as for a failure. Callers tell them apart by
    // WasOpenCancelled and by the empty error text.
    EXPECT_TRUE(m_manager->GetLastOpenError().empty());
    EXPECT_EQ(log.Text().find("Unable to open the bundle package " + Package()), std::string::npos);
    EXPECT_TRUE(m_manager->IsBundleEmpty());
    EXPECT_FALSE(m_manager->HasBundlePackage());
    EXPECT_EQ(recorder.codes, (std::vector<int32_t>{BundleEvent::kBundleClosing}));
    // Only the empty bundle's own scratch folder is new, not the package's.
    for (const std::string& name : qvtest::FolderNames(Tmp()))
        EXPECT_TRUE(name.rfind("sdtmp", 0) == 0 || std::count(before.begin(), before.end(), name) == 1) << name;
    EXPECT_TRUE(m_messages.shown.empty());

    EXPECT_TRUE(m_manager->OpenBundle(Package(), [](uint64_t, uint64_t) { return true; }));
    // The flag belongs to the latest open and does not stay set after an earlier cancel.
    EXPECT_FALSE(m_manager->WasOpenCancelled());
    EXPECT_EQ(m_manager->GetCurrentBundle()->GetTranscripts().count(kManagerGuidA), 1u);
}

// A loose "BUNDLE.XML" is opened from a copy: the folder named is never
// written, and the copy goes with the bundle. A document that does not load
// is a failure, not an opened bundle.
TEST_F(BundleManagerTest, LooseBundleDocumentIsOpenedFromACopy)
{
    const std::string original = MakePackage();
    const std::string loose = m_dir.Path() + "/loose";
    {
        CStdFolderCopy copy(false, false, false);
        // Copies the working folder while its bundle is still open, which gives a complete loose
        // bundle with its DTDs and subfolders.
        ASSERT_TRUE(copy.CopyFolder(original + "/", "", loose + "/"));
    }
    ASSERT_EQ(::rename((loose + "/bundle.xml").c_str(), (loose + "/BUNDLE.XML").c_str()), 0);
    const std::string before = ReadText(loose + "/BUNDLE.XML");

    BundleRecorder recorder;
    ASSERT_TRUE(m_manager->OpenBundle(loose + "/BUNDLE.XML"));
    // The last code is enough here, because MakePackage's bundle was still open and its closing
    // comes first.
    EXPECT_EQ(recorder.codes.back(), BundleEvent::kBundleOpened);
    CPubBundle* bundle = m_manager->GetCurrentBundle();
    // A loose document has no package, so the name stays empty and a save would not write one.
    EXPECT_EQ(bundle->GetPTZFileName(), "");
    const std::string copy = m_manager->GetWorkingFolder();
    EXPECT_NE(copy, loose);
    EXPECT_EQ(copy.rfind(Tmp() + "/", 0), 0u);
    CPubBundleTranscript record = Transcript(kManagerGuidB, "Jones");
    // Changing the opened bundle must leave the document it came from byte for byte the same.
    ASSERT_TRUE(bundle->AddTranscript(record));
    EXPECT_EQ(ReadText(loose + "/BUNDLE.XML"), before);

    ASSERT_TRUE(m_manager->CloseBundle());
    EXPECT_FALSE(qvtest::IsFolder(copy));
    // Closing deletes the folder the manager made and spares the one the user named.
    EXPECT_TRUE(qvtest::IsFolder(loose));

    ASSERT_EQ(::mkdir((m_dir.Path() + "/bad").c_str(), 0700), 0);
    // An unfinished tag, so the parser fails on a file that exists and has the right name.
    WriteText(m_dir.Path() + "/bad/bundle.xml", "<not a bundle");
    recorder.codes.clear();
    EXPECT_FALSE(m_manager->OpenBundle(m_dir.Path() + "/bad/bundle.xml"));
    EXPECT_EQ(recorder.codes, (std::vector<int32_t>{BundleEvent::kBundleClosing}));
    EXPECT_TRUE(m_manager->IsBundleEmpty());
}

// Without a package name only bundle.xml is written and nothing announced.
TEST_F(BundleManagerTest, SaveWithoutPackageWritesOnlyTheDocument)
{
    const std::string folder = m_manager->GetWorkingFolder();
    BundleRecorder recorder;
    CPubBundleTranscript record = Transcript(kManagerGuidA, "Smith");
    ASSERT_TRUE(m_manager->GetCurrentBundle()->AddTranscript(record));
    ASSERT_TRUE(m_manager->SaveCurrentBundle(true));
    EXPECT_TRUE(recorder.codes.empty());
    EXPECT_NE(ReadText(folder + "/bundle.xml").find(kManagerGuidA), std::string::npos);
    EXPECT_FALSE(Exists(Package()));
    // The modified flag speaks of the package. With the change in bundle.xml alone it stays set,
    // and OpenBundle would still refuse to drop this bundle.
    EXPECT_TRUE(m_manager->GetCurrentBundle()->IsModified());
}

// A package write that fails midway leaves the old package whole, reports
// the failure and keeps the bundle modified; so does a failed bundle.xml.
TEST_F(BundleManagerTest, FailedSaveKeepsTheOldPackage)
{
    MakePackage();
    const std::string old = ReadText(Package());
    CPubBundle* bundle = m_manager->GetCurrentBundle();
    CPubBundleTranscript record = Transcript(kManagerGuidB, "Jones");
    ASSERT_TRUE(bundle->AddTranscript(record));
    BundleRecorder recorder;
    {
        // Only writes beside the package: not the working folder or the data.
        const std::string out = m_dir.Path() + "/";
        platform::fs::FaultScope fault([&](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            // True for a path directly in m_dir: "<dir>/case.ptz" has no slash after the prefix,
            // while "<dir>/tmp/..." has one. Files written beside the package under another name
            // are caught too, so the test does not depend on how the save names them.
            const bool beside = path.rfind(out, 0) == 0 && path.find('/', out.size()) == std::string::npos;
            // A non-zero result makes the operation fail with that errno, here a full disk; 0 lets
            // it go ahead.
            return op == platform::fs::Op::Write && beside ? ENOSPC : 0;
        });
        EXPECT_FALSE(m_manager->SaveCurrentBundle(true));
    }
    // Compared inside EXPECT_TRUE so that a failure does not print two binary archives.
    EXPECT_TRUE(ReadText(Package()) == old);
    EXPECT_TRUE(bundle->IsModified());
    EXPECT_EQ(m_messages.shown, (std::vector<std::string>{kWritePackageFailedMessage}));
    EXPECT_TRUE(recorder.codes.empty());

    m_messages.shown.clear();
    // Held in an optional so that reset() can end the fault in mid-function, before the package is
    // read and the last save is tried.
    std::optional<platform::fs::FaultScope> failWrites;
    failWrites.emplace([](platform::fs::Op op, const std::string&, int64_t, size_t) {
        if (op != platform::fs::Op::Write)
            return 0;
        return ENOSPC;
    });
    EXPECT_FALSE(m_manager->SaveCurrentBundle(false));
    failWrites.reset();
    // With every write failing, the save already stops at bundle.xml. The user gets that message
    // and not the one about the package.
    EXPECT_EQ(m_messages.shown, (std::vector<std::string>{kSaveBundleFailedMessage}));
    EXPECT_TRUE(ReadText(Package()) == old);

    ASSERT_TRUE(m_manager->SaveCurrentBundle(false));
    EXPECT_FALSE(bundle->IsModified());
    // The package now holds the second transcript, so its bytes have to differ from the old ones.
    EXPECT_FALSE(ReadText(Package()) == old);
}

// The change events of bundle building reach the bundle; a plain event of
// the transcript type changes nothing; a change the bundle cannot take is
// reported.
TEST_F(BundleManagerTest, ConsumesChangeEvents)
{
    ASSERT_FALSE(m_manager->GetWorkingFolder().empty());
    CPubBundle* bundle = m_manager->GetCurrentBundle();
    Sender sender;
    const CPubBundleTranscript record = Transcript(kManagerGuidA, "Smith");
    const CContentId transcript(0, kManagerGuidA);

    // The event carries a pointer to the record, which therefore has to outlive Fire. The result
    // can be checked on the next line because the manager handles the event within that call.
    CPubBundleTxEvent added(BundleEvent::kTxAdded, &record, transcript);
    sender.Fire(&added);
    ASSERT_EQ(bundle->GetTranscripts().count(kManagerGuidA), 1u);
    CPubBundleTranscript renamed = record;
    renamed.strName = "Smith II";
    CPubBundleTxEvent changed(BundleEvent::kTxChanged, &renamed, transcript);
    sender.Fire(&changed);
    EXPECT_EQ(bundle->GetTranscripts().at(kManagerGuidA).strName, "Smith II");
    // Has the source and code of a removal but not the event class that carries the id, so the
    // manager has nothing to act on and must not take it for one.
    CDrxEvent plain(BundleEvent::kSourceTranscripts, BundleEvent::kTxRemoved);
    sender.Fire(&plain);
    EXPECT_EQ(bundle->GetTranscripts().count(kManagerGuidA), 1u);
    // A removal needs the id alone; the record pointer is null and must not be read for this code.
    CPubBundleTxEvent removed(BundleEvent::kTxRemoved, nullptr, transcript);
    sender.Fire(&removed);
    EXPECT_EQ(bundle->GetTranscripts().count(kManagerGuidA), 0u);

    const CPubBundleExhibit exhibit = Exhibit(kGuidE, "Ex 1", "Letter");
    const CContentId exhibitId(0, kGuidE);
    CPubBundleDocumentEvent docAdded(BundleEvent::kDocExhibitAdded, &exhibit, exhibitId);
    sender.Fire(&docAdded);
    ASSERT_EQ(bundle->GetExhibits().count(kGuidE), 1u);
    CPubBundleExhibit retitled = exhibit;
    retitled.strExhibitTitle = "Memo";
    CPubBundleDocumentEvent docChanged(BundleEvent::kDocChanged, &retitled, exhibitId);
    sender.Fire(&docChanged);
    EXPECT_EQ(bundle->GetExhibits().at(kGuidE).strExhibitTitle, "Memo");
    // Removing an exhibit has an event class of its own that takes just the id, unlike the
    // transcript removal above.
    CPubBundleDeleteDocEvent docRemoved(exhibitId);
    sender.Fire(&docRemoved);
    EXPECT_EQ(bundle->GetExhibits().count(kGuidE), 0u);
    EXPECT_TRUE(m_messages.shown.empty());

    // The changes above have set the flag. Clearing it makes the link event the one thing that can
    // set it again.
    bundle->SetModified(false);
    CPubLinkEvent link(BundleEvent::kLinkAdded, transcript, exhibitId, CTranscriptRange());
    sender.Fire(&link);
    EXPECT_TRUE(bundle->IsModified());

    // Added twice: the bundle refuses, and the user hears of it.
    sender.Fire(&added);
    sender.Fire(&added);
    EXPECT_EQ(m_messages.shown, (std::vector<std::string>{kBundleChangeFailedMessage}));
}

TEST_F(BundleManagerTest, LinksOfATranscript)
{
    ASSERT_FALSE(m_manager->GetWorkingFolder().empty());
    CPubBundle* bundle = m_manager->GetCurrentBundle();
    CPubBundleTranscript record = Transcript(kManagerGuidA, "Smith");
    ASSERT_TRUE(bundle->AddTranscript(record));
    const CContentId transcript(0, kManagerGuidA);

    // Without portable exhibits the caller's map stays as it was.
    std::map<std::string, CPubBundleExhibit> exhibits;
    exhibits.emplace("kept", CPubBundleExhibit());
    // Finding nothing is a success, and the map is not cleared. Entries the caller put there
    // survive, so a caller who wants just the results clears it first.
    EXPECT_TRUE(m_manager->GetLinkedExhibits(transcript, exhibits));
    EXPECT_EQ(exhibits.size(), 1u);

    std::unique_ptr<CTranscriptLinkList> list;
    // The last argument says whether a missing link file may be created: with false the call
    // fails, with true it makes the file.
    EXPECT_FALSE(m_manager->GetTranscriptLinkList(transcript, list, false));
    ASSERT_TRUE(m_manager->GetTranscriptLinkList(transcript, list, true));
    const std::string linkPath = m_manager->GetWorkingFolder() + "/Links/" + kManagerGuidA + ".xml";
    EXPECT_TRUE(Exists(linkPath));

    // Two links to E (one "Ex 1 Letter"), none to B.
    ASSERT_TRUE(bundle->AddExhibit(Exhibit(kGuidE, "Ex 1", "Letter")));
    ASSERT_TRUE(bundle->AddExhibit(Exhibit(kManagerGuidB, "", "Photo")));
    {
        std::unique_ptr<CTranscriptLinks> links = list->GetTranscriptLinks(kManagerGuidA);
        ASSERT_NE(links, nullptr);
        // Builds a separate list and saves it over the file just made. The look-ups below must
        // read the file, since the list fetched above never receives these links.
        CTranscriptLinkList fresh;
        CTranscriptLinks set;
        set.SetGuid(kManagerGuidA);
        for (auto [page, line] : {std::pair{3, 4}, std::pair{9, 1}}) {
            CTranscriptLink link;
            link.SetExhibitId(kGuidE);
            link.SetStartPoint(CTranscriptPoint(page, line, 0));
            link.SetEndPoint(CTranscriptPoint(page, line + 2, 7));
            ASSERT_TRUE(set.AddLink(link));
        }
        ASSERT_TRUE(fresh.AddLinks(set));
        ASSERT_TRUE(fresh.SaveAs(linkPath));
    }
    exhibits.clear();
    ASSERT_TRUE(m_manager->GetLinkedExhibits(transcript, exhibits));
    // Two links to the same exhibit give one entry, keyed by name and title together. The exhibit
    // "Photo" has no link and is left out.
    ASSERT_EQ(exhibits.size(), 1u);
    EXPECT_EQ(exhibits.begin()->first, "Ex 1 Letter");

    std::vector<CTranscriptRange> ranges;
    ASSERT_TRUE(m_manager->GetLinkRanges(transcript, CContentId(0, kGuidE), ranges));
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1].GetStart(), CTranscriptPoint(9, 1, 0));
    EXPECT_EQ(ranges[1].GetEnd(), CTranscriptPoint(9, 3, 7));
    // A known exhibit without links is a success and empties the vector, which still held two
    // ranges. The same GUID used as a transcript is unknown, so the last call fails.
    ASSERT_TRUE(m_manager->GetLinkRanges(transcript, CContentId(0, kManagerGuidB), ranges));
    EXPECT_TRUE(ranges.empty());
    EXPECT_FALSE(m_manager->GetLinkRanges(CContentId(0, kManagerGuidB), CContentId(0, kGuidE), ranges));
}

// The dormant auto-save record: written after a folder is made and after
// a package save while the switch is on, cleared at de-initialisation.
TEST_F(BundleManagerTest, AutoSaveRecord)
{
    // Switched on before the folder is made, so that both occasions for writing the record, the
    // new folder and the package save, fall inside the test.
    m_manager->SetAutoSaveActive(true);
    const std::string folder = MakePackage();
    CPTZAutoSaveSettings record;
    record.Load();
    EXPECT_EQ(record.TempFolder, folder);
    EXPECT_EQ(record.PTZFileName, Package());
    EXPECT_TRUE(record.AutoSaveActive);
    // The package was saved just before, so the record has no changes to report.
    EXPECT_FALSE(record.BundleDirty);

    CBundleManager::DeleteInstance();
    CPTZAutoSaveSettings cleared;
    cleared.Load();
    EXPECT_EQ(cleared.TempFolder, "");
    EXPECT_EQ(cleared.PTZFileName, "");
    EXPECT_FALSE(cleared.AutoSaveActive);
}

// A registry write failing midway leaves the whole record as it was, and
// the Save says so.
TEST_F(BundleManagerTest, AutoSaveRecordIsSavedWhole)
{
    CPTZAutoSaveSettings record;
    record.TempFolder = "/old";
    record.PTZFileName = "old.ptz";
    ASSERT_TRUE(record.Save());
    record.TempFolder = "/new";
    record.PTZFileName = "new.ptz";
    record.AutoSaveActive = true;
    // Lets the save start and then fail, after the record's values have begun to be written. The
    // switch is shared by the process, so -1 turns it off before anything else uses the registry.
    platform::registry::testing::FailWriteStatementAfter(2);
    EXPECT_FALSE(record.Save());
    platform::registry::testing::FailWriteStatementAfter(-1);
    CPTZAutoSaveSettings back;
    back.Load();
    // The old values are all back, with none of the new ones mixed in: the writes of one Save
    // count together or not at all.
    EXPECT_EQ(back.TempFolder, "/old");
    EXPECT_EQ(back.PTZFileName, "old.ptz");
    EXPECT_FALSE(back.AutoSaveActive);
}

// The transcript library sees the open bundle through the manager while it
// lives, and the built-in empty bundle after.
TEST_F(BundleManagerTest, TranscriptLibraryLookUps)
{
    ASSERT_FALSE(m_manager->GetWorkingFolder().empty());
    CPubBundleTranscript record = Transcript(kManagerGuidA, "Smith");
    ASSERT_TRUE(m_manager->GetCurrentBundle()->AddTranscript(record));

    const CTXBundleServices& services = CTXBundleServices::GetInstance();
    CTXBundleTranscript seen;
    ASSERT_TRUE(services.GetCurrentBundle().GetTranscript(kManagerGuidA, seen));
    EXPECT_EQ(seen.strContentId, kManagerGuidA);
    EXPECT_EQ(seen.strTitle, "Smith");
    EXPECT_EQ(seen.strGuid, kManagerGuidA);
    // Year, month and day are packed as 16, 8 and 8 bits: 7 March 2024 gives 132644864 + 768 + 7 =
    // 132645639. The time puts the hour above the minute, 14 * 256 + 30 = 3614, and has no place
    // for seconds.
    EXPECT_EQ(seen.dwDate, (2024u << 16) | (3u << 8) | 7u);
    EXPECT_EQ(seen.dwTime, (14u << 8) | 30u);
    EXPECT_TRUE(seen.bDraft);
    EXPECT_EQ(seen.strFilePath, m_manager->GetTranscriptFilePath(CContentId(0, kManagerGuidA)));
    std::string path;
    services.GetTranscriptFilePath(path, kManagerGuidA);
    EXPECT_EQ(path, seen.strFilePath);
    // Despite its name this call answers the transcript's video path. It is not the counterpart of
    // the manager's GetBundlePath, which resolves a stored path by its type.
    services.GetBundlePath(path, kManagerGuidA);
    EXPECT_EQ(path, m_manager->GetTranscriptVideoPath(CContentId(0, kManagerGuidA)));
    EXPECT_FALSE(services.GetCurrentBundle().GetTranscript(kManagerGuidB, seen));

    CBundleManager::DeleteInstance();
    CTXBundleTranscript none;
    // The services object outlives the manager, so callers in the transcript library need no check
    // for it: they find a bundle that holds nothing.
    EXPECT_FALSE(CTXBundleServices::GetInstance().GetCurrentBundle().GetTranscript(kManagerGuidA, none));
}

// A new bundle takes the cover-page company data, and its logo is copied
// into the working folder.
TEST_F(BundleManagerTest, NewBundleTakesTheCoverPageSettings)
{
    class Source : public ICoverPageSettingsSource {
    public:
        explicit Source(std::string logo) : m_logo(std::move(logo)) {}
        bool Load(CCoverPageCompany& company) override
        {
            company.strCompanyName = "Acme & Co";
            company.strCity = "Springfield";
            company.strEmailAddress = "info@acme.test";
            // The full path says where to copy the logo from, and strLogo is the name it gets in
            // the working folder and in the bundle's publisher data.
            company.strLogoPath = m_logo;
            company.strLogo = "acme.png";
            return true;
        }

    private:
        std::string m_logo;
    };
    WriteText(m_dir.Path() + "/acme.png", "PNG");
    Source source(m_dir.Path() + "/acme.png");
    // Set before the first GetCurrentBundle, because the company data is taken when the bundle is
    // made.
    m_manager->SetCoverPageSettingsSource(&source);
    CPubBundle* bundle = m_manager->GetCurrentBundle();
    EXPECT_EQ(bundle->GetPublisher().strCompanyName, "Acme & Co");
    EXPECT_EQ(bundle->GetPublisher().strCity, "Springfield");
    EXPECT_EQ(bundle->GetPublisher().strEmail, "info@acme.test");
    EXPECT_EQ(bundle->GetPublisher().strLogo, "acme.png");
    // Filling in the defaults does not count as a change, so an untouched new bundle does not
    // stand in the way of opening a package.
    EXPECT_FALSE(bundle->IsModified());
    EXPECT_EQ(ReadText(m_manager->GetWorkingFolder() + "/acme.png"), "PNG");
    // The source is a local object that ends with this function, while the manager lives on until
    // TearDown.
    m_manager->SetCoverPageSettingsSource(nullptr);
}

// Another producer of 25000 code 22 does not keep the manager from
// announcing it.
TEST_F(BundleManagerTest, ClosingIsAnnouncedWhenAnotherProducerRegisteredIt)
{
    // The fixture's manager came first, so it is deleted to let the other producer register the
    // event ahead of the new one.
    CBundleManager::DeleteInstance();
    Sender other;
    other.RegisterEvent(BundleEvent::kSourceBundle, BundleEvent::kBundleClosing);
    m_manager = CBundleManager::GetInstance();
    ASSERT_NE(m_manager, nullptr);
    // Makes a bundle, so that there is something to close.
    m_manager->GetCurrentBundle();
    BundleRecorder recorder;
    EXPECT_TRUE(m_manager->CloseBundle());
    EXPECT_EQ(recorder.codes, (std::vector<int32_t>{BundleEvent::kBundleClosing}));
}

// The manager is the user-interface thread's (the fixture
// asked for it on this one); asking for it from a second thread stops the
// program.
TEST_F(BundleManagerTest, GetInstanceFromASecondThreadStopsTheProgram)
{
    // In this style the child process runs the test again from the start, SetUp included, so the
    // manager is first asked for on the child's main thread. A plain fork is less dependable once
    // threads are involved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The program stops in the child process, so this process keeps its manager for TearDown. The
    // text has to match what the child writes to its error output.
    EXPECT_DEATH(std::thread([] { CBundleManager::GetInstance(); }).join(), "second thread");
}

}  // namespace
