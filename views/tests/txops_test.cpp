// The transcript operations controller: Save As of a transcript in the
// formats this build writes (and the report of those it does not), the
// bundle package and the disk folder, the rewriting of transcript files,
// the properties round trip and the removal of a deleted document's links.
// Every write that fails through the file seam leaves the old file and says
// so. Dialogs and message boxes are scripted through the controller's hooks
// and the one modal hook.
#include "views/txops.h"

#include "bundlebuild/savetxas.h"
#include "base/caughtexception.h"
#include "views/tests/bundletranscripts.h"

#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pubbundle.h"
#include "bundle/translinks.h"
#include "bundlebuild/pubtxinfo.h"
#include "linkset.h"
#include "platform/fs/faultfs.h"
#include "platform/registry/registry.h"
#include "adapters/ui/modal.h"
#include "shell/appmanager.h"
#include "shell/contentid.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "testsupport/unprivileged.h"
#include "transcript/stream/auxdata.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txwriter.h"
#include "util/nativepath.h"
#include "util/settings.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <tuple>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {

constexpr char kGuidA[] = "{A0000000-0000-0000-0000-00000000000A}";
constexpr char kGuidB[] = "{B0000000-0000-0000-0000-00000000000B}";
constexpr char kDocX[] = "{D0000000-0000-0000-0000-0000000000D1}";
constexpr char kDocY[] = "{D0000000-0000-0000-0000-0000000000D2}";

using platform::fs::FaultyFileSystem;
using platform::fs::Op;
using qvtest::Exists;
using qvtest::ReadText;

// The texts of the message boxes and the accepted answer of every other
// dialog.
struct ModalScript {
    std::vector<std::string> messages;
    std::function<int(QDialog&)> otherDialog;
};

class TxOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        ASSERT_EQ(::mkdir(Tmp().c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(Data().c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(Out().c_str(), 0700), 0);
        SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\TxOpsTest"));
        std::ofstream(Data() + "/BlankLogo.gif") << "GIF89a";
        m_manager = CBundleManager::GetInstance();
        ASSERT_NE(m_manager, nullptr);
        m_manager->SetWorkingFolderPath(Data());
        m_folder = m_manager->GetWorkingFolder();
        ASSERT_FALSE(m_folder.empty());
        m_ops = cui::CTxOpsUI::GetInstance();
        ASSERT_NE(m_ops, nullptr);
        m_ops->SetSelectedTranscript([this](QWidget*, CContentId& out) {
            if (m_selected.empty())
                return false;
            out = CContentId(0, m_selected);
            return true;
        });
    }
    void TearDown() override
    {
        cui::CTxOpsUI::DestroyInstance();
        CBundleManager::DeleteInstance();
        SetSettingsRootKeyPath(std::nullopt);
        platform::registry::CloseStores();
    }

    std::string Tmp() const { return m_dir.Path() + "/tmp"; }
    std::string Data() const { return m_dir.Path() + "/data"; }
    std::string Out() const { return m_dir.Path() + "/out"; }
    std::string TranscriptPath(const std::string& guid) const { return m_folder + "/Transcripts/" + guid + ".ptx"; }

    void AddTranscript(const std::string& guid, const std::string& name, CTXAuxData* aux = nullptr)
    {
        CTXAuxData plain;
        ASSERT_TRUE(qvtest::WriteTestimonyTranscript(Tmp(), TranscriptPath(guid), aux != nullptr ? *aux : plain));
        CPubBundleTranscript record = qvtest::BundleTranscriptRecord(guid, name);
        ASSERT_TRUE(m_manager->GetCurrentBundle()->AddTranscript(record));
    }

    // The auxiliary data stored in a transcript file.
    static void ReadAux(const std::string& path, CTXAuxData& aux)
    {
        CTXSessionMgr sessions;
        CTXFile* file = sessions.OpenSession(path);
        ASSERT_NE(file, nullptr) << path;
        uint16_t option = 0;
        EXPECT_TRUE(file->ReadHeader(aux, option, false));
        EXPECT_TRUE(sessions.CloseSession(file));
    }
    static uint32_t FlagsOf(const std::string& path)
    {
        CTXAuxData aux;
        ReadAux(path, aux);
        return aux.dwFlags;
    }
    static std::string TitleOf(const std::string& path)
    {
        CTXAuxData aux;
        ReadAux(path, aux);
        return aux.szTitle.c_str();
    }

    // Answers the transcript save dialog with this choice.
    void ChooseTranscriptTarget(int32_t format, const std::string& path)
    {
        m_ops->SetTranscriptSaveDialog(
            [this, format, path](TxSaveFormat initial, const std::string& name, QWidget*, cui::TxSaveChoice& out) {
                m_dialogFormat = int32_t(initial);
                m_dialogName = name;
                out.format = TxSaveFormat(format);
                out.path = path;
                return true;
            });
    }
    void ChooseBundleTarget(int32_t format, const std::string& path)
    {
        m_ops->SetBundleSaveDialog([this, format, path](BundleSaveFormat initial, const std::string& name, QWidget*,
                                                        bool, cui::BundleSaveChoice& out) {
            m_dialogFormat = int32_t(initial);
            m_dialogName = name;
            out.format = BundleSaveFormat(format);
            out.path = path;
            const size_t slash = path.rfind('/');
            const size_t dot = path.rfind('.');
            out.title = path.substr(slash + 1, dot - slash - 1);
            return true;
        });
    }

    // Records every message box; other dialogs answer as the script says.
    CScopedModalHook ScriptModals()
    {
        return CScopedModalHook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                m_script.messages.push_back(box->text().toStdString());
                return int(QMessageBox::Ok);
            }
            return m_script.otherDialog ? m_script.otherDialog(dialog) : int(QDialog::Rejected);
        });
    }

    qvtest::TempDir m_dir{"txops-"};
    qvtest::ScopedEnv m_xmlDir{"QUOVELLA_XML_DIR", QV_XML_DIR};
    qvtest::ScopedEnv m_dataHome{"XDG_DATA_HOME", (m_dir.Path() + "/data-home").c_str()};
    qvtest::ScopedEnv m_tmpEnv{"TMPDIR", (m_dir.Path() + "/tmp").c_str()};
    qvtest::ScopedEnv m_registryEnv{"QUOVELLA_REGISTRY_DIR", (m_dir.Path() + "/registry").c_str()};
    CBundleManager* m_manager = nullptr;
    cui::CTxOpsUI* m_ops = nullptr;
    std::string m_folder;
    std::string m_selected;
    ModalScript m_script;
    int32_t m_dialogFormat = 0;
    std::string m_dialogName;
};

// ---- small rules -------------------------------------------------------------

TEST(TxOpsRulesTest, DefaultFileNameReplacesTheNineCharacters)
{
    struct Row {
        const char* name;
        const char* expected;
    };
    for (const Row& r : {Row{"Smith 1/2: day one", "Smith 1_2_ day one"}, Row{"<a>\"b\"|c*d?e\\f", "_a__b__c_d_e_f"},
                         Row{"plain", "plain"}, Row{"", ""}}) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(cui::SafeDefaultFileName(r.name), r.expected);
    }
}

// Three lines; the last has no line break.
TEST(TxOpsRulesTest, AutorunText)
{
    EXPECT_EQ(cui::CTxOpsUI::AutorunText("Smith Case"),
              "[autorun]\r\nopen=.\\Viewer.exe \"..\\Smith Case.ptz\"\r\nicon=.\\Bin\\quorant.exe,0");
}

TEST_F(TxOpsTest, LifetimeAndName)
{
    EXPECT_EQ(cui::CTxOpsUI::ExistingInstance(), m_ops);
    EXPECT_EQ(m_ops->ConsumerName(), "TxUIController");
    EXPECT_TRUE(m_ops->GetAppIcon().isNull());  // the resources carry no program icon
    cui::CTxOpsUI::DestroyInstance();
    EXPECT_EQ(cui::CTxOpsUI::ExistingInstance(), nullptr);
    cui::CTxOpsUI::DestroyInstance();  // harmless twice
    m_ops = cui::CTxOpsUI::GetInstance();
    EXPECT_NE(m_ops, nullptr);
}

// A missing file may be written; a read-only one is made writable first.
TEST_F(TxOpsTest, AccessCheckClearsReadOnly)
{
    EXPECT_TRUE(cui::CheckTranscriptAccess(Out() + "/none.ptx"));
    const std::string path = Out() + "/ro.ptx";
    qvtest::WriteText(path, "x");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_TRUE(cui::CheckTranscriptAccess(path));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_NE(status.st_mode & S_IWUSR, 0u);
    EXPECT_EQ(ReadText(path), "x");  // opened, not truncated
}

// Someone who may not write the transcript is told so, and the answer is
// false (run as an unprivileged user: root passes every check).
TEST_F(TxOpsTest, AccessCheckRefusesAFileWeMayNotWrite)
{
    if (!qvtest::IsRoot())
        GTEST_SKIP() << "needs root to run the check as another user";
    qvtest::SharedTempDir shared("txops-access-");
    const std::string path = shared.Path() + "/theirs.ptx";
    qvtest::WriteText(path, "x");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    auto hook = ScriptModals();
    const int status = qvtest::RunAsNobody([&] {
        const bool allowed = cui::CheckTranscriptAccess(path);
        const bool told = m_script.messages.size() == 1 && m_script.messages[0] == cui::kTxAccessDeniedText;
        return (allowed ? 1 : 0) + (told ? 2 : 0);
    });
    EXPECT_EQ(status, 2);
    EXPECT_EQ(ReadText(path), "x");
}

// ---- links -------------------------------------------------------------------

// Deleting a document removes its links from every transcript, and only
// its links.
TEST_F(TxOpsTest, DeletedDocumentLosesItsLinksEverywhere)
{
    AddTranscript(kGuidA, "Smith");
    AddTranscript(kGuidB, "Jones");
    for (const char* guid : {kGuidA, kGuidB}) {
        CTranscriptLinkList list;
        auto set = qvtest::LinkSetOf({{1, 2, 0, 1, 3, 5, kDocX}, {2, 4, 0, 2, 4, 9, kDocY}, {2, 7, 0, 2, 9, 1, kDocX}});
        set->SetGuid(guid);
        ASSERT_TRUE(list.AddLinks(*set));
        ASSERT_TRUE(list.SaveAs(m_manager->GetTranscriptLinksPath(CContentId(0, guid))));
    }

    struct Sender : CEventProducer {
        std::string ProducerName() const override { return "test"; }
    } sender;
    CPubBundleDocumentEvent removed(BundleEvent::kDocRemoved, nullptr, CContentId(-1, kDocX));
    sender.RegisterEvent(BundleEvent::kSourceDocuments, BundleEvent::kDocRemoved);
    sender.Fire(&removed);

    for (const char* guid : {kGuidA, kGuidB}) {
        SCOPED_TRACE(guid);
        std::unique_ptr<CTranscriptLinkList> list;
        ASSERT_TRUE(m_manager->GetTranscriptLinkList(CContentId(0, guid), list, false));
        EXPECT_EQ(list->CountLinks(CContentId(0, guid), CContentId(-1, kDocX)), 0);
        EXPECT_EQ(list->CountLinks(CContentId(0, guid), CContentId(-1, kDocY)), 1);
    }
}

// ---- rewriting -----------------------------------------------------------------

TEST_F(TxOpsTest, RewriteStoresTheAuxiliaryDataAndClearsDraft)
{
    CTXAuxData aux;
    aux.dwFlags = 0x1;
    aux.szTitle.Set("Before");
    AddTranscript(kGuidA, "Smith", &aux);
    const std::string path = TranscriptPath(kGuidA);
    ASSERT_NE(FlagsOf(path) & 0x1, 0u);

    EXPECT_TRUE(m_ops->RewriteTranscript(path, true));
    EXPECT_EQ(FlagsOf(path) & 0x1, 0u);

    CTXAuxData changed;
    ReadAux(path, changed);
    changed.szTitle.Set("After");
    EXPECT_TRUE(m_ops->WriteAuxData(changed, path, ""));
    EXPECT_EQ(TitleOf(path), "After");
    EXPECT_FALSE(m_ops->RewriteTranscript(Out() + "/missing.ptx", false));
}

// The rewrite never deletes the transcript first: when putting the new file
// in place fails, the old one is there, byte for byte, and the answer is
// false.
TEST_F(TxOpsTest, FailedRewriteLeavesTheTranscript)
{
    AddTranscript(kGuidA, "Smith");
    const std::string path = TranscriptPath(kGuidA);
    const std::string before = ReadText(path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    CTXAuxData aux;
    ReadAux(path, aux);
    aux.szTitle.Set("Lost?");
    for (Op op : {Op::Write, Op::Flush, Op::Rename}) {
        SCOPED_TRACE(platform::fs::OpName(op));
        FaultyFileSystem fs;
        fs.FailNth(op, 1, ENOSPC, "Transcripts");
        EXPECT_FALSE(m_ops->WriteAuxData(aux, path, ""));
        EXPECT_EQ(ReadText(path), before);
    }
    // The read-only mode is as it was.
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0444u);
}

// ---- transcript save as ----------------------------------------------------------

// The default name is the record's name made safe; the dialog starts at the
// format asked for.
TEST_F(TxOpsTest, SaveAsParvexCopiesOverAReadOnlyFile)
{
    AddTranscript(kGuidA, "Smith: 1/2");
    const std::string target = Out() + "/copy.ptx";
    qvtest::WriteText(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    ChooseTranscriptTarget(1, target);
    auto hook = ScriptModals();

    EXPECT_TRUE(m_ops->SaveTranscriptAs(TxSaveFormat::Parvex, CContentId(0, kGuidA), nullptr));
    EXPECT_EQ(m_dialogFormat, 1);
    EXPECT_EQ(m_dialogName, "Smith_ 1_2");
    EXPECT_EQ(ReadText(target), ReadText(TranscriptPath(kGuidA)));
    EXPECT_TRUE(m_script.messages.empty());
}

// A copy, text or XML save that fails midway leaves the file the user
// chose to replace and says so.
TEST_F(TxOpsTest, FailedSaveLeavesTheOldFile)
{
    AddTranscript(kGuidA, "Smith");
    for (int32_t format : {1, 2, 3}) {
        SCOPED_TRACE(format);
        const std::string target = Out() + "/keep" + std::to_string(format);
        qvtest::WriteText(target, "keep me");
        ChooseTranscriptTarget(format, target);
        m_script.messages.clear();
        auto hook = ScriptModals();
        FaultyFileSystem fs;
        fs.FailNth(Op::Write, 1, ENOSPC, "/out/");
        EXPECT_FALSE(m_ops->SaveTranscriptAs(TxSaveFormat(format), CContentId(0, kGuidA), nullptr));
        EXPECT_EQ(ReadText(target), "keep me");
        EXPECT_EQ(m_script.messages, std::vector<std::string>{cui::kTxSaveFailedText});
    }
}

TEST_F(TxOpsTest, SaveAsTextAndXml)
{
    AddTranscript(kGuidA, "Smith");
    auto hook = ScriptModals();

    ChooseTranscriptTarget(2, Out() + "/smith.txt");
    ASSERT_TRUE(m_ops->SaveTranscriptAs(TxSaveFormat::Text, CContentId(0, kGuidA), nullptr));
    const std::string text = ReadText(Out() + "/smith.txt");
    EXPECT_NE(text.find("Where were you on page 3?"), std::string::npos);
    EXPECT_NE(text.find("At home."), std::string::npos);

    ChooseTranscriptTarget(3, Out() + "/smith.xml");
    ASSERT_TRUE(m_ops->SaveTranscriptAs(TxSaveFormat::ParvexXml, CContentId(0, kGuidA), nullptr));
    EXPECT_NE(ReadText(Out() + "/smith.xml").find("Where were you on page 2?"), std::string::npos);
    if (qvtest::ToolOrSkip("xmllint")) {
        const std::string command = "xmllint --noout --nonet '" + Out() + "/smith.xml' 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    EXPECT_TRUE(m_script.messages.empty());
}

// The transcript XML names its definition by a relative system id and uses
// its entities: the definition goes beside it, so xmllint can check the
// file where it lies. One already there is left alone, and a failed save
// takes away the one it brought.
TEST_F(TxOpsTest, XmlSaveBringsItsDefinition)
{
    AddTranscript(kGuidA, "Smith");
    auto hook = ScriptModals();
    const std::string dtd = Out() + "/trnx2001_02_12.dtd";
    ChooseTranscriptTarget(3, Out() + "/smith.xml");
    ASSERT_TRUE(m_ops->SaveTranscriptAs(TxSaveFormat::ParvexXml, CContentId(0, kGuidA), nullptr));
    EXPECT_EQ(ReadText(dtd), ReadText(std::string(QV_XML_DIR) + "/trnx2001_02_12.dtd"));
    // The fixture's double blanks come out as the definition's entity.
    EXPECT_NE(ReadText(Out() + "/smith.xml").find("&nbsp;"), std::string::npos);
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_TRUE(qvtest::RunToolText({"xmllint", "--valid", "--noout", "--nonet", Out() + "/smith.xml"}));
    }

    qvtest::WriteText(dtd, "<!-- the user's own -->");
    ChooseTranscriptTarget(3, Out() + "/again.xml");
    ASSERT_TRUE(m_ops->SaveTranscriptAs(TxSaveFormat::ParvexXml, CContentId(0, kGuidA), nullptr));
    EXPECT_EQ(ReadText(dtd), "<!-- the user's own -->");
    EXPECT_TRUE(m_script.messages.empty());

    ASSERT_EQ(mkdir((Out() + "/sub").c_str(), 0700), 0);
    ChooseTranscriptTarget(3, Out() + "/sub/failed.xml");
    {
        FaultyFileSystem fs;
        fs.FailNth(Op::Write, 1, ENOSPC, "failed.xml");
        EXPECT_FALSE(m_ops->SaveTranscriptAs(TxSaveFormat::ParvexXml, CContentId(0, kGuidA), nullptr));
    }
    EXPECT_TRUE(qvtest::FolderNames(Out() + "/sub").empty());
    EXPECT_EQ(m_script.messages, std::vector<std::string>{cui::kTxSaveFailedText});
}

// The sixth entry runs the portable transcript exporter with the progress
// window; a cancel asked there ends it without a word and without a file,
// and an export failure is shown with its message and details.
TEST_F(TxOpsTest, PtfExportRunsThroughTheProgressWindow)
{
    struct Progress : cui::ITxOpsProgress {
        explicit Progress(bool* cancel) : cancel(cancel) {}
        void SetProgress(const std::string&, const std::string&, int32_t) override {}
        bool IsCancelled() override { return *cancel; }
        bool* cancel;
    };
    bool cancel = false;
    m_ops->SetProgressFactory([&cancel](QWidget*) { return std::make_unique<Progress>(&cancel); });
    AddTranscript(kGuidA, "Smith");
    auto hook = ScriptModals();
    ChooseTranscriptTarget(6, Out() + "/smith.ptf");
    ASSERT_TRUE(m_ops->SaveTranscriptAs(TxSaveFormat::Ptf, CContentId(0, kGuidA), nullptr));
    EXPECT_NE(ReadText(Out() + "/smith.ptf").find("\r\nname=Smith\r\n"), std::string::npos);
    EXPECT_TRUE(m_script.messages.empty());

    // The exchange package reports its steps, so a cancel reaches it.
    cancel = true;
    ChooseBundleTarget(4, Out() + "/smith.qef");
    CContentId id(0, kGuidA);
    EXPECT_FALSE(m_ops->SaveBundleAs(BundleSaveFormat::Qef, id, nullptr, false));
    EXPECT_TRUE(m_script.messages.empty()) << m_script.messages.front();
    EXPECT_FALSE(Exists(Out() + "/smith.qef"));

    cancel = false;
    ChooseTranscriptTarget(6, Out() + "/missing/smith.ptf");
    EXPECT_FALSE(m_ops->SaveTranscriptAs(TxSaveFormat::Ptf, CContentId(0, kGuidA), nullptr));
    ASSERT_EQ(m_script.messages.size(), 1u);
    EXPECT_EQ(m_script.messages[0].rfind("A file I/O operation failed during export.\n\n" + Out() + "/missing/", 0),
              0u)
        << m_script.messages[0];
}

// The seventh and eighth entries write the transcript as a Summation
// package and as a Sanction transcript database.
TEST_F(TxOpsTest, SummationAndSanctionTranscriptExports)
{
    AddTranscript(kGuidA, "Smith");
    auto hook = ScriptModals();
    for (const auto& [format, name, magic] :
         {std::tuple{7, "/smith.sbf", std::string("PK")}, {8, "/smith.mdb", std::string("\0\1\0\0Standard Jet DB", 19)}}) {
        SCOPED_TRACE(format);
        m_script.messages.clear();
        ChooseTranscriptTarget(format, Out() + name);
        EXPECT_TRUE(m_ops->SaveTranscriptAs(TxSaveFormat(format), CContentId(0, kGuidA), nullptr));
        EXPECT_TRUE(m_script.messages.empty()) << m_script.messages.front();
        EXPECT_EQ(qvtest::ReadText(Out() + name).rfind(magic, 0), 0u);
    }
}

// The fifth entry writes the bundle transcript's information document.
TEST_F(TxOpsTest, BinderXmlWritesTheTranscriptInformation)
{
    AddTranscript(kGuidA, "Smith");
    auto hook = ScriptModals();
    ChooseTranscriptTarget(5, Out() + "/info.xml");
    ASSERT_TRUE(m_ops->SaveTranscriptAs(TxSaveFormat(5), CContentId(0, kGuidA), nullptr));
    const std::string text = qvtest::ReadText(Out() + "/info.xml");
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_NE(text.find("<Title>Smith</Title>"), std::string::npos);
    EXPECT_TRUE(m_script.messages.empty());
    // Its definition and the transcript document's it takes in lie beside
    // it; without video it has no VideoEx, and is valid so.
    for (const char* name : {"bndr2001_02_12.dtd", "trnx2001_02_12.dtd"})
        EXPECT_EQ(ReadText(Out() + "/" + name), ReadText(std::string(QV_XML_DIR) + "/" + name)) << name;
    EXPECT_EQ(text.find("<VideoEx>"), std::string::npos);
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_TRUE(qvtest::RunToolText({"xmllint", "--valid", "--noout", "--nonet", Out() + "/info.xml"}));
    }
}

// The rich-text entry writes the transcript as RTF over the chosen file;
// a file that cannot be made is said so and nothing is written.
TEST_F(TxOpsTest, RtfWritesTheTranscript)
{
    AddTranscript(kGuidA, "Smith");
    auto hook = ScriptModals();
    const std::string target = Out() + "/smith.rtf";
    qvtest::WriteText(target, "old");
    ChooseTranscriptTarget(4, target);
    ASSERT_TRUE(m_ops->SaveTranscriptAs(TxSaveFormat::Rtf, CContentId(0, kGuidA), nullptr));
    const std::string text = ReadText(target);
    EXPECT_EQ(text.rfind("{\\rtf1\\ansi", 0), 0u);
    EXPECT_NE(text.find("Where were you on page 3?"), std::string::npos);
    EXPECT_TRUE(m_script.messages.empty());

    ChooseTranscriptTarget(4, Out() + "/missing/smith.rtf");
    EXPECT_FALSE(m_ops->SaveTranscriptAs(TxSaveFormat::Rtf, CContentId(0, kGuidA), nullptr));
    ASSERT_EQ(m_script.messages.size(), 1u);
    EXPECT_EQ(m_script.messages[0].rfind("Unable to create file " + Out() + "/missing/smith.rtf.\nThe file may exist", 0),
              0u) << m_script.messages[0];
}

// The text entry writes with the options the save-as dialog stored.
TEST_F(TxOpsTest, TextUsesTheStoredOptions)
{
    AddTranscript(kGuidA, "Smith");
    auto hook = ScriptModals();
    SSaveTXAsValues& options = CSaveTXAsSettings::Values();
    const SSaveTXAsValues before = options;
    options = SaveTXAsPresets()[4].values;  // zero padded to 5 digits
    ChooseTranscriptTarget(2, Out() + "/smith.txt");
    ASSERT_TRUE(m_ops->SaveTranscriptAs(TxSaveFormat::Text, CContentId(0, kGuidA), nullptr));
    options = before;
    EXPECT_NE(ReadText(Out() + "/smith.txt").find("00001"), std::string::npos) << ReadText(Out() + "/smith.txt");
}

TEST_F(TxOpsTest, UnknownTranscriptOrCancelledDialog)
{
    AddTranscript(kGuidA, "Smith");
    auto hook = ScriptModals();
    EXPECT_FALSE(m_ops->SaveTranscriptAs(TxSaveFormat::Parvex, CContentId(0, kGuidB), nullptr));
    EXPECT_EQ(m_script.messages, std::vector<std::string>{cui::kTxNotFoundText});

    m_script.messages.clear();
    m_ops->SetTranscriptSaveDialog(
        [](TxSaveFormat, const std::string&, QWidget*, cui::TxSaveChoice&) { return false; });
    EXPECT_FALSE(m_ops->SaveTranscriptAs(TxSaveFormat::Parvex, CContentId(0, kGuidA), nullptr));
    EXPECT_TRUE(m_script.messages.empty());
}

// The controller's own save dialog: it starts at the asked format, and the
// type the user picks is the format saved.
TEST_F(TxOpsTest, SaveDialogOffersTheFormats)
{
    QStringList filters;
    QString initial;
    m_script.otherDialog = [&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (files == nullptr)
            return int(QDialog::Rejected);
        filters = files->nameFilters();
        initial = files->selectedNameFilter();
        files->selectNameFilter(filters.value(1));
        files->selectFile(QString::fromStdString(Out() + "/chosen.txt"));
        return int(QDialog::Accepted);
    };
    auto hook = ScriptModals();
    cui::TxSaveChoice choice;
    ASSERT_TRUE(cui::CTxOpsUI::ChooseTranscriptTarget(TxSaveFormat::Rtf, "Smith", nullptr, choice));
    EXPECT_EQ(filters.size(), 8);
    EXPECT_TRUE(initial.startsWith("Rich Text File")) << initial.toStdString();
    EXPECT_EQ(int32_t(choice.format), 2);
    EXPECT_EQ(choice.path, Out() + "/chosen.txt");

    // Without the list, the bundle dialog offers the asked format alone.
    cui::BundleSaveChoice bundle;
    ASSERT_TRUE(cui::CTxOpsUI::ChooseBundleTarget(BundleSaveFormat::Qef, "Smith", nullptr, false, bundle));
    EXPECT_EQ(filters.size(), 1);
    EXPECT_EQ(int32_t(bundle.format), 4);
    EXPECT_EQ(bundle.title, "chosen");
}

// ---- bundle save as ------------------------------------------------------------------

// With one transcript the QEF save needs no selection; with two and none
// selected it asks for one.
TEST_F(TxOpsTest, QefSaveFindsItsTranscript)
{
    AddTranscript(kGuidA, "Smith");
    auto hook = ScriptModals();
    ChooseBundleTarget(4, Out() + "/smith.qef");
    CContentId none;
    EXPECT_TRUE(m_ops->SaveBundleAs(BundleSaveFormat::Qef, none, nullptr, false));
    EXPECT_EQ(none.GetIdText(), kGuidA);
    EXPECT_EQ(m_dialogName, "Smith");
    EXPECT_TRUE(m_script.messages.empty());
    EXPECT_TRUE(Exists(Out() + "/smith.qef"));

    AddTranscript(kGuidB, "Jones");
    m_script.messages.clear();
    CContentId unselected;
    EXPECT_FALSE(m_ops->SaveBundleAs(BundleSaveFormat::Qef, unselected, nullptr, false));
    EXPECT_EQ(m_script.messages, std::vector<std::string>{cui::kTxQefSelectText});

    // A selected transcript goes on to the exporter.
    m_selected = kGuidB;
    m_script.messages.clear();
    CContentId selected;
    EXPECT_TRUE(m_ops->SaveBundleAs(BundleSaveFormat::Qef, selected, nullptr, false));
    EXPECT_EQ(selected.GetIdText(), kGuidB);
    EXPECT_TRUE(m_script.messages.empty());
}

// Without a hook the controller asks the frame of its parent window which
// transcript is selected; a window that cannot say counts as no selection.
class SelectingFrame : public QWidget, public ISelectedTranscriptSource {
public:
    std::optional<CContentId> GetSelectedTranscript() override { return selected; }
    std::optional<CContentId> selected;
};

TEST_F(TxOpsTest, QefSaveAsksTheParentsFrameForTheSelection)
{
    m_ops->SetSelectedTranscript({});
    AddTranscript(kGuidA, "Smith");
    AddTranscript(kGuidB, "Jones");
    auto hook = ScriptModals();
    ChooseBundleTarget(4, Out() + "/jones.qef");
    SelectingFrame frame;
    QWidget* child = new QWidget(&frame);
    QWidget plain;

    struct Row {
        const char* name;
        QWidget* parent;
        std::optional<CContentId> selected;
        std::string expectedId;  // empty: asked to select one
    };
    const Row rows[] = {
        {"the frame names one", child, CContentId(0, kGuidB), kGuidB},
        {"the frame names none", child, std::nullopt, ""},
        {"the frame names an empty id", child, CContentId(), ""},
        {"a window that is no source", &plain, CContentId(0, kGuidB), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        frame.selected = row.selected;
        m_script.messages.clear();
        CContentId id;
        const bool saved = m_ops->SaveBundleAs(BundleSaveFormat::Qef, id, row.parent, false);
        if (row.expectedId.empty()) {
            EXPECT_FALSE(saved);
            ASSERT_EQ(m_script.messages.size(), 1u);
            EXPECT_EQ(m_script.messages[0], cui::kTxQefSelectText);
        } else {
            EXPECT_TRUE(saved);
            EXPECT_EQ(id.GetIdText(), row.expectedId);
            EXPECT_TRUE(m_script.messages.empty());
        }
    }
}

// The transcript MDB save without any transcript to take raises to the
// caller.
TEST_F(TxOpsTest, SanctionSaveWithoutTranscriptRaises)
{
    AddTranscript(kGuidA, "Smith");
    AddTranscript(kGuidB, "Jones");
    CContentId none;
    std::string error, details;
    try {
        (void)m_ops->SaveAsSanctionMDB(none, Out() + "/x.mdb", nullptr, false);  // it throws
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        error = e->GetError();
        details = e->GetDetails();
    }
    EXPECT_EQ(error, "Cannot save as Sanction MDB.");
    EXPECT_EQ(details, "No transcript is selected.");
}

TEST_F(TxOpsTest, BundlePackageIsWrittenAndAFailureKeepsTheOld)
{
    AddTranscript(kGuidA, "Smith");
    auto hook = ScriptModals();
    const std::string package = Out() + "/smith.ptz";
    ChooseBundleTarget(1, package);
    CContentId none;
    ASSERT_TRUE(m_ops->SaveBundleAs(BundleSaveFormat::Package, none, nullptr, true));
    ASSERT_TRUE(Exists(package));
    EXPECT_EQ(m_manager->GetCurrentBundle()->GetPTZFileName(), package);
    if (qvtest::ToolOrSkip("unzip")) {
        const std::string command = "unzip -tqq '" + package + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // A second package fails while it is written: the first stays the
    // bundle's, whole, and the answer is false.
    const std::string before = ReadText(package);
    const std::string other = Out() + "/other.ptz";
    ChooseBundleTarget(1, other);
    {
        FaultyFileSystem fs;
        fs.FailNth(Op::Rename, 1, EIO, "/out/");
        EXPECT_FALSE(m_ops->SaveBundleAs(BundleSaveFormat::Package, none, nullptr, true));
    }
    EXPECT_FALSE(Exists(other));
    EXPECT_EQ(m_manager->GetCurrentBundle()->GetPTZFileName(), package);
    EXPECT_EQ(ReadText(package), before);
}

// The program folder a disk bundle is made from.
class TxOpsDiskTest : public TxOpsTest {
protected:
    void SetUp() override
    {
        TxOpsTest::SetUp();
        const std::string program = m_dir.Path() + "/program";
        for (const char* folder : {"", "/Redist", "/Redist/sub", "/XPDF"})
            ASSERT_EQ(::mkdir((program + folder).c_str(), 0700), 0);
        for (const char* file : {"quorant", "Viewer.exe", "libqv.so.1", "Redist/a.txt", "Redist/sub/b.txt",
                                 "XPDF/pdftotext"})
            qvtest::WriteText(program + "/" + file, std::string("bytes of ") + file);
        qvtest::WriteText(program + "/Redist/empty", "");
        m_ops->SetProgramFolder(program);
    }
};

TEST_F(TxOpsDiskTest, DiskFolderHoldsThePackageAndTheViewer)
{
    AddTranscript(kGuidA, "Smith");
    auto hook = ScriptModals();
    ASSERT_TRUE(m_ops->SaveBundlePackage(Out() + "/ignored.ptz", "Smith Case", true, nullptr));
    const std::string disk = Out() + "/Smith Case/";
    EXPECT_TRUE(Exists(disk + "Smith Case.ptz"));
    EXPECT_EQ(ReadText(disk + "autorun.inf"), cui::CTxOpsUI::AutorunText("Smith Case"));
    EXPECT_EQ(ReadText(disk + "Viewer.exe"), "bytes of Viewer.exe");
    for (const char* file : {"Bin/quorant", "Bin/libqv.so.1", "Bin/a.txt", "Bin/b.txt", "Bin/XPDF/pdftotext"})
        EXPECT_TRUE(Exists(disk + file)) << file;
    EXPECT_EQ(ReadText(disk + "Bin/b.txt"), "bytes of Redist/sub/b.txt");
    EXPECT_FALSE(Exists(disk + "Bin/empty"));  // empty files are left out
}

// Cancelling while the program files are copied stops there: the package
// and the files copied so far remain, nothing after them is written.
TEST_F(TxOpsDiskTest, CancelStopsTheCopy)
{
    struct Progress : cui::ITxOpsProgress {
        int* calls;
        explicit Progress(int* c) : calls(c) {}
        void SetProgress(const std::string&, const std::string& text, int32_t) override
        {
            if (text == "Copying viewer files...")
                ++*calls;
        }
        bool IsCancelled() override { return *calls >= 2; }
    };
    int calls = 0;
    m_ops->SetProgressFactory([&calls](QWidget*) { return std::make_unique<Progress>(&calls); });
    AddTranscript(kGuidA, "Smith");
    auto hook = ScriptModals();
    EXPECT_FALSE(m_ops->SaveBundlePackage(Out() + "/x.ptz", "Smith", true, nullptr));
    EXPECT_EQ(calls, 2);
    const std::string disk = Out() + "/Smith/";
    EXPECT_TRUE(Exists(disk + "Smith.ptz"));
    EXPECT_TRUE(Exists(disk + "Bin/quorant"));
    EXPECT_FALSE(Exists(disk + "autorun.inf"));
    EXPECT_FALSE(Exists(disk + "Bin/XPDF/pdftotext"));
    EXPECT_TRUE(m_script.messages.empty());
}

// ---- properties -----------------------------------------------------------------------

TEST_F(TxOpsTest, PropertiesStoreTheEditedRecord)
{
    AddTranscript(kGuidA, "Smith");
    const std::string path = TranscriptPath(kGuidA);
    m_ops->SetPropertiesDialog([](cui::TxPropertiesRequest& request) {
        request.info->SetWitness("Smith, Anna");
        request.info->SetTitle("Smith Vol. 2");
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(m_ops->TranscriptProperties(CContentId(0, kGuidA), nullptr, false));
    CTXAuxData stored;
    ReadAux(path, stored);
    EXPECT_EQ(std::string(stored.szWitness.c_str()), "Smith, Anna");
    CPubBundleTranscript record;
    ASSERT_TRUE(m_manager->GetCurrentBundle()->GetTranscript(CContentId(0, kGuidA), record));
    EXPECT_EQ(record.strName, "Smith Vol. 2");
}

// Read only, the file is never written, whatever the dialog did; a failed
// rewrite leaves file and record and answers false.
TEST_F(TxOpsTest, PropertiesReadOnlyOrFailedWriteChangeNothing)
{
    AddTranscript(kGuidA, "Smith");
    const std::string path = TranscriptPath(kGuidA);
    const std::string before = ReadText(path);
    m_ops->SetPropertiesDialog([](cui::TxPropertiesRequest& request) {
        request.info->SetTitle("Changed");
        return int(QDialog::Accepted);
    });
    {
        FaultyFileSystem watch;
        EXPECT_TRUE(m_ops->TranscriptProperties(CContentId(0, kGuidA), nullptr, true));
        for (const platform::fs::Call& call : watch.Calls())
            EXPECT_FALSE(call.op == Op::Rename || call.op == Op::Create) << call.path;
    }
    EXPECT_EQ(ReadText(path), before);
    {
        FaultyFileSystem fs;
        fs.FailNth(Op::Rename, 1, EIO, "Transcripts");
        EXPECT_FALSE(m_ops->TranscriptProperties(CContentId(0, kGuidA), nullptr, false));
    }
    EXPECT_EQ(ReadText(path), before);
    CPubBundleTranscript record;
    ASSERT_TRUE(m_manager->GetCurrentBundle()->GetTranscript(CContentId(0, kGuidA), record));
    EXPECT_EQ(record.strName, "Smith");
    EXPECT_FALSE(m_ops->TranscriptProperties(CContentId(0, kGuidB), nullptr, false));
}

}  // namespace
