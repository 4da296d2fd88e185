// The import session of the case-edition wizard, window not shown: kinds
// dispatched, Parvex transcripts copied out and written (protected and
// envelopes too), bundle and exchange packages unpacked, the structured and
// plain-text conversions through the fake converters, and the output that
// is written whole or leaves the source marked failed.
//
// Transcripts the tests start from come from the byte-level fixture; what
// the wizard wrote is read back through the session manager.
#include "import/importwizard/core/sourcekind.h"
#include "import/importwizard/qvtxwiz.h"
#include "import/importwizard/txsources.h"
#include "import/importwizard/txwizard.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "base/lascii.h"
#include "foundation/lexception.h"
#include "bundle/bundlepackage.h"
#include "platform/fs/faultfs.h"
#include "adapters/ui/modal.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/impwiz/fakeconverters.h"
#include "testsupport/tool.h"
#include "transcript/auxblock.h"
#include "transcript/sessionmgr.h"
#include "transcript/stream/auxdata.h"
#include "transcript/stream/auxstream.h"
#include "transcript/tests/ptxfixture.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/ui/passwordprompt.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>

#include <sys/stat.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qvtest::Exists;
using qvtest::ReadText;
using qvtest::WriteText;

std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.find_last_of('/'));
}

std::string NameOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Answers the wizard's dialogs: message boxes are recorded, password
// prompts get the next password (none left: Cancel).
struct Dialogs {
    std::vector<std::string> boxes;
    std::deque<std::string> passwords;
    int prompts = 0;
    int operator()(QDialog& dialog)
    {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return QMessageBox::Ok;
        }
        return QDialog::Rejected;
    }
};

class ImportSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.Path().empty());
        ::mkdir(tmp.c_str(), 0700);
        XErrClear();
    }

    std::unique_ptr<CQVTxImportWiz> MakeWizard(int32_t mode = CTXImportWizard::kModeImport)
    {
        auto wizard = std::make_unique<CQVTxImportWiz>(nullptr, nullptr, 0, nullptr, nullptr, 0, 0, mode, 0, false,
                                                       std::string());
        wizard->m_passwordPrompt = [this](const std::string&) -> std::optional<CTranscriptKey> {
            ++dialogs.prompts;
            if (dialogs.passwords.empty())
                return std::nullopt;
            const std::string next = dialogs.passwords.front();
            dialogs.passwords.pop_front();
            return CTranscriptKey(next);
        };
        return wizard;
    }

    std::string PutTranscript(const std::string& name, int pages, int lines, const std::string& password = {},
                              bool envelope = false)
    {
        ptxfixture::Spec spec;
        for (int p = 0; p < pages; ++p)
            spec.pages.push_back(ptxfixture::QaPage(static_cast<uint32_t>(5 + p), lines, false));
        spec.password = password;
        if (envelope)
            spec.envelope = ptxfixture::MinimalPeProgram();
        const std::string path = dir.Path() + "/" + name;
        EXPECT_TRUE(ptxfixture::WriteFile(path, ptxfixture::Build(spec, dir.Path())));
        return path;
    }

    static std::vector<std::string> Lines(int count)
    {
        std::vector<std::string> lines;
        for (int i = 1; i <= count; ++i)
            lines.push_back("Q.  Question number " + std::to_string(i) + "?");
        return lines;
    }

    std::string PutText(const std::string& path, int lines, const std::string& header = {})
    {
        std::string text = header;
        for (const std::string& line : Lines(lines))
            text += line + "\r\n";
        WriteText(path, text);
        return path;
    }

    static uint16_t PageCountOf(const std::string& path)
    {
        CTXSessionMgr sessions;
        return sessions.GetPageCount(path, CTranscriptKey());
    }

    static std::string LineText(const std::string& path, uint32_t pageIndex, int lineIndex)
    {
        CTXSessionMgr sessions;
        CTXFile* file = sessions.OpenSession(path);
        if (file == nullptr)
            return "<no file>";
        std::string text = "<no line>";
        if (CTranscriptPage* page = file->GetPage(pageIndex)) {
            CNumberedLine* line = page->GetFirstLine();
            for (int i = 0; line != nullptr && i < lineIndex; ++i)
                line = line->GetNext();
            if (line != nullptr)
                text = std::string(line->GetTextView());
            file->ReleasePage(page);
        }
        (void)sessions.CloseSession(file);
        return text;
    }

    qvtest::TempDir dir{"txwizard-"};
    const std::string tmp = dir.Path() + "/tmp";
    // The wizard's temporary files land where the test sees them.
    qvtest::ScopedEnv tmpdir{"TMPDIR", tmp.c_str()};
    Dialogs dialogs;
    SDReportHook report = InstallModalReportHook();
    CScopedModalHook modal{[this](QDialog& dialog) { return dialogs(dialog); }};
};

// Kind 1: a ".ptx" and a self-viewing ".exe" are copied out, measured and
// written; the source stays as it was and the written file reads back.
TEST_F(ImportSheetTest, ParvexTranscriptsImportAndWrite)
{
    for (const bool envelope : {false, true}) {
        SCOPED_TRACE(envelope ? "exe" : "ptx");
        const std::string source = PutTranscript(envelope ? "Depo.EXE" : "Depo.ptx", 3, 30, {}, envelope);
        const std::string before = ReadText(source);
        auto wizard = MakeWizard();
        STXImportSource record;
        record.strSourcePath = source;
        bool notify = false;
        ASSERT_TRUE(wizard->ImportSource(record, notify, true)) << XErrGetHandler()->GetMessage();
        EXPECT_EQ(record.nKind, kSrcParvex);
        EXPECT_TRUE(record.strStatus.empty());
        ASSERT_FALSE(record.strOutputPath.empty());
        EXPECT_EQ(record.strOutputPath.rfind(tmp + "/~tx", 0), 0u) << record.strOutputPath;
        EXPECT_TRUE(VerifyTranscriptChecksum(record.strOutputPath));
        EXPECT_FALSE(IsTranscriptPasswordProtected(record.strOutputPath));
        EXPECT_EQ(PageCountOf(record.strOutputPath), 3);
        EXPECT_EQ(LineText(record.strOutputPath, 2, 0), LineText(source, 2, 0));
        EXPECT_EQ(wizard->m_nLinesPerPage, 30);
        EXPECT_EQ(wizard->m_nStartPage, 5);
        ASSERT_EQ(wizard->GetSummary().size(), 1u);
        EXPECT_EQ(wizard->GetSummary()[0].nPageCount, 3);
        EXPECT_EQ(wizard->GetSummary()[0].strTitle, "depo");
        EXPECT_EQ(ReadText(source), before);
        // The working copy went when the output was written.
        EXPECT_TRUE(wizard->m_strConvertedPath.empty());
        const std::string output = record.strOutputPath;
        wizard->m_sources.push_back(record);
        wizard->CleanUpSources();
        EXPECT_FALSE(Exists(output));
        EXPECT_TRUE(Exists(source));
    }
}

// Pages of fewer than 21 or more than 60 lines give 25; an untitled
// transcript takes its file's name.
TEST_F(ImportSheetTest, ParvexLayoutAndTitle)
{
    const std::string source = PutTranscript("Smith Jones.ptx", 2, 12);
    auto wizard = MakeWizard();
    STXImportSource record;
    record.strSourcePath = source;
    bool notify = false;
    ASSERT_TRUE(wizard->ImportSource(record, notify, false));
    EXPECT_EQ(wizard->m_nLinesPerPage, 25);
    EXPECT_FALSE(record.strTitle.empty());
}

// A protected transcript is tried without a password first, then the prompt
// is shown until the password is right; the written copy is plain. Cancel
// leaves nothing.
TEST_F(ImportSheetTest, ProtectedTranscriptAsksForItsPassword)
{
    const std::string source = PutTranscript("secret.ptx", 2, 25, "OPEN SESAME");
    {
        auto wizard = MakeWizard();
        STXImportSource record;
        record.strSourcePath = source;
        bool notify = false;
        dialogs.passwords = {"wrong", "open sesame"};
        ASSERT_TRUE(wizard->ImportSource(record, notify, true)) << XErrGetHandler()->GetMessage();
        EXPECT_EQ(dialogs.prompts, 2);
        EXPECT_EQ(record.strPassword, "OPEN SESAME");
        EXPECT_FALSE(IsTranscriptPasswordProtected(record.strOutputPath));
        EXPECT_EQ(LineText(record.strOutputPath, 1, 0).rfind("Q.", 0), 0u);
        EXPECT_EQ(PageCountOf(record.strOutputPath), 2);
    }
    {
        dialogs.prompts = 0;
        auto wizard = MakeWizard();
        STXImportSource record;
        record.strSourcePath = source;
        bool notify = false;
        EXPECT_FALSE(wizard->ImportSource(record, notify, true));
        EXPECT_EQ(dialogs.prompts, 1);
        EXPECT_TRUE(record.strOutputPath.empty());
        EXPECT_TRUE(wizard->GetSummary().empty());
    }
}

// An ".exe" that is no envelope is no source; one that claims to be a
// program but is not a transcript envelope is refused with its message.
TEST_F(ImportSheetTest, ExeThatIsNoTranscript)
{
    WriteText(dir.Path() + "/setup.exe", "MZ just a program");
    auto wizard = MakeWizard();
    STXImportSource record;
    record.strSourcePath = dir.Path() + "/setup.exe";
    bool notify = false;
    EXPECT_FALSE(wizard->ImportSource(record, notify, true));
    EXPECT_EQ(record.nKind, -1);

    // The check itself, for a transcript handed over under ".exe".
    const std::string plain = PutTranscript("plain.exe", 1, 25);
    STXImportSource other;
    other.strSourcePath = plain;
    EXPECT_FALSE(txsources::ImportTranscriptFile(*wizard, other, notify));
    EXPECT_EQ(XErrGetCode(), "WZM_INVALIDENVELOPE");
    EXPECT_NE(XErrGetHandler()->GetMessage().find("is not a valid Parvex file."), std::string::npos);
}

// A failed write leaves no transcript: the record's output path is empty,
// its status says so, the summary has nothing and the user was told.
TEST_F(ImportSheetTest, FailedOutputMarksTheSource)
{
    impwiz::ScopedFakeConverters fakes;
    fakes.failWriteEnvelope = true;
    const std::string source = PutText(dir.Path() + "/depo.txt", 60);
    auto wizard = MakeWizard();
    STXImportSource record;
    record.strSourcePath = source;
    bool notify = false;
    EXPECT_TRUE(wizard->ImportSource(record, notify, true));
    EXPECT_TRUE(record.strOutputPath.empty());
    EXPECT_EQ(record.strStatus, "XERR_FILEGENERIC");
    EXPECT_TRUE(wizard->GetSummary().empty());
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_NE(dialogs.boxes.back().find("could not be written"), std::string::npos) << dialogs.boxes.back();
    // No "~txi" output file stays behind (the converted file is still the
    // wizard's, for another try).
    for (const std::string& name : qvtest::FolderNames(tmp))
        EXPECT_TRUE(tmp + "/" + name == wizard->m_strConvertedPath) << name;

    // Written, the same source is whole and its status stays empty.
    fakes.failWriteEnvelope = false;
    STXImportSource again;
    again.strSourcePath = source;
    EXPECT_TRUE(wizard->ImportSource(again, notify, true));
    EXPECT_TRUE(again.strStatus.empty());
    EXPECT_TRUE(VerifyTranscriptChecksum(again.strOutputPath));
    EXPECT_EQ(PageCountOf(again.strOutputPath), 3);
}

// No temporary file can be made: message 108 names the folder, the
// source is marked and nothing is written.
TEST_F(ImportSheetTest, NoTemporaryFileForTheOutput)
{
    const std::string source = PutTranscript("depo.ptx", 1, 25);
    auto wizard = MakeWizard();
    STXImportSource record;
    record.strSourcePath = source;
    bool notify = false;
    ASSERT_TRUE(wizard->ImportSource(record, notify, false));
    const std::string missing = dir.Path() + "/no-such-folder";
    qvtest::ScopedEnv gone{"TMPDIR", missing.c_str()};
    EXPECT_FALSE(wizard->OutputTranscript(record));
    EXPECT_TRUE(record.strOutputPath.empty());
    EXPECT_EQ(record.strStatus, "XERR_FILEGENERIC");
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes.back().rfind("Couldn't create a temporary file.  Try removing some files from the "
                                         "temporary directory: " + missing, 0),
              0u)
        << dialogs.boxes.back();
}

// The file layer failing the rewrite of a Parvex source: no partial
// output, the status set, the failure shown.
TEST_F(ImportSheetTest, FailingWritesLeaveNoPartialTranscript)
{
    const std::string source = PutTranscript("depo.ptx", 4, 25);
    auto wizard = MakeWizard();
    STXImportSource record;
    record.strSourcePath = source;
    bool notify = false;
    ASSERT_TRUE(wizard->ImportSource(record, notify, false));
    const size_t boxesBefore = dialogs.boxes.size();
    {
        platform::fs::FaultyFileSystem faults([this](const platform::fs::Call& call) {
            return call.op == platform::fs::Op::Write && call.path.rfind(tmp, 0) == 0 && call.position > 512
                       ? platform::fs::Fault::Error(ENOSPC)
                       : platform::fs::Fault::None();
        });
        EXPECT_FALSE(wizard->OutputTranscript(record));
    }
    EXPECT_TRUE(record.strOutputPath.empty());
    EXPECT_EQ(record.strStatus, "XERR_FILEGENERIC");
    EXPECT_GT(dialogs.boxes.size(), boxesBefore);
    for (const std::string& name : qvtest::FolderNames(tmp)) {
        const std::string path = tmp + "/" + name;
        // Only the working copy may stay, and it is whole.
        EXPECT_EQ(path, wizard->m_strConvertedPath);
        EXPECT_TRUE(VerifyTranscriptChecksum(path));
    }
}

std::string g_mountTable;
std::string FixtureMountTable()
{
    return g_mountTable;
}

// A failed write whose output folder is on a network mount says so, with
// the shared folder's message in place of the file layer's; on a local
// mount the file layer's reason is shown. Either way the output is false,
// the source marked and nothing partial stays.
TEST_F(ImportSheetTest, FailedWriteOnANetworkMountSaysSo)
{
    char* real = ::realpath(tmp.c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string folder(real);
    std::free(real);
    const struct {
        const char* type;
        const char* shown;
        bool whole;  // the box is that text alone
    } rows[] = {
        {"cifs", kTxiNetworkWrite, true},
        {"nfs4", kTxiNetworkWrite, true},
        {"ext4", "full", false},  // the disk-full error, by its text or its name
    };
    const MountTableReader before = SetMountTableReader(&FixtureMountTable);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        g_mountTable = "25 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                       "40 25 0:40 / " + folder + " rw,relatime - " + row.type + " //srv/cases rw\n";
        const std::string source = PutTranscript(std::string("depo-") + row.type + ".ptx", 2, 25);
        auto wizard = MakeWizard();
        STXImportSource record;
        record.strSourcePath = source;
        bool notify = false;
        ASSERT_TRUE(wizard->ImportSource(record, notify, false));
        dialogs.boxes.clear();
        {
            platform::fs::FaultyFileSystem faults([this](const platform::fs::Call& call) {
                return call.op == platform::fs::Op::Write && call.path.rfind(tmp, 0) == 0 && call.position > 512
                           ? platform::fs::Fault::Error(ENOSPC)
                           : platform::fs::Fault::None();
            });
            EXPECT_FALSE(wizard->OutputTranscript(record));
        }
        EXPECT_TRUE(record.strOutputPath.empty());
        EXPECT_EQ(record.strStatus, "XERR_FILEGENERIC");
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        if (row.whole)
            EXPECT_EQ(dialogs.boxes[0], row.shown);
        else
            EXPECT_NE(QVFC::ToAsciiLower(dialogs.boxes[0]).find(row.shown), std::string::npos) << dialogs.boxes[0];
        for (const std::string& name : qvtest::FolderNames(tmp))
            EXPECT_EQ(tmp + "/" + name, wizard->m_strConvertedPath) << name;
        wizard.reset();
    }
    SetMountTableReader(before);
}

// A conversion that fails with the write flag writes nothing and adds no
// summary record; the summary keeps one record per transcript.
TEST_F(ImportSheetTest, SummaryRecords)
{
    impwiz::ScopedFakeConverters fakes;
    fakes.failConvert = true;
    auto wizard = MakeWizard();
    STXImportSource record;
    record.strSourcePath = PutText(dir.Path() + "/a.txt", 30);
    bool notify = false;
    EXPECT_FALSE(wizard->ImportSource(record, notify, true));
    EXPECT_TRUE(record.strOutputPath.empty());
    EXPECT_TRUE(wizard->GetSummary().empty());
    EXPECT_EQ(fakes.writeEnvelopeCalls, 0);

    wizard->m_strSourceTitle = "A";
    wizard->m_nPageCount = 2;
    wizard->AddSummaryRecord();
    wizard->AddSummaryRecord();
    EXPECT_EQ(wizard->GetSummary().size(), 1u);
    wizard->m_nPageCount = 0;
    wizard->AddSummaryRecord();
    EXPECT_EQ(wizard->GetSummary().size(), 1u);
    wizard->RemoveLastSummaryRecord();
    wizard->RemoveLastSummaryRecord();
    EXPECT_TRUE(wizard->GetSummary().empty());
}

// A user's ".vid" beside a PTF source in the temporary folder becomes the
// record's video path and survives the clean-up; the output does not.
TEST_F(ImportSheetTest, CleanUpKeepsTheUsersVideoFile)
{
    impwiz::ScopedFakeConverters fakes;
    const std::string source = PutText(tmp + "/depo.ptf", 40, "begin=Head\r\ntype=ptf\r\nend=Head\r\n");
    WriteText(tmp + "/depo.vid", "video of the user's");
    auto wizard = MakeWizard();
    STXImportSource record;
    record.strSourcePath = source;
    bool notify = false;
    ASSERT_TRUE(wizard->ImportSource(record, notify, true)) << XErrGetHandler()->GetMessage();
    EXPECT_EQ(record.strVideoPath, tmp + "/depo.vid");
    EXPECT_EQ(record.lineMap.size(), 40u);
    EXPECT_EQ(record.lineMap.at(26), (2 << 8) | 1);
    wizard->m_sources.push_back(record);
    wizard->CleanUpSources();
    EXPECT_TRUE(Exists(tmp + "/depo.vid"));
    EXPECT_TRUE(Exists(source));
    EXPECT_FALSE(Exists(record.strOutputPath));
}

// A Timaro source's video XML is the wizard's own and goes with the
// clean-up.
TEST_F(ImportSheetTest, VideoXmlTheWizardWroteIsCleanedUp)
{
    impwiz::ScopedFakeConverters fakes;
    const std::string source = PutText(dir.Path() + "/depo.pts", 30);
    auto wizard = MakeWizard();
    STXImportSource record;
    record.strSourcePath = source;
    bool notify = false;
    ASSERT_TRUE(wizard->ImportSource(record, notify, false));
    record.videoSources["tape1"].strName = "tape1";
    record.videoSources["tape1"].wPage = 1;
    ASSERT_TRUE(wizard->OutputTranscript(record));
    ASSERT_FALSE(record.strVideoPath.empty());
    EXPECT_NE(ReadText(record.strVideoPath).find("tape1"), std::string::npos);
    const std::string video = record.strVideoPath;
    wizard->m_sources.push_back(record);
    wizard->CleanUpSources();
    EXPECT_FALSE(Exists(video));
}

// The edition XML's annotation reader throwing fails the source, logs the
// warning line and leaves the reader's text for the page.
TEST_F(ImportSheetTest, AnnotationReaderExceptionFailsTheSource)
{
    impwiz::ScopedFakeConverters fakes;
    fakes.throwText = "The annotations are damaged.";
    const std::string source = dir.Path() + "/t.xml";
    WriteText(source, "<?xml version=\"1.0\"?>\r\n<Transcript>\r\nline\r\n</Transcript>\r\n");
    auto wizard = MakeWizard();
    STXImportSource record;
    record.strSourcePath = source;
    bool notify = false;
    EXPECT_FALSE(wizard->ImportSource(record, notify, true));
    EXPECT_EQ(record.nKind, kSrcTranscriptXml);
    EXPECT_EQ(XErrGetHandler()->GetMessage(), "The annotations are damaged.");
    EXPECT_TRUE(wizard->GetSummary().empty());

    // A Summation source's reader the same way.
    const std::string trn = dir.Path() + "/s.trn";
    WriteText(trn, "<TRN>\r\nline\r\n");
    STXImportSource summation;
    summation.strSourcePath = trn;
    XErrClear();
    EXPECT_FALSE(txsources::PrepareTrnTranscript(*wizard, summation));
    EXPECT_EQ(XErrGetHandler()->GetMessage(), "The annotations are damaged.");
}

// The edition XML: title from the first source, then from the annotations;
// annotations moved to pages through the line map.
TEST_F(ImportSheetTest, TranscriptXmlTakesTitleAndAnnotations)
{
    impwiz::ScopedFakeConverters fakes;
    auto* note = new _annotationElement;
    note->absStartLine = 27;
    note->absEndLine = 999;  // not in the map: that end stays
    note->endPage = 7;
    fakes.annotations.AddAnnotation(note);
    fakes.annotationTitle = "Deposition of A. Smith";
    const std::string source = dir.Path() + "/t.xml";
    std::string xml = "<?xml version=\"1.0\"?>\r\n<Transcript>\r\n";
    for (const std::string& line : Lines(48))
        xml += line + "\r\n";
    WriteText(source, xml);
    auto wizard = MakeWizard();
    STXImportSource record;
    record.strSourcePath = source;
    bool notify = false;
    ASSERT_TRUE(wizard->ImportSource(record, notify, true)) << XErrGetHandler()->GetMessage();
    EXPECT_EQ(record.strTitle, "Deposition of A. Smith");
    EXPECT_STREQ(wizard->m_aux.szTitle.c_str(), "Deposition of A. Smith");
    ASSERT_TRUE(record.pAnnotations);
    ASSERT_EQ(record.pAnnotations->Annotations().size(), 1u);
    EXPECT_EQ(record.pAnnotations->Annotations()[0]->startPage, 2);
    EXPECT_EQ(record.pAnnotations->Annotations()[0]->startLine, 2);
    EXPECT_EQ(record.pAnnotations->Annotations()[0]->endPage, 7);
    EXPECT_EQ(PageCountOf(record.strOutputPath), 2);
}

// Plain text: measured lengths outside 21..60 become 25; the unnumbered
// pages leave the page count when asked; include-footers goes to the
// converter only with the advanced pages; Summation pages shift.
TEST_F(ImportSheetTest, PlainTextLayout)
{
    impwiz::ScopedFakeConverters fakes;
    const std::string source = PutText(dir.Path() + "/depo.txt", 75);
    auto wizard = MakeWizard();
    for (const auto& [measured, expected] : std::vector<std::pair<int, int>>{{20, 25}, {21, 21}, {60, 60}, {61, 25}}) {
        fakes.preParsedLinesPerPage = measured;
        ASSERT_TRUE(txsources::PreParseText(*wizard, source));
        EXPECT_EQ(wizard->m_nLinesPerPage, expected) << measured;
    }
    EXPECT_FALSE(txsources::PreParseText(*wizard, dir.Path() + "/missing.txt"));

    wizard->m_nLinesPerPage = 25;
    wizard->m_bAdvanced = false;
    fakes.pagesWithoutLineNumbers = 1;
    ASSERT_TRUE(wizard->WriteInt("CountNonLineNumPages", 0));
    STXImportSource record;
    record.strSourcePath = source;
    ASSERT_TRUE(txsources::ConvertText(*wizard, record, false));
    EXPECT_EQ(fakes.lastLayout.nIncludeFooters, 0);
    EXPECT_EQ(wizard->m_nPageCount, 2);  // three pages, one without numbers
    wizard->m_nInitialPagesNoLineNums = -1;  // a file without any line numbers
    ASSERT_TRUE(txsources::ConvertText(*wizard, record, false));
    EXPECT_EQ(wizard->m_nPageCount, 3);
    wizard->m_nInitialPagesNoLineNums = 0;
    ASSERT_TRUE(wizard->WriteInt("CountNonLineNumPages", 1));
    ASSERT_TRUE(txsources::ConvertText(*wizard, record, false));
    EXPECT_EQ(wizard->m_nPageCount, 3);

    wizard->m_nStartPage = 5;
    auto* shifted = new _annotationElement;
    shifted->startPage = 7;
    shifted->endPage = 8;
    record.pAnnotations.Renew().AddAnnotation(shifted);
    txsources::ShiftAnnotationPages(*wizard, record);
    EXPECT_EQ(shifted->startPage, 2);
    EXPECT_EQ(shifted->endPage, 3);
}

// The portable transcript format road: a file without text has no pages
// and fails; one with text gives its pages.
TEST_F(ImportSheetTest, PtfSourceConverts)
{
    auto wizard = MakeWizard();
    STXImportSource record;
    record.strSourcePath = PutText(dir.Path() + "/a.ptf", 10, "begin=Head\r\ntype=ptf\r\nend=Head\r\n");
    bool notify = false;
    EXPECT_FALSE(wizard->ImportSource(record, notify, true));
    STXImportSource full;
    full.strSourcePath = PutText(dir.Path() + "/b.ptf", 10,
                                 "begin=Head\r\ntype=ptf\r\nversion=1.3\r\nend=Head\r\nbegin=TranscriptInfo\r\n"
                                 "firstpage=3\r\npagelen=25\r\nend=TranscriptInfo\r\nbegin=Text\r\n1=Q. Yes?\r\n"
                                 "fmt=pb\r\n1=A. No.\r\nend=Text\r\n");
    EXPECT_TRUE(wizard->ImportSource(full, notify, true)) << XErrGetHandler()->GetMessage();
    EXPECT_EQ(wizard->m_nPageCount, 2);
    EXPECT_EQ(wizard->m_nStartPage, 3);
}

// With sections to find, a portable transcript format source goes through
// the plain-text road's structure finder: a witness heading confirmed by a
// sworn line becomes a structure entry of the wizard and of its aux data.
TEST_F(ImportSheetTest, PtfSourceFindsItsWitness)
{
    std::string text = "begin=Head\r\ntype=ptf\r\nversion=1.3\r\nend=Head\r\nbegin=TranscriptInfo\r\n"
                       "firstpage=1\r\npagelen=25\r\nend=TranscriptInfo\r\nbegin=Text\r\n";
    for (int p = 0; p < 2; ++p) {
        for (int n = 1; n <= 25; ++n) {
            std::string line = n % 2 ? "     Q   And where were you on the evening of that day, sir?"
                                     : "     A   I was at home with my family the whole evening long.";
            if (p == 0 && n == 9)
                line = std::string(27, ' ') + "JOHN SMITH,";
            if (p == 0 && n == 10)
                line = "     having been first duly sworn, was examined and testified as follows:";
            text += std::to_string(n) + "=" + line + "\r\n";
        }
        text += "fmt=pb\r\n";
    }
    text += "end=Text\r\n";
    const std::string source = dir.Path() + "/witness.ptf";
    WriteText(source, text);
    for (bool find : {true, false}) {
        SCOPED_TRACE(find);
        auto wizard = MakeWizard();
        wizard->m_bFindSections = find;
        STXImportSource record;
        record.strSourcePath = source;
        bool notify = false;
        ASSERT_TRUE(wizard->ImportSource(record, notify, true)) << XErrGetHandler()->GetMessage();
        EXPECT_EQ(wizard->m_nPageCount, 2);
        if (!find) {
            EXPECT_TRUE(wizard->m_structure.empty());
            EXPECT_TRUE(wizard->m_aux.IndexEntries.empty());
            continue;
        }
        ASSERT_EQ(wizard->m_structure.size(), 1u);
        EXPECT_EQ(wizard->m_structure[0].wColumn, 1);  // a witness
        EXPECT_EQ(wizard->m_structure[0].strText, "John Smith");
        EXPECT_EQ(wizard->m_structure[0].wPage, 0);
        EXPECT_EQ(wizard->m_structure[0].bLine, 9);
        ASSERT_EQ(wizard->m_aux.IndexEntries.size(), 1u);
        EXPECT_EQ(wizard->m_aux.IndexEntries[0]->wValue3, 1);
        EXPECT_EQ(std::string(wizard->m_aux.IndexEntries[0]->szText1.c_str()), "John Smith");
    }
}

// A Summation transcript through the real splitter, annotation reader and
// plain-text road: its notes become the source's annotations.
TEST_F(ImportSheetTest, SummationSourceConverts)
{
    auto wizard = MakeWizard();
    std::string text;
    for (int p = 0; p < 2; ++p) {
        text += "                                                     " + std::to_string(p + 1) + "\r\n";
        for (int l = 1; l <= 25; ++l)
            text += (l < 10 ? "   " : "  ") + std::to_string(l) + "   Q. Line " + std::to_string(l) + "?\r\n";
        text += "\f";
    }
    STXImportSource record;
    record.nKind = kSrcSummation;
    record.strSourcePath = PutText(dir.Path() + "/depo.trn", 0,
                                   "<TRN>\r\n<Transcript_Description>Vell</Transcript_Description>\r\n<Notes>\r\n"
                                   "<Note Range=\"1:2,1:3\"><Issues><Issue>Damages</Issue></Issues>\r\n<Text>\r\n"
                                   "Check\r\n</Text>\r\n</Note>\r\n</Notes>\r\n<Transcript>\r\n" +
                                       text + "</Transcript>\r\n</TRN>\r\n");
    ASSERT_TRUE(txsources::PrepareTrnTranscript(*wizard, record));
    bool notify = false;
    ASSERT_TRUE(wizard->ImportSource(record, notify, true)) << XErrGetHandler()->GetMessage();
    EXPECT_EQ(record.strTitle, "Vell");
    ASSERT_TRUE(record.pAnnotations);
    ASSERT_EQ(record.pAnnotations->Annotations().size(), 1u);
    const _annotationElement& note = *record.pAnnotations->Annotations()[0];
    EXPECT_STREQ(note.text, "Check\n");
    EXPECT_EQ(note.startLine, 2);
    EXPECT_EQ(note.endLine, 3);
    ASSERT_EQ(note.issueIds.size(), 1u);
    ASSERT_EQ(record.pAnnotations->Issues().size(), 1u);
    EXPECT_EQ(uint32_t(record.pAnnotations->Issues()[0].nNumber), note.issueIds[0]);
    EXPECT_STREQ(record.pAnnotations->Issues()[0].pszText1, "Damages");
    EXPECT_GE(wizard->m_nPageCount, 2);
}

// Kinds without a conversion here answer false; bundle kinds need none.
TEST_F(ImportSheetTest, DispatchByKind)
{
    auto wizard = MakeWizard();
    bool notify = false;
    const struct {
        const char* name;
        const char* text;
        bool result;
    } cases[] = {
        {"bundle.xml", "<Bundle/>", true},
        {"x.exh", "x", false},
        {"x.pcf", "x", false},
        {"x.qef", "x", false},
        {"x.vid", "x", false},
        {"x.mdb", "x", false},  // the case edition refuses Sanction
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        STXImportSource record;
        record.strSourcePath = dir.Path() + "/" + c.name;
        WriteText(record.strSourcePath, c.text);
        EXPECT_EQ(wizard->ImportSource(record, notify, true), c.result);
        EXPECT_TRUE(record.strOutputPath.empty());
    }
}

class PackageTest : public ImportSheetTest {
protected:
    // An unpacked bundle: bundle.xml and one transcript.
    void MakeBundleFolder(const std::string& folder)
    {
        ::mkdir(folder.c_str(), 0700);
        ::mkdir((folder + "/Transcripts").c_str(), 0700);
        WriteText(folder + "/bundle.xml", "<?xml version=\"1.0\"?><Bundle><Case/></Bundle>");
        ptxfixture::Spec spec;
        spec.pages.push_back(ptxfixture::QaPage(1, 25, false));
        ASSERT_TRUE(ptxfixture::WriteFile(folder + "/Transcripts/t.ptx", ptxfixture::Build(spec, dir.Path())));
    }
    std::string Zip(const std::vector<std::pair<std::string, std::string>>& members, const std::string& name)
    {
        const std::string folder = dir.Path() + "/members-" + name;
        ::mkdir(folder.c_str(), 0700);
        std::vector<std::string> args = {"sh", "-c"};
        std::string command = "cd '" + folder + "' && zip -q -X '" + dir.Path() + "/" + name + "'";
        for (const auto& [member, text] : members) {
            WriteText(folder + "/" + member, text);
            command += " '" + member + "'";
        }
        EXPECT_TRUE(qvtest::RunTool({"sh", "-c", command}).has_value());
        return dir.Path() + "/" + name;
    }
};

// Our package, and the same folder packed by Info-ZIP zip and by bsdtar,
// unpack into a kind-16 record with the bundle document.
TEST_F(PackageTest, BundlePackagesFromOtherZipWriters)
{
    const std::string work = dir.Path() + "/work";
    MakeBundleFolder(work);
    const std::string ours = dir.Path() + "/ours.ptz";
    ASSERT_EQ(CWriterPTZ::WritePackage(ours, work), kPtzWritten);
    const std::string unpacked = dir.Path() + "/unpacked";
    ::mkdir(unpacked.c_str(), 0700);
    ASSERT_TRUE(qvtest::RunTool({"unzip", "-qq", ours, "-d", unpacked}).has_value());
    ASSERT_TRUE(Exists(unpacked + "/sign.xml"));
    const std::string byZip = dir.Path() + "/zip.ptz";
    const std::string byTar = dir.Path() + "/bsdtar.ptz";
    ASSERT_TRUE(qvtest::RunTool({"sh", "-c", "cd '" + unpacked + "' && zip -q -X -r '" + byZip +
                                                 "' sign.xml bundle.xml Transcripts"})
                    .has_value());
    ASSERT_TRUE(qvtest::RunTool({"sh", "-c", "cd '" + unpacked + "' && bsdtar --format zip -cf '" + byTar +
                                                 "' sign.xml bundle.xml Transcripts"})
                    .has_value());
    for (const std::string& package : {ours, byZip, byTar}) {
        SCOPED_TRACE(package);
        EXPECT_EQ(DetectSourceKind(package), kSrcPackage);
        auto wizard = MakeWizard();
        CTxImportDataList sources(1);
        sources[0].dwFlags = kTxImportExhibits;
        sources[0].strSourcePath = package;
        std::string path = package;
        ASSERT_TRUE(wizard->OpenBundlePackage(path, sources)) << XErrGetHandler()->GetMessage();
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_EQ(sources[0].nKind, kSrcUnpackedBundle);
        EXPECT_EQ(sources[0].dwFlags, kTxImportExhibits);
        EXPECT_NE(path, package);  // the copy in the package folder
        EXPECT_TRUE(Exists(package));
        EXPECT_EQ(ReadText(sources[0].strOutputPath), ReadText(work + "/bundle.xml"));
        EXPECT_EQ(sources[0].strSourcePath, sources[0].strOutputPath);
        EXPECT_TRUE(Exists(FolderOf(sources[0].strOutputPath) + "/Transcripts/t.ptx"));
        bool notify = false;
        EXPECT_TRUE(wizard->ImportSource(sources[0], notify, true));
    }
}

// A damaged package is refused, not handed on with a made-up path.
TEST_F(PackageTest, DamagedBundlePackage)
{
    const std::string package = Zip({{"readme.txt", "no bundle here"}}, "bad.ptz");
    auto wizard = MakeWizard();
    CTxImportDataList sources(1);
    std::string path = package;
    EXPECT_FALSE(wizard->OpenBundlePackage(path, sources));
    EXPECT_TRUE(sources[0].strOutputPath.empty());
}

// Exchange packages: the XML member is the transcript, the text member is
// skipped, empty and excluded members never become exhibits, the video and
// exhibit list and the package's own transcript get their kinds.
TEST_F(PackageTest, ExchangePackageMembers)
{
    impwiz::ScopedFakeConverters fakes;
    const std::string package =
        Zip({{"transcript.xml", "<?xml version=\"1.0\"?><Transcript/>"},
             {"transcript.txt", "plain"},
             {"transcript.vid", "video"},
             {"transcript.exh", "list"},
             {"Exhibit-1.PDF", "%PDF"},
             {"empty.pdf", ""},
             {"index.EEX", "x"},
             {"other.zip", "x"},
             {"noext", "x"}},
            "case.qef");
    auto wizard = MakeWizard();
    CTxImportDataList sources(1);
    sources[0].strSourcePath = package;
    sources[0].nKind = kSrcExchange;
    std::string path = package;
    ASSERT_TRUE(wizard->ImportExchangeFile(path, sources)) << XErrGetHandler()->GetMessage();
    ASSERT_GE(sources.size(), 2u);
    EXPECT_EQ(sources[1].nKind, kSrcTranscriptXml);
    EXPECT_EQ(NameOfPath(sources[1].strSourcePath), "transcript.xml");
    std::map<std::string, int32_t> kinds;
    for (size_t i = 2; i < sources.size(); ++i)
        kinds[NameOfPath(sources[i].strSourcePath)] = sources[i].nKind;
    const std::map<std::string, int32_t> expected = {
        {"transcript.vid", kSrcVideo},
        {"transcript.exh", kSrcExhibitList},
        {"Exhibit-1.PDF", kSrcExhibit},
        {"noext", kSrcExhibit}};
    EXPECT_EQ(kinds, expected);
    ASSERT_EQ(sources[1].exhibits.count("exhibit-1"), 1u);
    EXPECT_EQ(sources[1].exhibits.at("exhibit-1").strFileName, "Exhibit-1.PDF");
    EXPECT_EQ(sources[1].exhibits.count("transcript"), 1u);  // the video member is mapped too
}

TEST_F(PackageTest, ExchangePackageTextMembers)
{
    impwiz::ScopedFakeConverters fakes;
    {
        SCOPED_TRACE("Summation");
        const std::string package =
            Zip({{"transcript.txt", "<TRN>header\r\nline\r\n"}, {"exhibit.pdf", "%PDF"}}, "trn.qef");
        auto wizard = MakeWizard();
        CTxImportDataList sources(1);
        sources[0].strSourcePath = package;
        sources[0].nKind = kSrcExchange;
        std::string path = package;
        ASSERT_TRUE(wizard->ImportExchangeFile(path, sources));
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_EQ(sources[0].nKind, kSrcSummation);
        EXPECT_EQ(NameOfPath(sources[0].strSourcePath), "transcript.trn");
        EXPECT_TRUE(Exists(sources[0].strSourcePath));
    }
    {
        // The member is renamed through the file layer, so its failure is seen.
        SCOPED_TRACE("Summation member that cannot be renamed");
        const std::string package = Zip({{"transcript.txt", "<TRN>header\r\nline\r\n"}}, "stuck.qef");
        auto wizard = MakeWizard();
        CTxImportDataList sources(1);
        sources[0].strSourcePath = package;
        sources[0].nKind = kSrcExchange;
        std::string path = package;
        platform::fs::FaultyFileSystem faults([](const platform::fs::Call& call) {
            return call.op == platform::fs::Op::Rename && call.target.ends_with("/transcript.trn")
                       ? platform::fs::Fault::Error(EACCES)
                       : platform::fs::Fault::None();
        });
        EXPECT_FALSE(wizard->ImportExchangeFile(path, sources));
        EXPECT_EQ(XErrGetHandler()->GetMessage(), "Error extracting QEF file.");
    }
    {
        SCOPED_TRACE("PTF under a text name");
        const std::string package = Zip({{"transcript.txt", "begin=Head\r\ntype=ptf\r\nend=Head\r\n"}}, "ptf.qef");
        auto wizard = MakeWizard();
        CTxImportDataList sources(1);
        sources[0].strSourcePath = package;
        sources[0].nKind = kSrcExchange;
        std::string path = package;
        ASSERT_TRUE(wizard->ImportExchangeFile(path, sources));
        ASSERT_GE(sources.size(), 2u);
        EXPECT_EQ(sources[1].nKind, kSrcPtf);
        EXPECT_EQ(NameOfPath(sources[1].strSourcePath), "transcript.ptf");
        EXPECT_TRUE(wizard->m_bReportBesideXml);
    }
    {
        SCOPED_TRACE("no transcript");
        const std::string package = Zip({{"exhibit.pdf", "%PDF"}}, "none.qef");
        auto wizard = MakeWizard();
        CTxImportDataList sources(1);
        std::string path = package;
        EXPECT_FALSE(wizard->ImportExchangeFile(path, sources));
        EXPECT_EQ(XErrGetHandler()->GetMessage(), "The QEF file does not contain a valid transcript.");
    }
    {
        SCOPED_TRACE("not a package");
        WriteText(dir.Path() + "/broken.qef", "not a zip");
        auto wizard = MakeWizard();
        CTxImportDataList sources(1);
        std::string path = dir.Path() + "/broken.qef";
        EXPECT_FALSE(wizard->ImportExchangeFile(path, sources));
        EXPECT_EQ(XErrGetHandler()->GetMessage(), "Error extracting QEF file.");
    }
}

// An exchange package's video references become the video XML through the
// line map; one reference outside the map gives none.
TEST_F(PackageTest, ExchangeVideoInfo)
{
    impwiz::ScopedFakeConverters fakes;
    for (int i = 0; i < 50; ++i)
        fakes.lineTimes.push_back("0:0" + std::to_string(i / 10) + ":" + std::to_string(10 + i));
    fakes.videoRefs = {STXVideoReference{"tape1", 27, 0, 0, 0}};
    std::string xml = "<?xml version=\"1.0\"?><Transcript>\r\n";
    for (const std::string& line : Lines(49))
        xml += line + "\r\n";
    const std::string package = Zip({{"transcript.xml", xml}}, "video.qef");
    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "complete" : "a reference outside the map");
        if (!complete)
            fakes.videoRefs.push_back(STXVideoReference{"tape2", 4000, 0, 0, 0});
        auto wizard = MakeWizard();
        wizard->m_sources.resize(1);
        wizard->m_sources[0].strSourcePath = package;
        wizard->m_sources[0].nKind = kSrcExchange;
        std::string path = package;
        ASSERT_TRUE(wizard->ImportExchangeFile(path, wizard->m_sources));
        STXImportSource record = wizard->m_sources[1];
        bool notify = false;
        ASSERT_TRUE(wizard->ImportSource(record, notify, true)) << XErrGetHandler()->GetMessage();
        if (complete) {
            ASSERT_FALSE(record.strVideoPath.empty());
            ASSERT_EQ(record.videoSources.count("tape1"), 1u);
            const STXVideoSourceEntry& entry = record.videoSources.at("tape1");
            EXPECT_EQ(entry.wPage, 2);
            EXPECT_EQ(entry.bLine, 1);
            EXPECT_EQ(entry.strTime, "0:02:36");
            EXPECT_EQ(entry.nMinutes, 2);
            EXPECT_EQ(entry.nSeconds, 36);
        } else {
            EXPECT_TRUE(record.strVideoPath.empty());
        }
    }
}

// A Devido source's video XML is copied under a new name; the clean-up
// deletes the copy and never the user's original.
TEST_F(ImportSheetTest, DevidoVideoXmlIsCopiedAndOnlyTheCopyCleanedUp)
{
    impwiz::ScopedFakeConverters fakes;
    const std::string video = dir.Path() + "/tape.xml";
    WriteText(video, "<BinderTranscriptInfo/>");
    fakes.keptText = video;
    const std::string source = dir.Path() + "/d.xml";
    std::string xml = "<?xml version=\"1.0\"?>\r\n<!DOCTYPE Devido SYSTEM \"d.dtd\">\r\n";
    for (const std::string& line : Lines(30))
        xml += line + "\r\n";
    WriteText(source, xml);
    auto wizard = MakeWizard();
    STXImportSource record;
    record.strSourcePath = source;
    bool notify = false;
    ASSERT_TRUE(wizard->ImportSource(record, notify, true)) << XErrGetHandler()->GetMessage();
    EXPECT_EQ(record.nKind, kSrcDevido);
    ASSERT_FALSE(record.strVideoPath.empty());
    EXPECT_NE(record.strVideoPath, video);
    EXPECT_EQ(ReadText(record.strVideoPath), "<BinderTranscriptInfo/>");
    const std::string copy = record.strVideoPath;
    wizard->m_sources.push_back(record);
    wizard->CleanUpSources();
    EXPECT_FALSE(Exists(copy));
    EXPECT_TRUE(Exists(video));
}

// A Summation source: split, converted, its annotations moved to pages
// counted from the first page; the wizard's source path becomes its name.
TEST_F(ImportSheetTest, SummationThroughTheDispatcher)
{
    impwiz::ScopedFakeConverters fakes;
    auto* note = new _annotationElement;
    note->startPage = 3;
    note->endPage = 4;
    fakes.annotations.AddAnnotation(note);
    fakes.annotationTitle = "Summation title";
    const std::string trn = PutText(dir.Path() + "/depo.trn", 30, "<TRN>\r\n");
    auto wizard = MakeWizard();
    STXImportSource record;
    record.strSourcePath = trn;
    record.nKind = kSrcSummation;
    ASSERT_TRUE(wizard->PrepareTrnTranscript(record));
    EXPECT_EQ(record.strFileName, "depo.trn");
    EXPECT_EQ(record.strTitle, "Summation title");
    wizard->m_nStartPage = 1;
    bool notify = false;
    ASSERT_TRUE(wizard->ImportSource(record, notify, true)) << XErrGetHandler()->GetMessage();
    EXPECT_EQ(wizard->m_strSourcePath, "depo.trn");
    ASSERT_TRUE(record.pAnnotations);
    EXPECT_EQ(record.pAnnotations->Annotations()[0]->startPage, 2);
    EXPECT_TRUE(VerifyTranscriptChecksum(record.strOutputPath));
}

int32_t g_validateCalls = 0;
bool g_validateAnswer = true;
bool CountingValidate(void*, const char* path, CTXAuxData*, uintptr_t)
{
    ++g_validateCalls;
    return g_validateAnswer && VerifyTranscriptChecksum(path);
}

// Update mode: the host validates the copy; refused, the import stops;
// accepted, the host's comment stays and the file's volume replaces its.
TEST_F(ImportSheetTest, UpdateModeValidatesAndMerges)
{
    const std::string source = PutTranscript("update.ptx", 2, 25);
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "refused");
        g_validateCalls = 0;
        g_validateAnswer = accept;
        auto wizard = MakeWizard(CTXImportWizard::kModeUpdate);
        wizard->m_pfnValidate = CountingValidate;
        wizard->m_aux.szFreeText = "host comment";
        wizard->m_aux.szVolume = "host volume";
        STXImportSource record;
        record.strSourcePath = source;
        bool notify = false;
        EXPECT_EQ(wizard->ImportSource(record, notify, false), accept);
        EXPECT_EQ(g_validateCalls, 1);
        EXPECT_STREQ(wizard->m_aux.szFreeText.c_str(), "host comment");
        // The fixture's transcript has no volume: the host's stays.
        EXPECT_STREQ(wizard->m_aux.szVolume.c_str(), "host volume");
    }
}

// Update mode, what the file brings: its witness type, reporter, company
// and splash text replace the host's, the host's numbers of the old file
// are cleared, and the transcript written says so when read back.
TEST_F(ImportSheetTest, UpdateModeTakesTheFilesValuesByPosition)
{
    ptxfixture::Spec spec;
    spec.pages = {ptxfixture::QaPage(5, 25, false), ptxfixture::QaPage(6, 25, false)};
    spec.writeAux = [](CTXAuxWriter& w, uint32_t pageDataCrc) {
        CTXAuxData aux;
        aux.szTitle = "File title";
        aux.szReporter = "File Reporter";
        aux.szCompany = "File Company";
        aux.bShowSplashText = 1;
        aux.szSplashText = "File splash";
        aux.dwExtra1 = 3;
        aux.EmailTextBlock.FileName = "file-mail.txt";
        aux.dwPageDataCrc = pageDataCrc;
        ASSERT_TRUE(WriteAuxDataBlock(w, aux, 1));
    };
    const std::string source = dir.Path() + "/byposition.ptx";
    ASSERT_TRUE(ptxfixture::WriteFile(source, ptxfixture::Build(spec, dir.Path())));

    g_validateCalls = 0;
    g_validateAnswer = true;
    auto wizard = MakeWizard(CTXImportWizard::kModeUpdate);
    wizard->m_pfnValidate = CountingValidate;
    CTXAuxData& host = wizard->m_aux;
    host.szFreeText = "host comment";
    host.szReporter = "Host Reporter";
    host.szCompany = "Host Company";
    host.bShowSplashText = 0;
    host.szSplashText = "Host splash";
    host.dwExtra1 = 1;
    host.dwExtra2 = 9;
    host.dwExtra4 = 77;
    host.dwPageCount = 40;
    host.dwFirstPage = 3;
    host.dwLastPage = 42;
    host.EmailTextBlock.FileName = "host-mail.txt";
    STXImportSource record;
    record.strSourcePath = source;
    bool notify = false;
    ASSERT_TRUE(wizard->ImportSource(record, notify, true));
    ASSERT_FALSE(record.strOutputPath.empty());
    EXPECT_EQ(wizard->m_aux.dwExtra2, 0u);

    CTXSessionMgr sessions;
    CTXFile* file = sessions.OpenSession(record.strOutputPath);
    ASSERT_NE(file, nullptr);
    CTXAuxData written;
    uint16_t option = 0;
    ASSERT_TRUE(file->ReadHeader(written, option, false));
    (void)sessions.CloseSession(file);
    EXPECT_STREQ(written.szFreeText.c_str(), "host comment");
    EXPECT_STREQ(written.szReporter.c_str(), "File Reporter");
    EXPECT_STREQ(written.szCompany.c_str(), "File Company");
    EXPECT_EQ(written.bShowSplashText, 1u);
    EXPECT_STREQ(written.szSplashText.c_str(), "File splash");
    EXPECT_EQ(written.dwExtra1, 3u);
    EXPECT_EQ(written.dwExtra4, 0u);
    EXPECT_STREQ(written.EmailTextBlock.FileName.c_str(), "file-mail.txt");
    // What the reader works out from the file itself.
    EXPECT_EQ(written.dwPageCount, 2u);
    EXPECT_EQ(written.dwFirstPage, 5u);
}

// The notice for an unsigned transcript: shown once when asked for,
// never when "NotifyNotSigned" is 0.
TEST_F(ImportSheetTest, UnsignedNotice)
{
    const std::string source = PutTranscript("unsigned.ptx", 1, 25);
    for (const int setting : {1, 0}) {
        SCOPED_TRACE(setting);
        auto wizard = MakeWizard();
        ASSERT_TRUE(wizard->WriteInt("NotifyNotSigned", setting));
        int notices = 0;
        wizard->m_notifyNotSigned = [&notices](bool& notify) {
            ++notices;
            notify = false;
        };
        bool notify = true;
        STXImportSource record;
        record.strSourcePath = source;
        ASSERT_TRUE(wizard->ImportSource(record, notify, false));
        STXImportSource again;
        again.strSourcePath = source;
        ASSERT_TRUE(wizard->ImportSource(again, notify, false));
        EXPECT_EQ(notices, setting);
    }
}

TEST(ImportSheetRecords, IssueAndSummaryHelpers)
{
    IssueInfo a;
    a.nNumber = 7;
    char text[] = "issue";
    a.pszText2 = text;
    IssueInfo b;
    CopyIssueInfo(b, a);
    EXPECT_EQ(b.nNumber, 7);
    EXPECT_EQ(b.pszText1, nullptr);
    ASSERT_NE(b.pszText2, nullptr);
    EXPECT_NE(b.pszText2, a.pszText2);
    EXPECT_STREQ(b.pszText2, "issue");
    CopyIssueInfo(b, b);
    EXPECT_STREQ(b.pszText2, "issue");
    FreeIssueInfoTexts(b);
    EXPECT_EQ(b.pszText2, nullptr);
    ClearIssueInfo(b);
    EXPECT_EQ(b.nNumber, 0);

    SummaryInfo s;
    s.n3 = 3;
    char subject[] = "subject";
    s.pszSubject = subject;
    SummaryInfo t;
    CopySummaryInfo(t, s);
    EXPECT_EQ(t.n3, 3);
    EXPECT_STREQ(t.pszSubject, "subject");
    EXPECT_EQ(t.pszText, nullptr);
    FreeSummaryInfoTexts(t);
    ClearSummaryInfo(t);
    EXPECT_EQ(t.n3, 0);
}

}  // namespace
