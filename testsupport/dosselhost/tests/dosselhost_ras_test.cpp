// The remote access road as a host meets it: a repository the remote access
// stand-in (fixture ras_standin) runs from a repository file, a case it
// serves under that repository's case number, the repository listed in the
// user's settings by its URL. The user logs on through the wizard's
// repositories dialog, picks the case and finishes; the host reads the
// online case back through the library's exports, and every request of the
// remote case database reaches the stand-in with its body. The case's
// content files are the host's through the exports too: a transcript
// fetched once into the case's cache, and a page of an exhibit package read
// member by member through the package reader the library installed, never
// the package whole. Nothing is installed by the test: the library's own
// client speaks HTTP.
#include "testsupport/dosselhost/hostkit.h"
#include "testsupport/dosselhost/networkroad.h"
#include "testsupport/dosselhost/hostroads.h"
#include "testsupport/dosselhost/userscript.h"
#include "testsupport/rascase.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "binderdb/binderdb.h"
#include "binderdb/contentexcerpt.h"
#include "binderdb/contentfiles.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexauxdoc.h"
#include "bundle/pexfile.h"
#include "caselib/caseopen/caseopenwizard.h"
#include "caselib/caseopen/wizardpage.h"
#include "caselib/reports/qvraswordindexmanager.h"
#include "caselib/reports/wordindexevent.h"
#include "docviewer/starannotation.h"
#include "util/eventbus.h"
#include "util/xmldoc.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using dosselhost::Click;
using dosselhost::FindButton;
using dosselhost::FindItem;
using dosselhost::FindTree;
using dosselhost::UserScript;

// The stand-in's repository identity (its Locate reply).
constexpr const char* kServerIdentity = "{0B1C2D3E-0000-4000-8000-000000000001}";
constexpr const char* kRepositoryName = "Remote Firm";
constexpr const char* kServerName = "Stand-in repository";
constexpr const char* kCasePrefix = "Online v Host";
constexpr const char* kCaseName = "Online v Host 0001";  // the seed tool numbers its cases
constexpr const char* kUser = "remote";
constexpr const char* kPassword = "pw-9";
constexpr const char* kCaseGuid = "6f1e2d3c-4b5a-4978-8a6b-5c4d3e2f1a0b";
constexpr const char* kTranscriptGuid = "aaaa2222-0000-4000-8000-000000000001";
constexpr const char* kExhibitGuid = "bbbb3333-0000-4000-8000-000000000002";

// An identifier's settings code, as the repository list names its entries:
// base 32 over the identifier's bytes, a hyphen after every fourth symbol.
std::string SettingsCode(const std::string& bytes)
{
    static const char symbols[] = "ABCDEFGHJKMNPQRSTUWXYZ0123456789";
    std::string out;
    uint32_t bits = 0;
    int pending = 0, whole = 0;
    for (unsigned char c : bytes) {
        bits = (bits << 8) | c;
        pending += 8;
        while (pending >= 5) {
            pending -= 5;
            out += symbols[(bits >> pending) & 0x1F];
            if (++whole % 4 == 0)
                out += '-';
        }
        bits &= (1u << pending) - 1;
    }
    if (pending > 0)
        out += symbols[(bits << (5 - pending)) & 0x1F];
    return out;
}

std::string Page(const qvtest::RASStandinRequest& request)
{
    std::string path = request.path.substr(0, request.path.find('?'));
    return path.substr(path.rfind('/') + 1);
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The requests of log[from, to) to page whose body holds part.
size_t Requests(const std::vector<qvtest::RASStandinRequest>& log, size_t from, size_t to, const std::string& page,
                const std::string& part)
{
    size_t n = 0;
    for (size_t i = from; i < to && i < log.size(); ++i)
        n += Page(log[i]) == page && log[i].body.find(part) != std::string::npos;
    return n;
}

// A package of one page made by the package library's own writer (the
// server's side, dosselseed package), taken apart with unzip into the
// members the stand-in serves: the aux data under the name the member
// reader asks for, the page under its member name.
struct ServedPackage {
    std::string auxData;
    std::string pageMember;
    std::string pageBytes;
};
bool MakeServedPackage(const std::string& folder, const std::string& pageText, ServedPackage& out,
                       std::string& error)
{
    const std::string package = folder + "/letter.pex";
    const std::string page = folder + "/letter-page.txt";
    if (!dosselhost::WriteFile(page, pageText) ||
        !dosselhost::RunTool({QV_DOSSELSEED, "package", package, page})) {
        error = "the package was not built";
        return false;
    }
    const std::optional<std::string> members = dosselhost::RunTool({"unzip", "-Z1", package});
    if (!members) {
        error = "unzip could not list the package (scripts/install-deps installs unzip)";
        return false;
    }
    std::string auxName;
    std::istringstream names(*members);
    for (std::string name; std::getline(names, name);)
        (name == kPexAuxDataMember ? auxName : out.pageMember) = name;
    const std::optional<std::string> aux = dosselhost::RunTool({"unzip", "-p", package, auxName});
    const std::optional<std::string> bytes = dosselhost::RunTool({"unzip", "-p", package, out.pageMember});
    if (auxName.empty() || out.pageMember.empty() || !aux || !bytes) {
        error = "the package's members did not come out: " + *members;
        return false;
    }
    out.auxData = *aux;
    out.pageBytes = *bytes;
    return true;
}

// The window whose title begins with text, or null.
bool Titled(QWidget& window, const QString& text) { return window.windowTitle().startsWith(text); }

// The case page: the repositories dialog opened.
UserScript::Step OpenRepositories()
{
    return [](QWidget& modal) {
        QAbstractButton* button = FindButton(modal, QStringLiteral("Repositories..."));
        if (button == nullptr)
            return false;
        Click(*button);
        return true;
    };
}

// The repositories dialog: the remote repository picked, Logon.
UserScript::Step LogonInRepositories(std::string* seen)
{
    return [=](QWidget& modal) {
        if (!Titled(modal, QStringLiteral("Repositories")))
            return false;
        QTreeWidget* list = FindTree(modal);
        if (list == nullptr)
            return false;
        *seen = dosselhost::TreeText(*list) + dosselhost::ButtonsText(modal);
        const QList<QTreeWidgetItem*> found =
            list->findItems(QString::fromLatin1(kRepositoryName), Qt::MatchExactly, 1);
        if (found.isEmpty())
            return false;
        list->setCurrentItem(found.front());
        QAbstractButton* logon = FindButton(modal, QStringLiteral("Logon"));
        if (logon == nullptr)
            return false;
        Click(*logon);
        return true;
    };
}

// The logon dialog: the user's name and password typed, OK.
UserScript::Step TypeLogon(std::string* title)
{
    return [=](QWidget& modal) {
        if (!Titled(modal, QStringLiteral("Logon to")))
            return false;
        *title = modal.windowTitle().toStdString();
        QLineEdit* user = nullptr;
        QLineEdit* password = nullptr;
        for (QLineEdit* edit : modal.findChildren<QLineEdit*>()) {
            if (!edit->isVisibleTo(&modal))
                continue;
            (edit->echoMode() == QLineEdit::Password ? password : user) = edit;
        }
        QAbstractButton* ok = FindButton(modal, QStringLiteral("OK"));
        if (user == nullptr || password == nullptr || ok == nullptr)
            return false;
        user->setText(QString::fromLatin1(kUser));
        password->setText(QString::fromLatin1(kPassword));
        Click(*ok);
        return true;
    };
}

// The repositories dialog again, logged on now: Close.
UserScript::Step CloseRepositories()
{
    return [](QWidget& modal) {
        if (!Titled(modal, QStringLiteral("Repositories")) || FindButton(modal, QStringLiteral("Logoff")) == nullptr)
            return false;
        QAbstractButton* close = FindButton(modal, QStringLiteral("Close"));
        if (close == nullptr)
            return false;
        Click(*close);
        return true;
    };
}

// The case page: the case under the repository picked, Next.
UserScript::Step PickCase(const QString& caseText, std::string* treeSeen)
{
    return [=](QWidget& modal) {
        if (Titled(modal, QStringLiteral("Repositories")))
            return false;
        QTreeWidget* tree = FindTree(modal);
        if (tree == nullptr)
            return false;
        *treeSeen = dosselhost::TreeText(*tree) + dosselhost::ButtonsText(modal);
        // Connected, the repository goes by the name the server gives it.
        QTreeWidgetItem* parent = FindItem(*tree, QString::fromLatin1(kServerName));
        if (parent == nullptr)
            return false;
        parent->setExpanded(true);
        QTreeWidgetItem* item = nullptr;
        for (int i = 0; i < parent->childCount() && item == nullptr; ++i)
            if (parent->child(i)->text(0).startsWith(caseText))
                item = parent->child(i);
        if (item == nullptr)
            return false;
        return dosselhost::ChooseAndGoNext(modal, *tree, *item);
    };
}

UserScript::Step Finish()
{
    return [](QWidget& modal) {
        bool contentPage = false;
        for (QLabel* label : modal.findChildren<QLabel*>())
            contentPage |= label->isVisibleTo(&modal) && label->text().contains(QStringLiteral("Select the data to import"));
        QAbstractButton* finish = FindButton(modal, QStringLiteral("Finish"));
        if (!contentPage || finish == nullptr)
            return false;
        Click(*finish);
        return true;
    };
}

// The host's receiver of the word-index events on the library's bus.
struct WordIndexEvents : CEventConsumer {
    WordIndexEvents()
    {
        Subscribe(CWordIndexEvent::kType, CWordIndexEvent::eBuildStarting);
        Subscribe(CWordIndexEvent::kType, CWordIndexEvent::eBuildFinished);
    }
    void Consume(CDrxEvent* event) override { codes.push_back(event->GetCode()); }
    std::string ConsumerName() const override { return "HostWordIndexEvents"; }
    std::vector<int32_t> codes;
};

struct NoWindow : bnd::IWordIndexManagerDelegate {
    bnd::IWordIndexWindow* GetParentWindow() override { return nullptr; }
};

class DosselHostRAS : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_port = qvtest::RASStandinPort();
        if (m_port == 0) {
            if (std::getenv("QV_TEST_RAS_DIR") != nullptr)
                FAIL() << "QV_TEST_RAS_DIR names no running stand-in";
            GTEST_SKIP() << "needs the ras_standin fixture (QV_TEST_RAS_DIR)";
        }
        ASSERT_TRUE(qvtest::RASStandinReset(m_port, m_ns));
    }
    void TearDown() override
    {
        if (m_port != 0)
            (void)qvtest::RASStandinReset(m_port, m_ns);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/" + m_ns; }

    uint16_t m_port = 0;
    const std::string m_ns = "dosselhost_ras";
    dosselhost::TempDir m_dir{"dosselhost-ras-"};
};

TEST_F(DosselHostRAS, TheUserOpensAnOnlineCaseAndTheHostReadsItThroughTheServer)
{
    // The server's side: the repository file with the user and the case,
    // and the case it serves under the case's number.
    const std::string repository = m_dir.Path() + "/repository.mdf";
    const std::optional<std::string> report =
        dosselhost::RunTool({QV_DOSSELSEED, "file", repository, "--user", kUser, "--password", kPassword,
                             "--case-prefix", kCasePrefix});
    dosselhost::SeededRepository seeded;
    ASSERT_TRUE(report.has_value() && seeded.Parse(*report) && seeded.cases.size() == 1u)
        << "the repository could not be seeded";
    const int32_t caseNumber = static_cast<int32_t>(seeded.cases.front().id);
    ASSERT_NE(caseNumber, 0) << *report;
    ASSERT_EQ(seeded.cases.front().name, kCaseName);
    int status = 0;
    std::string reply;
    ASSERT_TRUE(qvtest::RASStandinPost(m_port, "/__ctl/database?ns=" + m_ns, repository, status, reply));
    ASSERT_EQ(status, 200) << reply;

    const std::string transcript = "Q. Where were you?\r\nA. At home.\r\n";
    ServedPackage letter;
    std::string error;
    ASSERT_TRUE(MakeServedPackage(m_dir.Path(), "page one of the letter", letter, error)) << error;
    qvtest::RASServedCase served;
    ASSERT_TRUE(served.Create(m_dir.Path() + "/served", QV_CASE_TEMPLATE, kCaseGuid, error)) << error;
    ASSERT_TRUE(served.AddTranscript(kTranscriptGuid, "Day One", transcript, error)) << error;
    ASSERT_TRUE(served.AddExhibit(kExhibitGuid, "Letter",
                                  {{"AuxData.xml", letter.auxData}, {letter.pageMember, letter.pageBytes}}, error))
        << error;
    ASSERT_TRUE(served.Serve(m_port, m_ns, caseNumber, error,
                             "\"progress\":[0,40,100],"
                             "\"replies\":{\"GetKeyFacts.aspx\":\"<GetKeyFactsOK><KeyFact ID=\\\"1\\\">The first fact"
                             "</KeyFact></GetKeyFactsOK>\"},"
                             "\"excerpt\":{\"text\":\"Q. Where were you?\",\"title\":\"Day One 1:1\"}"))
        << error;

    // The user's settings: the remote repository, listed by the server's
    // identity and its URL as the repositories dialog writes it.
    const std::string key = "Settings\\SecureCases\\" + SettingsCode(kServerIdentity) + "|" + Url();
    dosselhost::SettingsStore store = dosselhost::SettingsStore::OfEnvironment();
    for (const auto& [name, value] : std::map<std::string, std::string>{{"Name", kRepositoryName},
                                                                         {"Host", Url()},
                                                                         {"Alias", "VEROZIZIRURIZIZEDEDAD_1"},
                                                                         {"Server", ""},
                                                                         {"Port", "0"},
                                                                         {"AutoConnect", "false"},
                                                                         {"AdEnabled", "false"},
                                                                         {"Username", ""},
                                                                         {"Password", ""}})
        ASSERT_TRUE(store.PutString(key, name, value)) << name;
    ASSERT_TRUE(store.PutString("Settings\\OpenCase", "ListMode", "repos"));

    std::string repositoriesSeen, logonTitle, treeSeen;
    UserScript user(90);
    user.Then("open the repositories dialog", OpenRepositories())
        .Then("log on to the remote repository", LogonInRepositories(&repositoriesSeen))
        .Then("type the user and password", TypeLogon(&logonTitle))
        .Then("close the repositories dialog", CloseRepositories())
        .Then("pick the online case", PickCase(QString::fromLatin1(kCaseName), &treeSeen))
        .Then("finish on the content page", Finish());
    std::unique_ptr<CCaseOpenWizard> wizard;
    const dosselhost::WizardOutcome outcome = dosselhost::RunWizard("Host Program", &user, wizard);
    ASSERT_TRUE(outcome.failure.empty()) << outcome.failure << "\nthe repositories dialog showed:\n"
                                         << repositoriesSeen << "\nthe tree showed:\n"
                                         << treeSeen << "\n"
                                         << outcome.Text();
    EXPECT_EQ(outcome.result, caseopen::kIdWizFinish);
    // Connected first, the repository goes by the server's name.
    EXPECT_EQ(logonTitle, std::string("Logon to ") + kServerName + " (" + Url() + ")");
    EXPECT_EQ(outcome.caseName, kCaseName);
    EXPECT_TRUE(outcome.databaseOpen);
    EXPECT_EQ(outcome.transcripts, std::vector<std::string>{std::string(kTranscriptGuid) + " Day One"});
    EXPECT_EQ(outcome.documents, std::vector<std::string>{std::string(kExhibitGuid) + " Letter"});
    EXPECT_TRUE(outcome.errors.empty()) << outcome.errors.front();

    CBinderDB* db = wizard->GetOpenedDB();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->GetGuid(), kCaseGuid);
    EXPECT_EQ(db->GetCaseId(), caseNumber);
    const size_t openedAt = qvtest::RASStandinLog(m_port, m_ns).size();

    // The transcript fetched from the server into a file of the host's.
    const std::string local = m_dir.Path() + "/day-one.ptx";
    EXPECT_TRUE(db->DownloadContentFile(local, kTranscriptGuid, 0));
    EXPECT_EQ(ReadWhole(local), transcript);

    // The case's content files, the case cross-cast as a host does.
    auto* files = dynamic_cast<CBinderContentFiles*>(db);
    ASSERT_NE(files, nullptr) << "the opened case has no content files for its host";
    {
        // The transcript's path in the case's cache: fetched the first time,
        // found there the second.
        const size_t before = qvtest::RASStandinLog(m_port, m_ns).size();
        const std::string cached = files->GetTranscriptPath(kTranscriptGuid, false);
        EXPECT_EQ(ReadWhole(cached), transcript) << cached;
        const size_t fetched = qvtest::RASStandinLog(m_port, m_ns).size();
        EXPECT_EQ(files->GetTranscriptPath(kTranscriptGuid, false), cached);
        const std::vector<qvtest::RASStandinRequest> log = qvtest::RASStandinLog(m_port, m_ns);
        EXPECT_EQ(Requests(log, before, fetched, "GetFile.aspx", kTranscriptGuid), 1u);
        EXPECT_EQ(Requests(log, fetched, log.size(), "GetFile.aspx", kTranscriptGuid), 0u)
            << "a transcript in the cache is not fetched again";
    }
    {
        // The exhibit's package: the marker standing for it in the cache,
        // opened through the library's opener, its aux data and its page
        // read member by member.
        const size_t before = qvtest::RASStandinLog(m_port, m_ns).size();
        const std::string marker = files->GetExhibitPath(kExhibitGuid, true, 0);
        ASSERT_NE(marker, "");
        EXPECT_EQ(ReadWhole(marker), marker) << "a marker holding its own path, not the package";
        std::unique_ptr<CPEXFile> package;
        try {
            package = CPEXFileFactory::OpenPEXFile(marker);
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            ADD_FAILURE() << e->GetDevString();
        }
        ASSERT_NE(package, nullptr);
        CPexAuxData aux;
        ASSERT_TRUE(package->ReadAuxData(&aux, kPexGroupProperties | kPexGroupPages));
        EXPECT_EQ(aux.Name, "Letter");
        ASSERT_EQ(aux.Pages.size(), 1u);
        EXPECT_EQ(aux.Pages[0]->File.FileName, letter.pageMember);
        void* buffer = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(package->GetFile(0, &buffer, &size));
        EXPECT_EQ(std::string(static_cast<const char*>(buffer), size), letter.pageBytes);
        std::free(buffer);
        std::string extracted;
        EXPECT_TRUE(package->GetPageFile(aux.Pages[0].get(), extracted));
        EXPECT_EQ(ReadWhole(extracted), letter.pageBytes) << extracted;
        package.reset();

        const std::vector<qvtest::RASStandinRequest> log = qvtest::RASStandinLog(m_port, m_ns);
        const std::string file = "<File Type=\"EX\" GZip=\"False\">" + std::string(kExhibitGuid) + "</File>";
        EXPECT_EQ(Requests(log, before, log.size(), "GetPexFile.aspx", file + "<Name>AuxData.xml</Name>"), 1u);
        EXPECT_EQ(Requests(log, before, log.size(), "GetPexFile.aspx", file + "<Name>" + letter.pageMember + "</Name>"),
                  1u)
            << "the page fetched once, then read where it was put";
        EXPECT_EQ(Requests(log, before, log.size(), "GetFile.aspx", kExhibitGuid), 0u) << "never the package whole";
    }

    // The navigation and key facts the server gives.
    XMLDoc annotations, links, facts, nav;
    EXPECT_TRUE(db->GetAnnotationXML(0, kTranscriptGuid, annotations, nullptr));
    EXPECT_EQ(annotations.GetNodeName(annotations.GetRootElement()), "GetFileAnnotationNavOK");
    EXPECT_TRUE(db->GetTxExhibitLinksXML(kTranscriptGuid, links, nullptr));
    EXPECT_EQ(links.GetNodeName(links.GetRootElement()), "GetFileTxExhibitNavOK");
    EXPECT_TRUE(db->GetKeyFactsXML(facts, nullptr));
    EXPECT_EQ(facts.GetNodeName(facts.GetRootElement()), "GetKeyFactsOK");
    EXPECT_EQ(facts.SelectNodes(facts.GetRootElement(), "KeyFact").size(), 1u);
    EXPECT_TRUE(db->GetReportNavXML("R-guid", nav, 1));
    EXPECT_EQ(nav.GetNodeName(nav.GetRootElement()), "GetReportNavPaneOK");

    // A file put, asked for, and removed again.
    const std::string upload = m_dir.Path() + "/notes.xml";
    ASSERT_TRUE(dosselhost::WriteFile(upload, "<Notes/>"));
    EXPECT_TRUE(db->CopyContentFile(23, upload, "/anywhere/" + std::string(kTranscriptGuid) + ".xml"));
    EXPECT_EQ(ReadWhole(served.ContentPath("StarAnnotations", kTranscriptGuid)), "<Notes/>");
    EXPECT_TRUE(db->EnsureStarAnnotationFile(kTranscriptGuid, CStarAnnotationList{}))
        << "the server has the file: nothing is put";
    EXPECT_TRUE(db->DeleteFileByPath(23, "/anywhere/" + std::string(kTranscriptGuid) + ".xml"));
    EXPECT_FALSE(std::filesystem::exists(served.ContentPath("StarAnnotations", kTranscriptGuid)));

    // An excerpt of the transcript.
    CONTEXT_EXCERPT_PARAMS excerpt;
    excerpt.nContentId = 1;
    excerpt.nDocType = 1;
    excerpt.location = {1, 2, 3, 4, 5};
    excerpt.bLineBreaks = true;
    EXPECT_TRUE(db->GetContentExcerpt(excerpt));
    EXPECT_EQ(excerpt.strText, "Q. Where were you?");
    EXPECT_EQ(excerpt.strTitle, "Day One 1:1");
    EXPECT_FALSE(excerpt.bImage);

    // A word-index update: the server's task polled by its id until done.
    {
        WordIndexEvents heard;
        NoWindow owner;
        bnd::CQVRASWordIndexManager manager(db, &owner, nullptr, nullptr, nullptr);
        EXPECT_TRUE(manager.UpdateIndex(false, false, true, false));
        EXPECT_FALSE(manager.IsBuilding());
        EXPECT_EQ(heard.codes, (std::vector<int32_t>{CWordIndexEvent::eBuildStarting, CWordIndexEvent::eBuildFinished}))
            << "the build's start and end on the bus";
    }

    // The case closed with the wizard, as a host closes it.
    wizard.reset();

    // Each request of the remote case database, in the stand-in's log with its body.
    const std::vector<qvtest::RASStandinRequest> log = qvtest::RASStandinLog(m_port, m_ns);
    std::string pages;
    for (const qvtest::RASStandinRequest& r : log)
        pages += Page(r) + " ";
    const std::string session = "<SessionID>SID-";
    struct Row {
        const char* page;
        std::vector<std::string> body;  // parts the body holds
    };
    const std::string count = std::to_string(caseNumber);
    const Row rows[] = {
        {"Locate.aspx", {"<Locate>"}},
        {"Login.aspx", {"<Login>"}},
        {"OpenCase.aspx", {"<OpenCase>" + session, "<CaseID>" + count + "</CaseID>"}},
        {"SqlCmd.aspx", {"<SqlCmd>" + session, "&quot;CaseInfo&quot;"}},
        {"GetFile.aspx", {"<File Type=\"TX\" GZip=\"False\">" + std::string(kTranscriptGuid) + "</File>"}},
        {"GetFileAnnotationNav.aspx", {"<File Type=\"TX\" ID=\"0\">" + std::string(kTranscriptGuid) + "</File>"}},
        {"GetFileTxExhibitNav.aspx", {"<File Type=\"TX\" ID=\"0\">" + std::string(kTranscriptGuid) + "</File>"}},
        {"GetKeyFacts.aspx", {"<KeyFactID>0</KeyFactID>"}},
        {"GetReportNavPane.aspx", {"<ReportGuid>R-guid</ReportGuid>", "<ConflateFlag>1</ConflateFlag>"}},
        {"PutFile.aspx", {"<Notes/>"}},
        {"FileExists.aspx", {"<File Type=\"SA\">" + std::string(kTranscriptGuid) + "</File>"}},
        {"RemoveFile.aspx", {"<File Type=\"SA\">" + std::string(kTranscriptGuid) + "</File>"}},
        {"GetContentExcerpt.aspx", {"<Loc Raw1=\"1\" Raw2=\"2\" Raw3=\"3\" Raw4=\"4\" DispLoc=\"5\"", "<LineBreaks>1</LineBreaks>"}},
        {"UpdateSearchIndex.aspx", {"<UpdateSearchIndex>" + session}},
        {"CheckQvWebTaskProgress.aspx", {"<TaskID>TASK-"}},
        {"CloseCase.aspx", {"<CloseCase>" + session}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        const qvtest::RASStandinRequest* found = nullptr;
        for (const qvtest::RASStandinRequest& r : log) {
            if (Page(r) != row.page)
                continue;
            bool all = true;
            for (const std::string& part : row.body)
                all = all && r.body.find(part) != std::string::npos;
            if (all) {
                found = &r;
                break;
            }
        }
        EXPECT_NE(found, nullptr) << "the pages seen: " << pages;
        if (found != nullptr) {
            EXPECT_NE(found->agent, "-") << "the library's own client names itself";
        }
    }
    // The upload's name and digest travel in its query.
    for (const qvtest::RASStandinRequest& r : log) {
        if (Page(r) == "PutFile.aspx") {
            EXPECT_NE(r.path.find("FileType=SA"), std::string::npos) << r.path;
        }
    }

    // The host's update: the server's task polled by its id until it
    // answered 100 (0, 40, 100).
    std::string task;
    size_t polls = 0;
    for (size_t i = openedAt; i < log.size(); ++i) {
        const std::string& body = log[i].body;
        if (Page(log[i]) == "UpdateSearchIndex.aspx") {
            polls = 0;
            task = "pending";
            continue;
        }
        if (Page(log[i]) != "CheckQvWebTaskProgress.aspx" || task.empty())
            continue;
        const size_t at = body.find("<TaskID>") + 8;
        const std::string id = body.substr(at, body.find("</TaskID>") - at);
        if (task == "pending")
            task = id;
        polls += id == task;
    }
    EXPECT_EQ(polls, 3u) << "0, 40, then 100 ends the build: " << pages;
    // No package is fetched whole.
    for (const qvtest::RASStandinRequest& r : log) {
        if (Page(r) == "GetFile.aspx") {
            EXPECT_EQ(r.body.find(kExhibitGuid), std::string::npos) << r.body;
        }
    }
}

}  // namespace
