// End to end, as the bundle builder runs it: the real wizard of
// libingrel.so, started through its export with the host's real callbacks
// (cui::CTxImportUI's add-transcripts and aux-data reader), walked by its
// Next button, hands its sources to the host, which puts them into the
// open bundle. Dialogs the wizard shows on the way (the password prompt,
// notices) are answered as a user would.
#include "bundlebuild/tximportui.h"

#include "bundlebuild/tests/ctlrfixture.h"
#include "bundlebuild/txctlr.h"
#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "bundlebuild/exports/caseexportptf.h"
#include "base/lascii.h"
#include "import/importwizard/core/sourcekind.h"
#include "import/tximpexports.h"
#include "widgets/signaturewarning.h"
#include "testsupport/files.h"
#include "testsupport/ingreldriver.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "transcript/shellservices.h"
#include "transcript/tests/ptxfixture.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/stream/auxdata.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

// What a run of the wizard showed and handed over.
struct SRun {
    int32_t added = -1;
    std::vector<STXImportSource> sources;
    std::vector<int32_t> notices;
    std::vector<std::string> dialogs;  // titles and texts of the dialogs answered
    TXImportWizardHandle wizard = 0;
};
SRun g_run;

int32_t Notify(int32_t code, uintptr_t)
{
    g_run.notices.push_back(code);
    if (code == kTxImportNotifyDestroyed)
        TXQVIMPImportWizardCleanup(std::exchange(g_run.wizard, 0));
    return 1;
}

int32_t AddSources(void* window, uintptr_t, std::vector<STXImportSource>* sources)
{
    g_run.added = cui::CTxImportUI::GetInstance()->AddTranscripts(window, *sources);
    g_run.sources = *sources;
    return g_run.added;
}

class IngrelImport : public ctlrtest::BundleFixture {
public:
    void SetUp() override
    {
        BundleFixture::SetUp();
        if (GetSessionManager() == nullptr)
            m_previousSessions = SetSessionManager(&m_sessions), m_ownSessions = true;
        ASSERT_NE(cui::CTxCtlr::GetInstance(), nullptr);
        ASSERT_NE(cui::CTxImportUI::GetInstance(), nullptr);
        g_run = {};
    }
    void TearDown() override
    {
        if (g_run.wizard != 0)
            TXQVIMPImportWizardCleanup(std::exchange(g_run.wizard, 0));
        qvtest::Settle(3);
        cui::CTxImportUI::DestroyInstance();
        cui::CTxCtlr::DestroyInstance();
        if (m_ownSessions)
            SetSessionManager(m_previousSessions);
        BundleFixture::TearDown();
    }

    // Starts the wizard, types the source into it and presses Next until
    // the host has the sources (or the wizard stops moving), then closes it.
    void Run(const std::string& source, const std::string& password = std::string())
    {
        g_run.wizard = TXPubIMPImportWizard(nullptr, &AddSources, &Notify, 1, 0, nullptr, 0, false, nullptr,
                                            nullptr, &cui::CTxImportUI::StaticAuxDataReader);
        ASSERT_NE(g_run.wizard, 0u);
        qvtest::CIngrelWizardDriver driver;
        driver.password = password;
        EXPECT_TRUE(driver.Drive(source, [] { return g_run.added >= 0 || g_run.wizard == 0; }));
        g_run.dialogs = driver.dialogs;
        EXPECT_EQ(g_run.wizard, 0u) << "the wizard did not go";
    }

    size_t Transcripts() { return Bundle().GetTranscripts().size(); }

    std::string WriteTranscript(const std::string& name, const std::string& password, bool envelope)
    {
        ptxfixture::Spec spec;
        for (uint32_t page = 1; page <= 3; ++page)
            spec.pages.push_back(ptxfixture::QaPage(page, 25, false));
        spec.password = password;
        if (envelope)
            spec.envelope = ptxfixture::MinimalPeProgram(512);
        const std::string path = P(name);
        EXPECT_TRUE(ptxfixture::WriteFile(path, ptxfixture::Build(spec, m_dir.Path())));
        return path;
    }

    qvtest::ScopedEnv m_xml{"QUOVELLA_XML_DIR", QV_XML_DIR};
    CBndSessionMgr m_sessions;
    CTXSessionMgr* m_previousSessions = nullptr;
    bool m_ownSessions = false;
};

// A transcript's lines: page number, line number and text of each.
std::vector<std::string> LinesOf(CTXFile& file)
{
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < file.GetPageCount(); ++i) {
        CTranscriptPage* page = file.GetPage(i);
        for (CNumberedLine* l = page ? page->GetFirstLine() : nullptr; l != nullptr; l = l->GetNext())
            lines.push_back(std::to_string(file.GetPageNumber(i)) + ":" + std::to_string(l->bLineNumber) + " " +
                            std::string(l->GetTextView()));
        file.ReleasePage(page);
    }
    return lines;
}

// One transcript file through the wizard: it enters the bundle, the host
// hears 24 and 130, and the user's file is left as it was.
void ExpectImported(IngrelImport& t, const std::string& source, const std::string& password)
{
    const std::vector<uint8_t> before = ptxfixture::ReadFile(source);
    const size_t transcripts = t.Transcripts();
    t.Run(source, password);
    for (const std::string& dialog : g_run.dialogs)
        std::printf("  answered: %.160s\n", dialog.c_str());
    EXPECT_EQ(g_run.added, 1);
    ASSERT_EQ(g_run.sources.size(), 1u);
    EXPECT_EQ(g_run.sources[0].strStatus, "");
    EXPECT_EQ(t.Transcripts(), transcripts + 1);
    EXPECT_EQ(g_run.notices, (std::vector<int32_t>{kTxImportNotifyHidden, kTxImportNotifyDestroyed}));
    EXPECT_EQ(ptxfixture::ReadFile(source), before);
}

TEST_F(IngrelImport, ATranscriptFileEntersTheBundle)
{
    ExpectImported(*this, WriteTranscript("plain.ptx", "", false), "");
}

TEST_F(IngrelImport, AProtectedTranscriptEntersWithoutItsPassword)
{
    ExpectImported(*this, WriteTranscript("protected.ptx", "SECRET", false), "SECRET");
    EXPECT_TRUE(std::any_of(g_run.dialogs.begin(), g_run.dialogs.end(), [](const std::string& text) {
        return text.find("Passwords will be removed") != std::string::npos;
    }));
}

TEST_F(IngrelImport, ASelfViewingTranscriptEntersTheBundle)
{
    ExpectImported(*this, WriteTranscript("selfviewing.exe", "", true), "");
}

// The host refuses a transcript the bundle has: the wizard says so with
// the host's reason, and the bundle stays as it was.
TEST_F(IngrelImport, TheSameTranscriptTwiceIsRefused)
{
    const std::string source = WriteTranscript("twice.ptx", "", false);
    ExpectImported(*this, source, "");
    const size_t transcripts = Transcripts();
    g_run = {};
    Run(source);
    ASSERT_EQ(g_run.sources.size(), 1u);
    EXPECT_EQ(g_run.sources[0].strStatus, "ADDITEMEXISTS");
    EXPECT_EQ(Transcripts(), transcripts);
    EXPECT_TRUE(std::any_of(g_run.dialogs.begin(), g_run.dialogs.end(), [](const std::string& text) {
        return text.find("already exists") != std::string::npos;
    }));
}

// The wizard's first page and the notice an unsigned transcript brings, as
// the user sees them: the path box starts at a folder that exists; the
// notice's sentence over its second and third lines reads on as one
// paragraph, and its last line ("... visit ") goes on into the link, on the
// same row right after its last word, the link giving the page's address.
TEST_F(IngrelImport, TheUnsignedNoticeReadsOnIntoItsLink)
{
    const std::string source = WriteTranscript("unsigned.ptx", "", false);
    g_run.wizard = TXPubIMPImportWizard(nullptr, &AddSources, &Notify, 1, 0, nullptr, 0, false, nullptr, nullptr,
                                        &cui::CTxImportUI::StaticAuxDataReader);
    ASSERT_NE(g_run.wizard, 0u);
    QString start;
    if (QWidget* first = qvtest::IngrelWizardWindow())
        for (QLineEdit* edit : first->findChildren<QLineEdit*>())
            if (edit->isVisible())
                start = edit->text();
    EXPECT_FALSE(start.isEmpty());
    EXPECT_TRUE(QFileInfo(start).isDir()) << start.toStdString();

    struct Seen {
        bool shown = false;
        QRect lines[4];
        QString last, link;
        bool linkVisible = false;
        int blank = 0;
    } seen;
    qvtest::CIngrelWizardDriver driver;
    driver.answerFirst = [&seen](QWidget* modal) {
        QWidget* link = nullptr;
        QLabel* lines[4] = {};
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            const int id = label->property("controlId").toInt();
            if (id == 9076)
                link = label;
            else if (id >= 9172 && id <= 9175)
                lines[id - 9172] = label;
        }
        if (link == nullptr || lines[3] == nullptr)
            return false;
        seen.shown = true;
        for (int i = 0; i < 4; ++i)
            seen.lines[i] = lines[i] ? lines[i]->geometry() : QRect();
        seen.last = lines[3]->text();
        seen.link = static_cast<QLabel*>(link)->text();
        seen.linkVisible = link->isVisible();
        seen.blank = lines[3]->fontMetrics().horizontalAdvance(QLatin1Char(' '));
        // Both in the same coordinates: the link's own, mapped.
        seen.lines[3].moveTopLeft(lines[3]->mapTo(modal, QPoint(0, 0)));
        seen.lines[0] = QRect(link->mapTo(modal, QPoint(0, 0)), link->size());  // the link, in place of line 0
        return false;
    };
    EXPECT_TRUE(driver.Drive(source, [] { return g_run.added >= 0 || g_run.wizard == 0; }));
    ASSERT_TRUE(seen.shown) << "no notice";
    EXPECT_EQ(seen.last.toStdString(), "To learn more about Sandorian Parvex Signatures visit ");
    EXPECT_TRUE(seen.linkVisible);
    EXPECT_EQ(seen.link.toStdString(), std::string(kDefaultSignatureInfoAddress) + ".");
    const QRect& last = seen.lines[3];
    const QRect& link = seen.lines[0];
    EXPECT_NEAR(link.center().y(), last.center().y(), 2);
    EXPECT_GE(link.left(), last.right() - seen.blank);
    EXPECT_LE(link.left(), last.right() + 2 * seen.blank);
    // The second line runs straight on into the third.
    EXPECT_LE(seen.lines[2].top() - seen.lines[1].bottom(), 2);
    EXPECT_EQ(g_run.added, 1);
}

// "Update Transcript (from file)...": the host takes the lock and starts
// the real wizard in update mode; the new version, validated against the
// old one, replaces it in the bundle, and the lock goes with the wizard.
TEST_F(IngrelImport, UpdateFromAFileReplacesTheTranscript)
{
    ExpectImported(*this, WriteTranscript("old.ptx", "", false), "");
    ASSERT_EQ(Transcripts(), 1u);
    const std::string oldId = Bundle().GetTranscripts().begin()->first;
    const std::string newer = WriteTranscript("newer.ptx", "", false);

    cui::CTxImportUI& front = *cui::CTxImportUI::GetInstance();
    g_run = {};
    ASSERT_TRUE(front.UpdateTranscript(nullptr, CContentId(0, oldId)));
    EXPECT_TRUE(front.IsUpdateInProgress());
    ASSERT_NE(front.GetWizard(), 0u);
    qvtest::CIngrelWizardDriver driver;
    EXPECT_TRUE(driver.Drive(newer, [&front] { return front.GetWizard() == 0; },
                             "Replace existing text with &new text"));
    g_run.dialogs = driver.dialogs;
    for (const std::string& dialog : g_run.dialogs)
        std::printf("  answered: %.160s\n", dialog.c_str());
    EXPECT_EQ(front.GetWizard(), 0u);
    EXPECT_FALSE(front.IsUpdateInProgress());
    ASSERT_EQ(Transcripts(), 1u);
    EXPECT_NE(Bundle().GetTranscripts().begin()->first, oldId);
}

// A bundle package brings its transcripts into the open bundle (the
// unpacked description reaches the open page's check and the host as the
// record's source path).
TEST_F(IngrelImport, ABundlePackageBringsItsTranscripts)
{
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package));
    const std::vector<uint8_t> before = ptxfixture::ReadFile(package);
    const size_t transcripts = Transcripts();
    Run(package);
    for (const std::string& dialog : g_run.dialogs)
        std::printf("  answered: %.160s\n", dialog.c_str());
    EXPECT_EQ(g_run.added, 1);
    EXPECT_GT(Transcripts(), transcripts);
    EXPECT_EQ(ptxfixture::ReadFile(package), before);
}

// An unpacked bundle (its description, "bundle.xml") brings its
// transcripts into the open bundle.
TEST_F(IngrelImport, ABundleDescriptionBringsItsTranscripts)
{
    if (!qvtest::ToolOrSkip("unzip"))
        return;
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package));
    const std::string folder = P("unpacked");
    ASSERT_TRUE(qvtest::RunTool({"unzip", "-q", package, "-d", folder}).has_value());
    std::string description;
    for (const std::string& name : qvtest::FolderNames(folder))
        if (QVFC::AsciiEqualNoCase(name, "bundle.xml"))
            description = folder + "/" + name;
    ASSERT_FALSE(description.empty());
    const size_t transcripts = Transcripts();
    Run(description);
    for (const std::string& dialog : g_run.dialogs)
        std::printf("  answered: %.160s\n", dialog.c_str());
    EXPECT_EQ(g_run.added, 1);
    EXPECT_GT(Transcripts(), transcripts);
}

// Two sources of different kinds picked together with Browse: a
// transcript file and the sample deposition as a portable transcript file
// (the case export's), converted by the real converter; both enter the
// bundle, the converted one with the sample's pages and lines.
TEST_F(IngrelImport, TwoSourcesOfDifferentKindsEnterTogether)
{
    const std::string sample = std::string(QV_SAMPLES_DIR) + "/sample-deposition.ptx";
    ASSERT_TRUE(qvtest::Exists(sample));
    const std::string ptx = WriteTranscript("first.ptx", "", false);
    const std::string ptf = P("second.ptf");
    std::vector<std::string> sampleLines;
    {
        CTXFile transcript;
        ASSERT_TRUE(transcript.Open(sample, CTranscriptKey()));
        CTXAuxData aux;
        aux.szTitle.Set("Sample deposition");
        try {
            CPubCaseExportPTF().ExportTranscript(ptf, transcript, aux);
        } catch (CCaseExportException* caught) {
            FAIL() << TakeException(caught)->GetUserString();
        }
        sampleLines = LinesOf(transcript);
    }
    ASSERT_FALSE(sampleLines.empty());
    const std::vector<uint8_t> ptxBefore = ptxfixture::ReadFile(ptx);
    const std::vector<uint8_t> ptfBefore = ptxfixture::ReadFile(ptf);
    const size_t transcripts = Transcripts();

    g_run.wizard = TXPubIMPImportWizard(nullptr, &AddSources, &Notify, 1, 0, nullptr, 0, false, nullptr, nullptr,
                                        &cui::CTxImportUI::StaticAuxDataReader);
    ASSERT_NE(g_run.wizard, 0u);
    qvtest::CIngrelWizardDriver driver;
    driver.browseFiles = {ptx, ptf};
    EXPECT_TRUE(driver.Drive(ptx, [] { return g_run.added >= 0 || g_run.wizard == 0; }));
    for (const std::string& dialog : driver.dialogs)
        std::printf("  answered: %.160s\n", dialog.c_str());
    EXPECT_EQ(g_run.wizard, 0u) << "the wizard did not go";

    ASSERT_EQ(g_run.sources.size(), 2u);
    for (const STXImportSource& source : g_run.sources)
        EXPECT_EQ(source.strStatus, "") << source.strSourcePath;
    EXPECT_EQ(g_run.sources[0].nKind, kSrcParvex);
    EXPECT_EQ(g_run.sources[1].nKind, kSrcPtf);
    ASSERT_EQ(Transcripts(), transcripts + 2);
    // The converted one reads as the sample did.
    int matching = 0;
    for (const auto& entry : Bundle().GetTranscripts()) {
        CTXFile file;
        if (file.Open(m_manager->GetTranscriptNativeFile(CContentId(0, entry.first)).native(), CTranscriptKey()) &&
            LinesOf(file) == sampleLines)
            ++matching;
    }
    EXPECT_EQ(matching, 1);
    EXPECT_EQ(ptxfixture::ReadFile(ptx), ptxBefore);
    EXPECT_EQ(ptxfixture::ReadFile(ptf), ptfBefore);
}

}  // namespace

namespace {

// One source kind's fixture and what the host must receive of its one
// annotation (two issues, columns, a date where the format has one) and
// its issue list.
struct SAnnotatedRow {
    const char* name;
    const char* file;
    std::string text;
    int32_t startPage, startLine, startColumn, endPage, endLine, endColumn;
    std::vector<uint32_t> issueIds;
    std::vector<std::pair<int32_t, std::string>> issues;
    const char* note;
    int dateYear;  // 0: the format carries no date (the record's stays as made)
};

std::string EditionDoc(const std::string& name, const std::string& parts)
{
    return "<?xml version=\"1.0\"?>\n<Transcript TotalPages=\"1\" Name=\"" + name +
           "\" Date=\"2010/12/31T09:30\">\n" + parts +
           "<TranscriptBody><FrontMatter></FrontMatter><Proceedings><Speech>"
           "<Line Number=\"1\" AbsNum=\"0\">Q. Where were you?</Line><Line Number=\"2\" AbsNum=\"1\">A. At home.</Line>"
           "<Line Number=\"3\" AbsNum=\"2\">Q. Alone?</Line><Line Number=\"4\" AbsNum=\"3\">A. Yes.</Line>"
           "<pbreak Number=\"1\"/></Speech></Proceedings></TranscriptBody></Transcript>\n";
}

std::string TrnDoc()
{
    std::string text;
    for (int p = 0; p < 2; ++p) {
        text += "                                                     " + std::to_string(p + 1) + "\r\n";
        for (int l = 1; l <= 25; ++l)
            text += (l < 10 ? "   " : "  ") + std::to_string(l) + "   Q. Line " + std::to_string(l) + "?\r\n";
        text += "\f";
    }
    return "<TRN>\r\n<Transcript_Description>Vell</Transcript_Description>\r\n<Notes>\r\n"
           "<Note Range=\"1:2,1:3\" TOE=\"1276000000\"><Issues><Issue>Damages</Issue><Issue>Liability</Issue>"
           "</Issues>\r\n<Text>\r\nCheck\r\n</Text>\r\n</Note>\r\n</Notes>\r\n<Transcript>\r\n" +
           text + "</Transcript>\r\n</TRN>\r\n";
}

std::string PtfDoc()
{
    std::string out;
    for (const char* line : {"begin=Head", "type=ptf", "version=1.3", "end=Head", "begin=TranscriptInfo",
                             "name=Deposition of Harriet Vell", "firstpage=1", "pagelen=25", "end=TranscriptInfo",
                             "begin=ActiveIssues", "5=Damages", "7=Liability", "end=ActiveIssues",
                             "begin=Annotations", "begin=anno", "pos=1 4 2 9", "issues=5 7", "begin=note", "=Check",
                             "end=note", "end=anno", "end=Annotations", "begin=Text", "1=Q. Where were you?",
                             "2=A. At home.", "3=Q. Alone?", "4=A. Yes.", "end=Text"})
        out += std::string(line) + "\r\n";
    return out;
}

}  // namespace

// Each kind that carries annotations hands the host, through the add-sources
// callback, the whole annotation data: every issue id of the annotation,
// its columns and lines, and the issue list with numbers and names.
TEST_F(IngrelImport, AnnotationsReachTheHostWhole)
{
    const std::vector<SAnnotatedRow> rows = {
        {"edition, issue numbers", "numbers.xml",
         EditionDoc("Smith v. Jones", "<TranscriptInformation><Issues><Issue ID=\"3\" Text=\"Damages\"/><Issue ID=\"7\" "
                    "Text=\"Liability\"/></Issues></TranscriptInformation><Annotations><Anno iStartLineId=\"1\" "
                    "iEndLineId=\"2\" iStartCol=\"4\" iEndCol=\"9\" Issues=\"3 7\"><Comment>Check</Comment></Anno>"
                    "</Annotations>"),
         0, 2, 4, 0, 3, 9, {3, 7}, {{3, "Damages"}, {7, "Liability"}}, "Check", 0},
        {"edition, issue names", "names.xml",
         EditionDoc("Vell v. Orrin", "<Annotations><Anno Position=\"2 4 3 9\"><Issues><Issue>Damages</Issue><Issue>Liability"
                    "</Issue></Issues><Comment>Check</Comment></Anno></Annotations>"),
         0, 2, 4, 0, 3, 9, {0, 1}, {{0, "Damages"}, {1, "Liability"}}, "Check", 0},
        {"Summation", "depo.trn", TrnDoc(), 0, 2, 0, 0, 3, 80, {0, 1}, {{0, "Damages"}, {1, "Liability"}},
         "Check\n", 2010},
        {"portable transcript format", "depo.ptf", PtfDoc(), 0, 2, 4, 0, 3, 9, {5, 7},
         {{5, "Damages"}, {7, "Liability"}}, "Check\r\n", 0},
    };
    for (const SAnnotatedRow& row : rows) {
        SCOPED_TRACE(row.name);
        g_run = {};
        const std::string source = P(row.file);
        qvtest::WriteText(source, row.text);
        Run(source);
        for (const std::string& dialog : g_run.dialogs)
            std::printf("  answered: %.160s\n", dialog.c_str());
        ASSERT_EQ(g_run.sources.size(), 1u);
        ASSERT_TRUE(g_run.sources[0].pAnnotations);
        const CTXAnnotationList& data = *g_run.sources[0].pAnnotations;
        ASSERT_EQ(data.Annotations().size(), 1u);
        const _annotationElement& a = *data.Annotations()[0];
        EXPECT_EQ(a.startPage, row.startPage);
        EXPECT_EQ(a.startLine, row.startLine);
        EXPECT_EQ(a.startColumn, row.startColumn);
        EXPECT_EQ(a.endPage, row.endPage);
        EXPECT_EQ(a.endLine, row.endLine);
        EXPECT_EQ(a.endColumn, row.endColumn);
        EXPECT_EQ(a.issueIds, row.issueIds);
        EXPECT_STREQ(a.text, row.note);
        if (row.dateYear != 0) {
            EXPECT_EQ(a.dateTime.GetStatus(), COleDateTime::valid);
            EXPECT_EQ(a.dateTime.GetYear(), row.dateYear);
        }
        std::vector<std::pair<int32_t, std::string>> issues;
        for (const IssueInfo& issue : data.Issues())
            issues.emplace_back(issue.nNumber, issue.pszText1 ? issue.pszText1 : "");
        EXPECT_EQ(issues, row.issues);
    }
}
