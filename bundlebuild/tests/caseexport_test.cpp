// The case exporters against a bundle made through the bundle manager: a
// transcript with line feeds inside lines and an empty line, links to a
// text and an image exhibit, and a video document with two sources.
#include "bundlebuild/caseexport.h"
#include "bundlebuild/caseexportptf.h"
#include "bundlebuild/caseexportqef.h"
#include "bundlebuild/casevideo.h"

#include "base/caughtexception.h"
#include "bundlebuild/tests/ctlrfixture.h"
#include "foundation/lblowfish.h"
#include "foundation/lencode.h"
#include "foundation/lsha1.h"
#include "image/tests/imagetestkit.h"
#include "platform/fs/faultfs.h"
#include "testsupport/tool.h"
#include "testsupport/writerconformance.h"
#include "transcript/stream/auxdata.h"
#include "transcript/sessionmgr.h"
#include "transcript/txpage.h"
#include "transcript/txwriter.h"
#include "transcript/videosync.h"
#include "util/settings.h"
#include "util/xmldoc.h"
#include "util/xtemp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>

namespace {

using ctlrtest::BundleFixture;

// The digits matter: kPtfTx2 begins with 1b and so sorts before kPtfTx with 3a, although it is
// added later. The portable case test relies on that to tell id order from the order of adding.
constexpr char kPtfTx[] = "3a1f2b4c-0000-4000-8000-00000000000a";
constexpr char kPtfTx2[] = "1b2c3d4e-0000-4000-8000-00000000000b";
constexpr char kTextExhibit[] = "aa000000-0000-4000-8000-0000000000a1";
constexpr char kPtfImageExhibit[] = "bb000000-0000-4000-8000-0000000000b2";

// Cuts text at each end marker and drops the markers. A last piece without a marker is kept, and a
// marker at the very end adds no empty line, so "a\r\nb\r\n" and "a\r\nb" both give a and b. Tests
// that care about the final marker check it on the raw text.
std::vector<std::string> SplitLines(const std::string& text, const std::string& end = "\r\n")
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
        lines.push_back(text.substr(start, at - start));
    // An empty text, or one that ends with its marker, leaves start at the end and adds nothing
    // here.
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Three pages (printed 5 to 7) of 25 lines; page 0 holds the link texts,
// a line with two line feeds and an empty line.
std::string LineText(uint32_t page, uint8_t n)
{
    if (page == 0) {
        switch (n) {
        case 1: return "Exhibit Alpha, page one.";
        // One transcript line that holds three texts. Exporters write it as three numbered texts,
        // while a link still counts positions through the line feeds: 4 to 11 is "At", a line feed
        // and "home".
        case 2: return "A.  At\nhome\nthen";
        case 3: return "";
        case 4: return "EXHIBIT ALPHA. again";
        case 5: return "see the   letter";
        case 6: return "  of May 5, then";
        default: break;
        }
    }
    return "Line " + std::to_string(n) + " of page " + std::to_string(page + 5);
}

// Writes the transcript in two stages: the pages go to a lumps file, and WriteFinalFile then
// builds the .ptx at path from that file and aux. The lumps file is removed once the second stage
// has run, whether or not it succeeded.
bool WriteTranscript(const std::string& tmp, const std::string& path, CTXAuxData& aux)
{
    const std::string lumps = tmp + "/lumps.tmp";
    {
        // The inner block ends the writer's life before WriteFinalFile is given the lumps file, so
        // the file is not still held by its writer when it is read.
        CTXWriteFile writer;
        if (!writer.Create(lumps))
            return false;
        for (uint32_t p = 0; p < 3; ++p) {
            // The first argument is the zero-based index and the second the printed number, so the
            // pages are 0/5, 1/6 and 2/7.
            CTranscriptPage page(uint16_t(p), 5 + p);
            for (uint8_t n = 1; n <= 25; ++n)
                page.AddLine(n, LineText(p, n));
            if (!writer.WritePage(page))
                return false;
        }
    }
    const bool written = WriteFinalFile(lumps, path, false, 1, aux, 0, "", false);
    std::remove(lumps.c_str());
    return written;
}

// Builds one link of a link document. Pages are zero-based indexes, lines are counted from 1, and
// positions are character offsets whose end is exclusive: 0, 1, 0 to 0, 1, 14 covers the first
// fourteen characters of the first line. The title is "t" for each link, which one test reads
// back.
std::string LinkElement(const std::string& exhibit, int page, int line, int pos, int endPage, int endLine, int endPos)
{
    auto point = [](const char* name, int p, int l, int c) {
        return std::string("<") + name + " Page=\"" + std::to_string(p) + "\" Line=\"" + std::to_string(l) +
               "\" Pos=\"" + std::to_string(c) + "\" RawPoint=\"0\"/>";
    };
    return "<TranscriptLink ExhibitID=\"" + exhibit + "\" ExhibitFile=\"\" Action=\"\">" +
           point("StartPoint", page, line, pos) + point("EndPoint", endPage, endLine, endPos) +
           "<Title>t</Title><Test/></TranscriptLink>";
}

// The video document: the layout of the three pages and two sources.
std::string VideoDocument(const std::string& guid)
{
    // The GUID in the head is the transcript's own id, and the layout repeats the shape
    // WriteTranscript gives the transcript: three pages, printed 5 to 7, with 25 lines each.
    // Offsets refer to lines by the ids made here.
    std::string text = "<?xml version=\"1.0\"?>\r\n<BinderTranscriptInfo><Transcript><Head><GUID>" + guid +
                       "</GUID></Head><Body><Layout>";
    for (int p = 0; p < 3; ++p) {
        text += "<Page ID=\"Page" + std::to_string(p) + "\" Number=\"" + std::to_string(5 + p) + "\">";
        for (int row = 0; row < 25; ++row) {
            char id[32];
            // The row is zero-based and takes two digits, so the page digit can be told apart:
            // page 0, row 3 is Line003 and page 1, row 0 is Line100. Row 6 is therefore the line
            // numbered 7.
            std::snprintf(id, sizeof id, "Line%d%02d", p, row);
            text += std::string("<Line ID=\"") + id + "\"/>";
        }
        text += "</Page>";
    }
    text += "</Layout></Body></Transcript><VideoEx><VideoSources>";
    text += "<VideoSource ID=\"vs000\" Source=\"D:\\media\\depo-part1.mpg\"><MediaLabel>Tape 1</MediaLabel>"
            "<Offsets StartID=\"Off-Line003-0\" EndID=\"Off-Line100-end\">"
            "<Offset ID=\"Off-Line003-0\" Off=\"1000\"/><Offset ID=\"Off-Line006-0\" Off=\"2000\"/>"
            "<Offset ID=\"Off-Line024-0\" Off=\"5000\"/><Offset ID=\"Off-Line100-0\" Off=\"5400\"/>"
            "<Offset ID=\"Off-Line100-end\" Off=\"5400\"/></Offsets></VideoSource>";
    // The second source refers to page 50, which the layout does not have, and its label of 100
    // letters is longer than the video file keeps. Both cases must still produce a readable
    // record.
    text += "<VideoSource ID=\"vs001\" Source=\"part2.mpg\"><MediaLabel>" + std::string(100, 'L') +
            "</MediaLabel><Offsets StartID=\"Off-Line5000-0\" EndID=\"Off-Line5001-end\">"
            "<Offset ID=\"Off-Line5000-0\" Off=\"100\"/><Offset ID=\"Off-Line5001-0\" Off=\"300\"/>"
            "<Offset ID=\"Off-Line5001-end\" Off=\"300\"/></Offsets></VideoSource>";
    text += "</VideoSources></VideoEx></BinderTranscriptInfo>\r\n";
    return text;
}

// Progress callback that asks for a cancel, by returning 1, at each status that contains the text
// in context. It matches a part of the status, so "Exporting exhibit 2" also meets "Exporting
// exhibit 2 of 2...". The string behind context must outlive the export.
int CancelAt(const char*, const char* status, int32_t, void* context)
{
    auto* wanted = static_cast<std::string*>(context);
    return std::string(status).find(*wanted) != std::string::npos ? 1 : 0;
}

// Filled by RecordProgress with one entry in each list per report, so equal indexes belong to the
// same report.
struct StatusLog {
    std::vector<std::string> statuses;
    std::vector<int32_t> percents;
};

// Joins title and status with a bar so that one comparison checks both, and returns 0 so the
// export goes on. The context must point to a StatusLog.
int RecordProgress(const char* title, const char* status, int32_t percent, void* context)
{
    auto* log = static_cast<StatusLog*>(context);
    log->statuses.push_back(std::string(title) + "|" + status);
    log->percents.push_back(percent);
    return 0;
}

// Runs call and answers the export exception's code (-1 when none came).
int32_t CodeOf(const std::function<void()>& call)
{
    // Export exceptions are thrown as pointers, hence the pointer in the catch clause. An
    // exception of another type is not turned into a code but leaves this function, so a test
    // cannot mistake it for the expected error.
    try {
        call();
    } catch (CCaseExportException* caught) {
        const auto e = TakeException(caught);
        return e->GetCode();
    }
    // Reached when call returned normally. A test that expects a code then fails on the comparison
    // instead of passing unnoticed.
    return -1;
}

// Fixture with a bundle whose one transcript has links, a video document and two exhibits. The
// transcript, its links and its video are separate files named by the same GUID in different
// folders, so a test can drop or replace one of them without touching the bundle's records.
class CaseExportTest : public BundleFixture {
protected:
    // The base must run first, because the bundle and its folder are used from here on. The folder
    // tmp must exist before AddTranscript, which writes its lumps file there.
    void SetUp() override
    {
        BundleFixture::SetUp();
        // Intermediate files go to tmp and export targets to out. The cancel test counts the files
        // in out, so helper files must not be put there.
        ASSERT_EQ(mkdir(P("tmp").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(P("out").c_str(), 0700), 0);
        CCaseDescriptor descriptor = Bundle().GetCaseDescriptor();
        // The name appears in the CaseInfo section of a portable transcript made from the bundle.
        descriptor.strCaseName = "Acme v. Widget";
        Bundle().SetCaseDescriptor(descriptor);
        AddTranscript(kPtfTx, "Deposition of J. Smith", true);

        // A text exhibit (its native file "brief.txt") and an image one.
        AddDocument(kTextExhibit, "Alpha");
        imagetest::WriteBilevelTiff(P("tmp/pages.tif"), 64, 48, 2, 0);
        CPexAuxData aux;
        aux.GUID = kPtfImageExhibit;
        // The colon is not allowed in a file name and becomes an underscore when the exhibit is
        // packed as "Letter_ May 5.tif". The packed name comes from this field and not from the
        // title "Letter" given to the bundle record below.
        aux.Name = "Letter: May 5";
        ASSERT_EQ(CPEXFileFactory::ConstructImagePEXFileFromFile(ExhibitFile(kPtfImageExhibit), P("tmp/pages.tif"),
                                                                 &aux, 2, ""),
                  kPexBuildOk);
        CPubBundleExhibit exhibit;
        exhibit.strGuid = kPtfImageExhibit;
        exhibit.strExhibitTitle = "Letter";
        ASSERT_TRUE(Bundle().AddExhibit(exhibit));

        WriteLinks(kPtfTx, {LinkElement(kTextExhibit, 0, 1, 0, 0, 1, 14), LinkElement(kTextExhibit, 0, 4, 0, 0, 4, 14),
                         LinkElement(kPtfImageExhibit, 0, 5, 8, 0, 6, 10),
                         LinkElement(kTextExhibit, 1, 3, 0, 1, 3, 6)});
        qvtest::WriteText(m_folder + "/Video/" + kPtfTx + ".xml", VideoDocument(kPtfTx));
    }

    // Writes a transcript file and registers it in the bundle. The media flag only marks the
    // record and no video document is written here, so a transcript can claim media that has no
    // document, a case the video test uses.
    void AddTranscript(const std::string& guid, const std::string& name, bool media)
    {
        CTXAuxData aux;
        ASSERT_TRUE(WriteTranscript(P("tmp"), m_folder + "/Transcripts/" + guid + ".ptx", aux));
        CPubBundleTranscript record;
        record.strGuid = guid;
        record.nPID = 0;
        record.strName = name;
        record.strType = "Deposition";
        // A relative path with backslashes, whose leading dot stands for the bundle folder.
        // GetTranscriptPath has to resolve it before the file can be opened.
        record.strPath = ".\\Transcripts\\" + guid + ".ptx";
        record.strPathType = "relative";
        record.bIsMediaPresent = media;
        // An afternoon time on purpose: the portable transcript writes the hour on a twelve-hour
        // clock, so 15:05:09 is expected as 03 05 09.
        record.date = COleDateTime(2019, 4, 2, 15, 5, 9);
        ASSERT_TRUE(Bundle().AddTranscript(record));
    }

    // Writes the complete link document of one transcript, so a later call for the same GUID
    // replaces the links from SetUp instead of adding to them.
    void WriteLinks(const std::string& guid, const std::vector<std::string>& links)
    {
        std::string text = "<?xml version=\"1.0\"?>\r\n<TranscriptLinkData><Transcript GUID=\"" + guid + "\">";
        for (const std::string& link : links)
            text += link;
        text += "</Transcript></TranscriptLinkData>\r\n";
        qvtest::WriteText(m_folder + "/Links/" + guid + ".xml", text);
    }

    // Reads the record anew from the bundle into a local copy, which tests may change without
    // altering the bundle. An unknown id marks the test as failed but still returns the empty
    // record.
    CPubBundleTranscript Record(const std::string& guid)
    {
        CPubBundleTranscript record;
        EXPECT_TRUE(Bundle().GetTranscript(CContentId(BundleEvent::kDataTypeTranscript, guid), record));
        return record;
    }

    static CContentId Id(const std::string& guid) { return CContentId(BundleEvent::kDataTypeTranscript, guid); }

    // The zip archive of a package, after its header and the 0x1A.
    static std::string ArchiveOf(const std::string& package, std::string* header = nullptr)
    {
        const std::string bytes = qvtest::ReadText(package);
        // The first 0x1A is the border, since the header before it is plain text. Later bytes of
        // that value belong to the archive and must not be searched for.
        const size_t mark = bytes.find('\x1A');
        if (mark == std::string::npos)
            return {};
        // Filled only when the border was found; without it the result is empty and the caller's
        // header is left as it was.
        if (header)
            *header = bytes.substr(0, mark);
        return bytes.substr(mark + 1);
    }
};

// A test's own view of the base's helpers.
class CProbeExport : public CPubCaseExportBase {
public:
    // Does nothing, since the probe is there for the helpers it inherits and not for an export of
    // its own.
    void ExportTranscript(const std::string&, CTXFile&, const CTXAuxData&) override {}
    // Only remembers the bundle, which the inherited helpers work on. Tests call this first, with
    // an empty path because nothing is written, and then use the helpers. The pointer is borrowed,
    // so the bundle must outlive the probe's use.
    void ExportFromBundle(const std::string&, CPubBundle* bundle, const CContentId&) override { m_pBundle = bundle; }
    // Puts the title and status in place directly, where an exporter would set them between its
    // steps.
    void Set(const std::string& title, const std::string& status)
    {
        m_strProgressTitle = title;
        m_strProgressStatus = status;
    }
    const std::string& Title() const { return m_strProgressTitle; }
    const std::string& Status() const { return m_strProgressStatus; }
};

// ---------------------------------------------------------------- the framework

TEST(CaseExportException, CodesMessagesAndTheBoundary)
{
    EXPECT_STREQ(CCaseExportException::MessageOf(6), "Export cancelled at user request.");
    EXPECT_STREQ(CCaseExportException::MessageOf(7),
                 "The Export file path (including necessary subfolders) is too long.\n Choose a destination with a "
                 "shorter path name.");
    // A code without a message of its own falls back to the text for undetermined errors.
    EXPECT_STREQ(CCaseExportException::MessageOf(42), "An undetermined error occurred during export.");
    CCaseExportException e(CCaseExportException::kFileIO, std::string(300, 'd'), "f.cpp", 12);
    EXPECT_EQ(e.GetMessage(), "A file I/O operation failed during export.");
    // Details are limited to 255 characters, so 300 letters lose 45.
    EXPECT_EQ(e.GetDetails().size(), 255u);
    char text[16];
    // A short buffer gets a cut message and still counts as success: 16 bytes hold 15 characters
    // and the terminator.
    ASSERT_TRUE(e.GetErrorMessage(text, sizeof text));
    EXPECT_STREQ(text, "A file I/O oper");

    struct Case {
        const char* what;
        std::function<void()> raise;
        int32_t code;
    };
    // Each row throws in its own way, by macro or by plain throw, and names the code expected
    // after conversion. The last row shows that an exception that already is an export exception
    // keeps its code and is not turned into the undetermined one.
    const Case cases[] = {
        {"cancel", [] { THROW_SD_CANCEL(); }, CCaseExportException::kCancelled},
        {"file", [] { THROW_SD_EXCEPTION(kSDErrorFile, "gone", nullptr); }, CCaseExportException::kFileIO},
        {"memory", [] { throw std::bad_alloc(); }, CCaseExportException::kMemory},
        {"other", [] { THROW_SD_EXCEPTION(kSDErrorUser, "no", nullptr); }, CCaseExportException::kUndetermined},
        {"std", [] { throw std::runtime_error("x"); }, CCaseExportException::kUndetermined},
        {"export", [] { THROW_CASE_EXPORT(CCaseExportException::kPathTooLong, ""); },
         CCaseExportException::kPathTooLong},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeOf([&] {
                      // The inner catch is where the conversion happens: the macro needs an
                      // exception in flight, so it stands inside a catch-all handler. What it
                      // throws leaves the handler and is read by CodeOf around it.
                      try {
                          c.raise();
                      } catch (...) {
                          RETHROW_AS_CASE_EXPORT();
                      }
                  }),
                  c.code)
            << c.what;
}

TEST(CaseExportBase, ProgressSoftAndHardCancel)
{
    CProbeExport probe;
    probe.Set("Exporting", "Step");
    probe.ReportProgress(false);  // no callback: nothing
    EXPECT_EQ(probe.Title(), "Exporting");

    StatusLog log;
    probe.SetProgressCallback(&RecordProgress, &log);
    // Two reports in a row show that the dots are added once and not again: the second still reads
    // "Step..." and not "Step......".
    probe.ReportProgress(false);
    probe.ReportProgress(false);
    EXPECT_EQ(log.statuses, (std::vector<std::string>{"Exporting...|Step...", "Exporting...|Step..."}));

    std::string wanted = "Step";
    probe.SetProgressCallback(&CancelAt, &wanted);
    // With true, a wanted cancel does not throw; it replaces title and status with the cancel
    // texts and returns. With false, as below, the same answer of the callback raises an
    // exception.
    probe.ReportProgress(true);
    EXPECT_EQ(probe.Title(), "Canceling export, please wait");
    EXPECT_EQ(probe.Status(), "Preparing to cancel");
    // The soft cancel left "Preparing to cancel" as the status, which does not contain "Step", so
    // the texts are set again to make the callback match.
    probe.Set("Exporting", "Step");
    try {
        probe.ReportProgress(false);
        // Without this line, a report that does not throw would run past the handler and the test
        // would pass.
        ADD_FAILURE() << "no cancel";
    } catch (CSDException* caught) {
        // At this level the cancel is still a CSDException. A cancelled ExportFromBundle is seen
        // by its callers as CCaseExportException with kCancelled instead.
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetType(), kSDErrorCancelled);
        EXPECT_EQ(e->GetError(), "The user cancelled the operation.");
    }
}

TEST(CaseExportBase, NamesAndPathLengths)
{
    // Nine forbidden characters, each replaced by one underscore, with the letters between them
    // kept to show that nothing is dropped or merged.
    EXPECT_EQ(CPubCaseExportBase::SanitizeFileName("a<b>c:d\"e/f\\g|h*i?j", '_'), "a_b_c_d_e_f_g_h_i_j");
    // The limit is inclusive: 260 characters pass and 261 are refused.
    EXPECT_NO_THROW(CPubCaseExportBase::CheckPathLength(std::string(260, 'a')));
    EXPECT_EQ(CodeOf([] { CPubCaseExportBase::CheckPathLength(std::string(261, 'a')); }),
              CCaseExportException::kPathTooLong);
}

TEST_F(CaseExportTest, HelpersResolveCollectAndMakeFolders)
{
    CProbeExport probe;
    probe.ExportFromBundle("", &Bundle(), Id(kPtfTx));
    // The leading dot and backslash are replaced by the bundle folder and a slash; the backslash
    // inside the path stays as it is.
    EXPECT_EQ(probe.GetTranscriptPath(Record(kPtfTx)), m_folder + "/Transcripts\\" + kPtfTx + ".ptx");
    CPubBundleTranscript climbing = Record(kPtfTx);
    // A relative path that climbs out of the bundle folder resolves to an empty string and raises
    // no exception, so callers must be ready for an empty path. The path type decides this: the
    // same text marked as absolute comes back unchanged.
    climbing.strPath = ".\\..\\elsewhere.ptx";
    EXPECT_EQ(probe.GetTranscriptPath(climbing), "");
    climbing.strPathType = "Absolute";
    EXPECT_EQ(probe.GetTranscriptPath(climbing), ".\\..\\elsewhere.ptx");

    // Links in document order; one exhibit per id.
    const CCaseExhibitList exhibits = probe.CollectLinkedExhibits(Record(kPtfTx));
    // Four links give two exhibits, in the order in which the links first name them. The text
    // exhibit gathers three links although the image link stands between its second and third.
    ASSERT_EQ(exhibits.size(), 2u);
    EXPECT_EQ(exhibits[0]->strId, kTextExhibit);
    ASSERT_EQ(exhibits[0]->links.size(), 3u);
    EXPECT_EQ(exhibits[0]->links[1].nStartLine, 4);
    EXPECT_EQ(exhibits[0]->links[2].nStartPage, 1);
    EXPECT_EQ(exhibits[0]->links[0].strTitle, "t");
    EXPECT_TRUE(exhibits[0]->bAuxDataRead);
    EXPECT_EQ(exhibits[1]->strId, kPtfImageExhibit);
    EXPECT_EQ(exhibits[1]->auxData.Name, "Letter: May 5");
    EXPECT_EQ(exhibits[1]->links[0].nEndCol, 10);
    // This list is taken from the bundle and not from the links, so it takes no transcript record.
    EXPECT_EQ(probe.CollectBundleExhibits().size(), 2u);

    // No link document, no exhibits; a link without its exhibit is refused.
    AddTranscript(kPtfTx2, "Second", false);
    EXPECT_TRUE(probe.CollectLinkedExhibits(Record(kPtfTx2)).empty());
    // An empty exhibit id is an error in the document. An id that is well formed but not in the
    // bundle is handled differently: the package export leaves it out without failing.
    WriteLinks(kPtfTx2, {LinkElement("", 0, 1, 0, 0, 1, 2)});
    EXPECT_EQ(CodeOf([&] { probe.CollectLinkedExhibits(Record(kPtfTx2)); }), CCaseExportException::kInvalidData);

    std::string made;
    // The slash is replaced as well, so the name gives one folder and not a nested pair. The path
    // really made comes back in the last argument, because it may differ from the name asked for.
    EXPECT_TRUE(probe.CreateSubfolder(P("out"), "A/B:C", made));
    EXPECT_EQ(made, P("out") + "/A_B_C");
    EXPECT_TRUE(qvtest::IsFolder(made));
    // Repeating the call with the folder already there also succeeds.
    EXPECT_TRUE(probe.CreateSubfolder(P("out"), "A/B:C", made));
    std::string tooLong;
    EXPECT_EQ(CodeOf([&] { probe.CreateSubfolder(P("out"), std::string(300, 'x'), tooLong); }),
              CCaseExportException::kPathTooLong);

    // Deleting by extension goes into subfolders and ignores case.
    qvtest::WriteText(made + "/a.PTF", "x");
    qvtest::WriteText(made + "/b.keep", "x");
    qvtest::WriteText(P("out/c.vid"), "x");
    // The extensions are separated by bars and matched in either case: a.PTF in the subfolder and
    // c.vid at the top go, while b.keep stays.
    CPubCaseExportBase::DeleteFilesByExtension(P("out"), "ptf|vid");
    EXPECT_FALSE(qvtest::Exists(made + "/a.PTF"));
    EXPECT_FALSE(qvtest::Exists(P("out/c.vid")));
    EXPECT_TRUE(qvtest::Exists(made + "/b.keep"));
}

// ---------------------------------------------------------------- video

TEST_F(CaseExportTest, VideoDataAndItsVidFile)
{
    CProbeExport probe;
    probe.ExportFromBundle("", &Bundle(), Id(kPtfTx));
    CCaseVideoData data;
    ASSERT_TRUE(probe.ReadVideoData(Record(kPtfTx), data));
    // The counts come from the layout of the video document, which has its own list of pages and
    // lines.
    ASSERT_EQ(data.GetPageCount(), 3u);
    EXPECT_EQ(data.GetPageLines()[2], 25);
    ASSERT_EQ(data.GetVideos().size(), 2u);
    const CCaseVideo& first = *data.GetVideos()[0];
    EXPECT_EQ(first.strLabel, "Tape 1");
    EXPECT_EQ(first.strTranscriptGuid, kPtfTx);
    EXPECT_EQ(first.nFirstLine, 3u);  // Line003 of the layout
    EXPECT_EQ(first.nStartOffset, 1000u);
    // The last offset less the first: 5400 - 1000.
    EXPECT_EQ(first.nDuration, 4400);
    ASSERT_EQ(first.offsets.size(), 5u);
    // Line100 is row 0 of page index 1, whose printed number is 6. The offset before the last one
    // is used, because the last is the end marker on the same line.
    EXPECT_EQ(first.offsets[3].nPageIndex, 1);
    EXPECT_EQ(first.offsets[3].nPageNumber, 6);
    // Line006 is the zero-based row 6, hence line number 7.
    EXPECT_EQ(first.offsets[1].nLineNumber, 7);
    const CCaseVideo& second = *data.GetVideos()[1];
    EXPECT_EQ(second.nFirstLine, 50u * 25u);  // no such line: page index * 25 + line
    // A page missing from the layout has no printed number, so 0 is stored and the offset itself
    // is kept.
    EXPECT_EQ(second.offsets[0].nPageNumber, 0);

    const std::string vid = P("out/t.vid");
    CCaseExportVID::Write(vid, data, probe.GetTranscriptPath(Record(kPtfTx)));
    const std::vector<uint8_t> bytes = qvtest::ReadBytes(vid);
    ASSERT_GT(bytes.size(), 30u);
    // The length is given because the zero byte after the name is part of the comparison; without
    // it the string would stop before that byte.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 11), std::string("VIDEONOTE1\0", 11));
    EXPECT_EQ(bytes[11], 1);
    // The values 3 and 25 equal the page count and the lines of a page read above.
    EXPECT_EQ(bytes[15], 3);
    EXPECT_EQ(bytes[19], 25);

    // The package reader of the import side reads it back.
    pqvc::CVidFile reader;
    ASSERT_TRUE(reader.Open(vid));
    ASSERT_EQ(reader.GetRecordCount(), 2u);
    EXPECT_EQ(reader.GetLabel(0), "Tape 1");
    // Only the file name of the source is stored, without its drive and folders.
    EXPECT_EQ(reader.GetSource(0), "depo-part1.mpg");
    // The label of 100 letters is cut to 79.
    EXPECT_EQ(reader.GetLabel(1), std::string(79, 'L'));
    EXPECT_EQ(reader.GetFirstLine(0), 3u);
    // Lines 3 and 6: two means between; 6 to 24: seventeen; 24 to the next
    // page's 0: none; the end marker on the same line: none.
    std::vector<uint32_t> expected{1000, 1500, 1500, 2000};
    expected.insert(expected.end(), 17, 3500);
    expected.insert(expected.end(), {5000, 5400, 5400});
    // SeekEntries moves the reader to the entries of the record and returns how many there are,
    // which sizes the vector. The loop then reads them in sequence, so no other seek may come
    // between.
    std::vector<uint32_t> entries(reader.SeekEntries(0));
    for (uint32_t& value : entries)
        ASSERT_TRUE(reader.ReadValue(value));
    EXPECT_EQ(entries, expected);
    // The last offset plus 10000: 5400 gives 15400 here and 300 gives 10300 for the second record.
    EXPECT_EQ(reader.GetRecord(0).trailing, 15400u);
    // A page the transcript lacks: its records only, the file whole.
    EXPECT_EQ(reader.SeekEntries(1), 3u);
    EXPECT_EQ(reader.GetRecord(1).trailing, 10300u);

    // No video document: no data and no error.
    EXPECT_FALSE(qvtest::Exists(m_folder + "/Video/" + kPtfTx2 + ".xml"));
    // The record claims media while its document is absent, so the answer must come from the
    // missing file and not from the flag.
    AddTranscript(kPtfTx2, "Second", true);
    EXPECT_FALSE(probe.ReadVideoData(Record(kPtfTx2), data));
    // The same data object held two videos from the first read, so this also shows that a read
    // without a document leaves no old entries behind.
    EXPECT_TRUE(data.GetVideos().empty());
}

// ---------------------------------------------------------------- portable transcript and case

TEST_F(CaseExportTest, PortableTranscriptLines)
{
    const std::string target = P("out/depo.ptf");
    CPubCaseExportPTF().ExportFromBundle(target, &Bundle(), Id(kPtfTx));
    const std::string text = qvtest::ReadText(target);
    // Checked on the raw text, since SplitLines would give the same lines if the last line end
    // were missing.
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    const std::vector<std::string> lines = SplitLines(text);
    const std::vector<std::string> head(lines.begin(), lines.begin() + 14);
    // The last item compares lines[13] with itself. It only fills the place of the long line of
    // names, which is built and compared separately below.
    EXPECT_EQ(head, (std::vector<std::string>{"begin=Head", "type=ptf", "version=1.3", "end=Head", "begin=CaseInfo",
                                              "path=", "name=Acme v. Widget", "end=CaseInfo", "begin=TranscriptInfo",
                                              "datetime=2019 04 02 03 05 09", "name=Deposition of J. Smith",
                                              "firstpage=5", "pagelen=25", lines[13]}));
    // Two commas more for the two line feeds of line 2.
    std::string names = "linenames=1,2,,,3,";
    for (int n = 4; n <= 25; ++n)
        names += std::to_string(n) + ",";
    for (int page = 1; page < 3; ++page)
        for (int n = 1; n <= 25; ++n)
            names += std::to_string(n) + ",";
    EXPECT_EQ(lines[13], names);
    const std::vector<std::string> sections(lines.begin() + 14, lines.begin() + 22);
    EXPECT_EQ(sections, (std::vector<std::string>{"end=TranscriptInfo", "begin=ActiveIssues", "end=ActiveIssues",
                                                  "begin=DeletedIssues", "end=DeletedIssues", "begin=Annotations",
                                                  "end=Annotations", "begin=Text"}));
    EXPECT_EQ(lines[22], "0=Exhibit Alpha, page one.");
    EXPECT_EQ(lines[23], "1=A.  At");
    EXPECT_EQ(lines[24], "2=home");
    EXPECT_EQ(lines[25], "3=then");
    EXPECT_EQ(lines[26], "4=");
    // 27 texts on page 5, then its page break; the counter runs on.
    EXPECT_EQ(lines[22 + 27], "fmt=pb");
    EXPECT_EQ(lines[22 + 28], "27=Line 1 of page 6");
    EXPECT_EQ(lines[lines.size() - 2], "fmt=pb");
    EXPECT_EQ(lines.back(), "end=Text");
    // Each page ends with a break, the last one too, so three pages give three breaks and not two.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "fmt=pb"), 3);

    // The video file beside it, byte for byte what the writer makes.
    CProbeExport probe;
    probe.ExportFromBundle("", &Bundle(), Id(kPtfTx));
    CCaseVideoData data;
    ASSERT_TRUE(probe.ReadVideoData(Record(kPtfTx), data));
    // The video file takes the name of the target with the extension vid. Build returns the bytes
    // that Write would put into a file, so no second file is needed for the comparison.
    EXPECT_EQ(qvtest::ReadBytes(P("out/depo.vid")), CCaseExportVID::Build(data, probe.GetTranscriptPath(Record(kPtfTx))));

    // Without media no video file; an unknown id or no bundle is refused.
    AddTranscript(kPtfTx2, "Second", false);
    CPubCaseExportPTF().ExportFromBundle(P("out/second.ptf"), &Bundle(), Id(kPtfTx2));
    EXPECT_FALSE(qvtest::Exists(P("out/second.vid")));
    EXPECT_EQ(CodeOf([&] { CPubCaseExportPTF().ExportFromBundle(P("out/x.ptf"), &Bundle(), Id("nope")); }),
              CCaseExportException::kInvalidData);
    EXPECT_EQ(CodeOf([&] { CPubCaseExportPTF().ExportFromBundle(P("out/x.ptf"), nullptr, Id(kPtfTx)); }),
              CCaseExportException::kInvalidData);
    // Both refused exports used this path, and neither may leave a file there.
    EXPECT_FALSE(qvtest::Exists(P("out/x.ptf")));
}

TEST_F(CaseExportTest, PortableTranscriptOfAnOpenTranscriptAndDamage)
{
    CTXSessionMgr sessions;
    CTXFile* transcript = sessions.OpenSession(m_folder + "/Transcripts/" + kPtfTx + ".ptx");
    ASSERT_NE(transcript, nullptr);
    CTXAuxData aux;
    aux.szTitle.Set("Open One");
    aux.TxDate.Year = 2020;
    aux.TxDate.Month = 1;
    aux.TxDate.Day = 31;
    // The hour is in the high byte and the minute in the low one: 0x15 is 21 and 0x05 is 5. On the
    // twelve-hour clock of the format this becomes 09 05, and the seconds are written as 00.
    aux.TxTime = 0x1505;  // 21:05
    CPubCaseExportPTF().ExportTranscript(P("out/open.ptf"), *transcript, aux);
    const std::vector<std::string> lines = SplitLines(qvtest::ReadText(P("out/open.ptf")));
    // No bundle takes part in this export, so the case name is empty and the title and date come
    // from aux.
    EXPECT_EQ(lines[6], "name=");
    EXPECT_EQ(lines[9], "datetime=2020 01 31 09 05 00");
    EXPECT_EQ(lines[10], "name=Open One");
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "begin=video"), lines.end());

    // A transcript whose stored checksum is wrong is not exported.
    std::vector<uint8_t> bytes = qvtest::ReadBytes(m_folder + "/Transcripts/" + kPtfTx + ".ptx");
    // Flipping bits of one byte in the middle changes the content but not the length, so the
    // stored checksum no longer fits.
    bytes[bytes.size() / 2] ^= 0x55;
    qvtest::WriteText(m_folder + "/Transcripts/" + kPtfTx + ".ptx", std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(CodeOf([&] { CPubCaseExportPTF().ExportFromBundle(P("out/bad.ptf"), &Bundle(), Id(kPtfTx)); }),
              CCaseExportException::kInvalidData);
    EXPECT_FALSE(qvtest::Exists(P("out/bad.ptf")));
    // A portable case is made from a bundle, so asking for it from a single open transcript is
    // refused with a code of its own. The transcript serves only as an argument here.
    EXPECT_EQ(CodeOf([&] { CPubCaseExportPCF().ExportTranscript(P("out/x"), *transcript, aux); }),
              CCaseExportException::kUnsupported);
    // The session owns the transcript pointer, so it is closed after the last use.
    sessions.CloseSession(transcript);
}

TEST_F(CaseExportTest, PortableCaseInGuidOrderWithVideoAsHex)
{
    AddTranscript(kPtfTx2, "Second", false);
    const std::string target = P("out/case.pcf");
    // This is the name a portable transcript export would give its video file. The case export
    // puts the video inside its own file and must leave this one alone.
    qvtest::WriteText(P("out/case.vid"), "a file of the user's");
    // The empty id is accepted because a portable case covers all transcripts of the bundle.
    CPubCaseExportPCF().ExportFromBundle(target, &Bundle(), CContentId());
    const std::vector<std::string> lines = SplitLines(qvtest::ReadText(target));
    const std::vector<std::string> head(lines.begin(), lines.begin() + 10);
    // Head and CaseInfo appear once for the file, with the case name left empty. Each transcript
    // then has its own Transcript section around the same TranscriptInfo that a portable
    // transcript has.
    EXPECT_EQ(head, (std::vector<std::string>{"begin=Head", "type=pcf", "version=1.0", "end=Head", "begin=CaseInfo",
                                              "path=", "name=", "end=CaseInfo", "begin=Transcript",
                                              "begin=TranscriptInfo"}));
    // kPtfTx2 sorts first; only kPtfTx has video.
    EXPECT_EQ(lines[11], "name=Second");
    const auto video = std::find(lines.begin(), lines.end(), "begin=video");
    ASSERT_NE(video, lines.end());
    const auto videoEnd = std::find(video, lines.end(), "end=video");
    ASSERT_NE(videoEnd, lines.end());
    // The video section is the last part of its transcript, so the transcript must close right
    // after it.
    EXPECT_EQ(*(videoEnd + 1), "end=Transcript");
    EXPECT_EQ(lines.back(), "end=Transcript");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "begin=Transcript"), 2);

    CProbeExport probe;
    probe.ExportFromBundle("", &Bundle(), Id(kPtfTx));
    CCaseVideoData data;
    ASSERT_TRUE(probe.ReadVideoData(Record(kPtfTx), data));
    const std::vector<uint8_t> vid = CCaseExportVID::Build(data, probe.GetTranscriptPath(Record(kPtfTx)));
    std::string hex;
    for (auto it = video + 1; it != videoEnd; ++it) {
        ASSERT_EQ(it->rfind("data=", 0), 0u);
        const size_t digits = it->size() - 5;
        // A data line holds 16 bytes as 32 hex digits. Only the last may be shorter, and it may
        // not be empty, so a video whose size is a multiple of 16 ends with a full line.
        EXPECT_TRUE(digits == 32 || (it + 1 == videoEnd && digits > 0 && digits < 32)) << *it;
        hex += it->substr(5);
    }
    std::string wantedHex;
    for (uint8_t b : vid) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", b);
        wantedHex += two;
    }
    EXPECT_EQ(hex, wantedHex);
    // No .vid beside the target is made or removed.
    EXPECT_EQ(qvtest::ReadText(P("out/case.vid")), "a file of the user's");

    // A bundle without transcripts: Head and CaseInfo only.
    ASSERT_TRUE(Bundle().RemoveTranscript(Id(kPtfTx)));
    ASSERT_TRUE(Bundle().RemoveTranscript(Id(kPtfTx2)));
    CPubCaseExportPCF().ExportFromBundle(target, &Bundle(), CContentId());
    // Four lines of Head and four of CaseInfo. The target from the first export is replaced, not
    // appended to.
    EXPECT_EQ(SplitLines(qvtest::ReadText(target)).size(), 8u);
}

// ---------------------------------------------------------------- the exhibit index

TEST(ExhibitIndex, PaddingCipherAndForms)
{
    // The cipher works on blocks of eight bytes, so the text is padded before it is encoded. Nine
    // characters become 16 bytes and 24 Base64 characters, sixteen stay 16 bytes with no extra
    // block, and seventeen become 24 bytes and 32 characters.
    EXPECT_EQ(EncodeEexText(std::string(9, 'x'), 64, true, 2).size(), 24u);
    EXPECT_EQ(EncodeEexText(std::string(16, 'x'), 64, true, 2).size(), 24u);
    EXPECT_EQ(EncodeEexText(std::string(17, 'x'), 64, true, 2).size(), 32u);
    // The second argument picks the text form: 16 for hex, 32 for Base32 and 64 for Base64.
    // Another value gives an empty string and no exception. Without the cipher no padding is
    // added, so two characters give four digits.
    EXPECT_EQ(EncodeEexText("ab", 16, false, 2), "6162");
    EXPECT_EQ(EncodeEexText("ab", 99, false, 2), "");
    const std::string twenty(20, 'q');
    EXPECT_EQ(EncodeEexText(twenty, 32, false, 2), std::string(QVFC::BytesToBase32(twenty.data(), 20)));

    // Deciphered with the second key, the blanks of the padding come back.
    const std::string stored = EncodeEexText("\\f=X\n\\v=1.0\n", 64, true, 2);
    // The text has 12 characters, so four blanks fill it up to two blocks. Decrypt works in place,
    // which is why the bytes are compared after the call.
    std::vector<uint8_t> bytes = QVFC::Base64ToBytes(stored.data(), stored.size());
    ASSERT_EQ(bytes.size(), 16u);
    const uint8_t key[] = {0x8e, 0x2f, 0xd4, 0x5a, 0x0b, 0x6c, 0x91, 0x37};
    QVFC::LBlowfish cipher;
    cipher.SetKey(key, 8);
    cipher.Decrypt(bytes.data(), int64_t(bytes.size()));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\\f=X\n\\v=1.0\n    ");
    // The last argument chooses between the two index keys, and the same text under the other key
    // must come out differently.
    EXPECT_NE(EncodeEexText("\\f=X\n\\v=1.0\n", 64, true, 1), stored);
}

// The index keys are settings whose defaults every reader knows.
TEST_F(CaseExportTest, IndexKeyFromTheSettings)
{
    // The key name must be the section in which the encoder looks up its keys, otherwise the
    // values written below would have no effect.
    struct Keys : CDrxSettings {
        std::string GetKeyName() const override { return "CaseExport"; }
    } keys;
    // Sixteen characters fill two blocks exactly, so no padding blurs the comparison of the
    // deciphered text.
    const std::string standard = EncodeEexText("sixteen bytes...", 16, true, 2);
    keys.WriteString("ExhibitIndexKey2", "0011223344556677");
    // The new key takes effect at the next call, so the setting is read again and not kept from
    // the call before.
    const std::string chosen = EncodeEexText("sixteen bytes...", 16, true, 2);
    EXPECT_NE(chosen, standard);
    // The text was encoded in hex form this time, so it is decoded from hex and not from Base64.
    std::vector<uint8_t> bytes = QVFC::HexToBytes(chosen.data(), chosen.size());
    const uint8_t key[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    QVFC::LBlowfish cipher;
    cipher.SetKey(key, 8);
    cipher.Decrypt(bytes.data(), int64_t(bytes.size()));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "sixteen bytes...");
    // A value that is not hex is ignored in favour of the default key, and the output equals the
    // one from before any setting was written.
    keys.WriteString("ExhibitIndexKey2", "not a key");
    EXPECT_EQ(EncodeEexText("sixteen bytes...", 16, true, 2), standard);
}

// ---------------------------------------------------------------- the exchange package

TEST_F(CaseExportTest, ExchangePackageLayoutMembersListAndIndex)
{
    const std::string target = P("out/depo.qef");
    StatusLog log;
    CPubCaseExportQEF exporter;
    exporter.SetProgressCallback(&RecordProgress, &log);
    exporter.ExportFromBundle(target, &Bundle(), Id(kPtfTx));

    std::string header;
    const std::string archive = ArchiveOf(target, &header);
    ASSERT_FALSE(archive.empty());
    // The four bytes that open the first entry of a zip file, which shows that nothing stands
    // between the 0x1A and the archive.
    EXPECT_EQ(archive.substr(0, 4), "PK\x03\x04");
    const std::vector<std::string> lines = SplitLines(header, "\n");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(header.back(), '\n');
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
    EXPECT_EQ(lines[1], "<QEFInfo>");
    EXPECT_EQ(lines[2], "  <Version>1.1</Version>");
    EXPECT_EQ(lines[3].rfind("  <CreationDate>", 0), 0u);
    // The count covers all members: two exhibits, the original transcript, the portable one, its
    // video, the list and the index.
    EXPECT_EQ(lines[4], "  <NumberOfFiles>7</NumberOfFiles>");
    // The page count and the fingerprint share one line of the header, so the header has eight
    // lines and not nine.
    EXPECT_EQ(lines[5], "  <NumberOfScannedPages>0</NumberOfScannedPages>  <FingerPrint>" +
                            exporter.GetFingerPrint() + "</FingerPrint>");
    EXPECT_EQ(lines[6], "  <Note/>");
    EXPECT_EQ(lines[7], "</QEFInfo>");
    EXPECT_EQ(header.find('\r'), std::string::npos);

    // The archive is an ordinary zip.
    const std::string zip = P("tmp/archive.zip");
    qvtest::WriteText(zip, archive);
    // The checks on the header have run by now and do not depend on the tool. Only what needs the
    // unpacked members is left out where unzip is missing.
    if (qvtest::ToolOrSkip("unzip")) {
        EXPECT_TRUE(qvtest::RunToolText({"unzip", "-tq", zip}).has_value());
        const auto names = qvtest::RunToolText({"zipinfo", "-1", zip});
        ASSERT_TRUE(names.has_value());
        std::vector<std::string> members = SplitLines(*names, "\n");
        // The order of members in the archive is not part of the check. After sorting, the capital
        // L comes before the lower-case names.
        std::sort(members.begin(), members.end());
        EXPECT_EQ(members, (std::vector<std::string>{"Letter_ May 5.tif", "brief.txt", "pvxdoc.ptx", "transcript.eex",
                                                     "transcript.exh", "transcript.ptf", "transcript.vid"}));
        ASSERT_TRUE(qvtest::RunToolText({"unzip", "-q", zip, "-d", P("tmp/x")}).has_value());

        // Case and trailing punctuation make no second entry; the link over
        // two lines is listed with single blanks.
        const std::string list = qvtest::ReadText(P("tmp/x/transcript.exh"));
        EXPECT_EQ(list, "\\{=e\r\n\\r=Exhibit Alpha\r\n\\p=brief.txt\r\n\\a=\r\n\\}=e\r\n"
                        "\\{=e\r\n\\r=Line 3\r\n\\p=brief.txt\r\n\\a=\r\n\\}=e\r\n"
                        "\\{=e\r\n\\r=letter of May 5\r\n\\p=Letter_ May 5.tif\r\n\\a=\r\n\\}=e\r\n");
        // The transcript is packed as it is stored in the bundle, byte for byte, next to its
        // portable form.
        EXPECT_EQ(qvtest::ReadBytes(P("tmp/x/pvxdoc.ptx")),
                  qvtest::ReadBytes(m_folder + "/Transcripts/" + kPtfTx + ".ptx"));

        // The packed transcript is a portable transcript, not a case file.
        const std::vector<std::string> ptfLines = SplitLines(qvtest::ReadText(P("tmp/x/transcript.ptf")));
        ASSERT_GE(ptfLines.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(ptfLines.begin(), ptfLines.begin() + 4),
                  (std::vector<std::string>{"begin=Head", "type=ptf", "version=1.3", "end=Head"}));

        // The fingerprint is the SHA-1 of the packed transcript.ptf.
        const std::vector<uint8_t> ptf = qvtest::ReadBytes(P("tmp/x/transcript.ptf"));
        QVFC::Sha1Context context;
        QVFC::Sha1Begin(context);
        QVFC::Sha1Update(context, ptf.data(), ptf.size());
        unsigned char digest[20];
        QVFC::Sha1End(context, digest);
        QVFC::LIdent ident;
        // LIdent turns the 20 digest bytes into the text form used in the header and in the index.
        ident.SetBytes(digest, 20);
        EXPECT_EQ(exporter.GetFingerPrint(), std::string(ident.ToCode()));

        // The index deciphers to the fingerprint, the version and the list
        // with line feeds only.
        const std::string stored = qvtest::ReadText(P("tmp/x/transcript.eex"));
        // The Base64 text is one unbroken line.
        EXPECT_EQ(stored.find('\n'), std::string::npos);
        std::vector<uint8_t> plain = QVFC::Base64ToBytes(stored.data(), stored.size());
        const uint8_t key[] = {0x8e, 0x2f, 0xd4, 0x5a, 0x0b, 0x6c, 0x91, 0x37};
        QVFC::LBlowfish cipher;
        cipher.SetKey(key, 8);
        cipher.Decrypt(plain.data(), int64_t(plain.size()));
        std::string expected = "\\f=" + exporter.GetFingerPrint() + "\n\\v=1.0\n";
        for (const std::string& line : SplitLines(list))
            expected += line + "\n";
        std::string text(plain.begin(), plain.end());
        // Removes the padding blanks but stops at the expected length, so blanks that belong to
        // the list itself could not be lost.
        while (text.size() > expected.size() && text.back() == ' ')
            text.pop_back();
        EXPECT_EQ(text, expected);
    }

    // Progress: every step reported; the two exhibits at the share of 40.
    ASSERT_GE(log.statuses.size(), 6u);
    EXPECT_EQ(log.statuses[0], "Exporting Deposition of J. Smith...|Writing transcript...");
    // Searched for instead of checked at a fixed position, because the number of reports between
    // the steps is not part of the rule.
    EXPECT_NE(std::find(log.statuses.begin(), log.statuses.end(),
                        "Exporting Deposition of J. Smith...|Exporting exhibit 2 of 2..."),
              log.statuses.end());
    EXPECT_EQ(log.statuses.back(), "Finishing export process...|Cleaning up...");
    EXPECT_EQ(log.percents.back(), 60);  // 10 + 40 for two pages + 10
}

TEST_F(CaseExportTest, ExchangePackageWithoutLinksHasTheEmptyEntry)
{
    ASSERT_EQ(std::remove((m_folder + "/Links/" + kPtfTx + ".xml").c_str()), 0);
    const std::string target = P("out/bare.qef");
    CPubCaseExportQEF().ExportFromBundle(target, &Bundle(), Id(kPtfTx));
    const std::string zip = P("tmp/bare.zip");
    qvtest::WriteText(zip, ArchiveOf(target));
    if (!qvtest::ToolOrSkip("unzip"))
        return;
    ASSERT_TRUE(qvtest::RunToolText({"unzip", "-q", zip, "-d", P("tmp/y")}).has_value());
    // Without links the list still holds one entry with empty fields. Unlike the entries of a
    // filled list, it has no line end after its closing mark.
    EXPECT_EQ(qvtest::ReadText(P("tmp/y/transcript.exh")), "\\{=e\r\n\\r=\r\n\\p=\r\n\\a=\r\n\\}=e");
    // The index holds its two header lines and no entry.
    const std::string stored = qvtest::ReadText(P("tmp/y/transcript.eex"));
    std::vector<uint8_t> plain = QVFC::Base64ToBytes(stored.data(), stored.size());
    const uint8_t key[] = {0x8e, 0x2f, 0xd4, 0x5a, 0x0b, 0x6c, 0x91, 0x37};
    QVFC::LBlowfish cipher;
    cipher.SetKey(key, 8);
    cipher.Decrypt(plain.data(), int64_t(plain.size()));
    std::string text(plain.begin(), plain.end());
    EXPECT_EQ(text.rfind("\\f=", 0), 0u);
    // All trailing blanks may go here, since the real text ends with a line feed.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    // The fingerprint differs from transcript to transcript, so the comparison starts at the line
    // feed behind it and shows that nothing follows the version line.
    EXPECT_EQ(text.substr(text.find('\n')), "\n\\v=1.0\n");
    // The stored length must be a whole number of cipher blocks.
    EXPECT_EQ(plain.size() % 8, 0u);
    EXPECT_EQ(CodeOf([&] { CPubCaseExportQEF().ExportFromBundle(P("out/x.qef"), &Bundle(), Id("nope")); }),
              CCaseExportException::kInvalidData);
}

TEST_F(CaseExportTest, ExhibitsOfOneNameKeepTheirOwnFiles)
{
    // A second text exhibit named like the first: both files are packed.
    const std::string other = "cc000000-0000-4000-8000-0000000000c3";
    // Gives the second exhibit a native file of the same name, brief.txt. The first keeps it and
    // the second is packed as brief_2.txt.
    AddDocument(other, "Alpha");
    // A link to an exhibit no longer in the bundle packs nothing, nor does
    // one whose id would reach outside the Exhibits folder.
    qvtest::WriteText(m_folder + "/outside.pex", qvtest::ReadText(ExhibitFile(kTextExhibit)));
    WriteLinks(kPtfTx, {LinkElement(kTextExhibit, 0, 1, 0, 0, 1, 14), LinkElement(other, 0, 5, 0, 0, 5, 3),
                     LinkElement("dd000000-0000-4000-8000-0000000000d4", 0, 7, 0, 0, 7, 4),
                     LinkElement("../outside", 0, 8, 0, 0, 8, 4),
                     LinkElement(kPtfImageExhibit, 0, 6, 2, 0, 6, 4)});
    // An exhibit without a name is packed under its id.
    CPexAuxData aux;
    // Name is left empty, so the exporter has to fall back to the id. The old exhibit file is
    // removed and rebuilt in place, while its bundle record stays.
    aux.GUID = kPtfImageExhibit;
    imagetest::WriteBilevelTiff(P("tmp/one.tif"), 32, 32, 1, 0);
    ASSERT_EQ(std::remove(ExhibitFile(kPtfImageExhibit).c_str()), 0);
    ASSERT_EQ(CPEXFileFactory::ConstructImagePEXFileFromFile(ExhibitFile(kPtfImageExhibit), P("tmp/one.tif"), &aux, 1, ""),
              kPexBuildOk);
    const std::string target = P("out/same.qef");
    CPubCaseExportQEF().ExportFromBundle(target, &Bundle(), Id(kPtfTx));
    const std::string zip = P("tmp/same.zip");
    qvtest::WriteText(zip, ArchiveOf(target));
    if (!qvtest::ToolOrSkip("unzip"))
        return;
    ASSERT_TRUE(qvtest::RunToolText({"unzip", "-q", zip, "-d", P("tmp/z")}).has_value());
    const std::string list = qvtest::ReadText(P("tmp/z/transcript.exh"));
    EXPECT_NE(list.find("\\p=brief.txt\r\n"), std::string::npos);
    EXPECT_NE(list.find("\\p=brief_2.txt\r\n"), std::string::npos);
    EXPECT_TRUE(qvtest::Exists(P("tmp/z/brief_2.txt")));
    EXPECT_NE(list.find(std::string("\\p=") + kPtfImageExhibit + ".tif\r\n"), std::string::npos) << list;
    // Five links, of which two pack nothing, leave three entries of five lines each.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 15) << list;
}

// A PDF exhibit is packed as its PDF, named in lower case without a
// second ".pdf".
TEST_F(CaseExportTest, PdfExhibitsArePackedAsTheirPdf)
{
    const std::string pdf = "ee000000-0000-4000-8000-0000000000e5";
    // Only the opening marks it as a PDF. The rest is plain text, enough to show that the stored
    // bytes come out unchanged.
    qvtest::WriteText(P("tmp/scan.pdf"), "%PDF-1.4 stored bytes");
    CPexAuxData aux;
    aux.GUID = pdf;
    // The trailing blank and the capital letters are both there to be cleaned: the name must
    // become "scan report.pdf" and must not gain a second extension.
    aux.Name = "Scan Report.PDF ";
    ASSERT_EQ(CPEXFileFactory::ConstructImagePEXFileFromFile(ExhibitFile(pdf), P("tmp/scan.pdf"), &aux, 1, ""),
              kPexBuildOk);
    CPubBundleExhibit exhibit;
    exhibit.strGuid = pdf;
    ASSERT_TRUE(Bundle().AddExhibit(exhibit));
    // The second text holds a line feed of its line: a blank in the list.
    WriteLinks(kPtfTx, {LinkElement(pdf, 0, 1, 0, 0, 1, 7), LinkElement(pdf, 0, 2, 4, 0, 2, 11)});
    const std::string target = P("out/pdf.qef");
    CPubCaseExportQEF().ExportFromBundle(target, &Bundle(), Id(kPtfTx));
    const std::string zip = P("tmp/pdf.zip");
    qvtest::WriteText(zip, ArchiveOf(target));
    if (!qvtest::ToolOrSkip("unzip"))
        return;
    const auto stored = qvtest::RunToolText({"unzip", "-p", zip, "scan report.pdf"});
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, "%PDF-1.4 stored bytes");
    const auto list = qvtest::RunToolText({"unzip", "-p", zip, "transcript.exh"});
    ASSERT_TRUE(list.has_value());
    // Two link texts make two entries, and both name the same packed file.
    EXPECT_EQ(*list, "\\{=e\r\n\\r=Exhibit\r\n\\p=scan report.pdf\r\n\\a=\r\n\\}=e\r\n"
                     "\\{=e\r\n\\r=At home\r\n\\p=scan report.pdf\r\n\\a=\r\n\\}=e\r\n");
}

// A native file whose stored name is a folder step is packed under the
// exhibit's id, inside the package.
TEST_F(CaseExportTest, NativeFileNamesStayInsideThePackage)
{
    std::unique_ptr<CPEXFile> pex = CPEXFileFactory::OpenPEXFile(ExhibitFile(kTextExhibit));
    ASSERT_TRUE(pex);
    CPexAuxData aux;
    ASSERT_TRUE(pex->ReadAuxData(&aux, 0xFFFFFFFFu));
    // Closes the exhibit file before it is copied and replaced further down.
    pex.reset();
    ASSERT_FALSE(aux.Pages.empty());
    // When the folders are cut off at the backslashes, only ".." is left, which is a folder step
    // and no file name.
    aux.Pages.front()->Original = "C:\\docs\\..";
    // The changed copy goes to a second path, because its source is the exhibit being read; the
    // rename then puts it in the place of the original.
    ASSERT_TRUE(CPEXFileFactory::SavePEXCopy(ExhibitFile(kTextExhibit), P("tmp/renamed.pex"), &aux, ""));
    ASSERT_EQ(std::rename(P("tmp/renamed.pex").c_str(), ExhibitFile(kTextExhibit).c_str()), 0);
    WriteLinks(kPtfTx, {LinkElement(kTextExhibit, 0, 1, 0, 0, 1, 7)});
    const std::string target = P("out/dots.qef");
    CPubCaseExportQEF().ExportFromBundle(target, &Bundle(), Id(kPtfTx));
    const std::string zip = P("tmp/dots.zip");
    qvtest::WriteText(zip, ArchiveOf(target));
    if (!qvtest::ToolOrSkip("unzip"))
        return;
    // The id alone is the member's name, with no extension added.
    const auto stored = qvtest::RunToolText({"unzip", "-p", zip, kTextExhibit});
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, "The brief.");
}

// An exhibit list that cannot be written ends the export: no package
// without its list and index.
TEST_F(CaseExportTest, AnUnwritableExhibitListFailsTheExport)
{
    // The function answers each file operation with an error number, or 0 to let it through. Only
    // creating the exhibit list fails, so the error must come from that one file while the steps
    // before it work.
    platform::fs::FaultScope faults([](platform::fs::Op op, const std::string& path, int64_t, size_t) {
        return op == platform::fs::Op::Create && path.find("transcript.exh") != std::string::npos ? EACCES : 0;
    });
    // Routes file access through faults until the test ends. It is declared after faults, so it is
    // taken out first and does not outlive the object it refers to.
    platform::fs::ScopedFileSystem installed(faults);
    EXPECT_EQ(CodeOf([&] { CPubCaseExportQEF().ExportFromBundle(P("out/nolist.qef"), &Bundle(), Id(kPtfTx)); }),
              CCaseExportException::kFileIO);
    EXPECT_FALSE(qvtest::Exists(P("out/nolist.qef")));
}

// ---------------------------------------------------------------- cancel and failed writes

TEST_F(CaseExportTest, CancelLeavesNoTargetAndKeepsAnOldOne)
{
    ASSERT_EQ(mkdir(P("scratch").c_str(), 0700), 0);
    // Sends the working folders of the export into scratch, where the test can look for what is
    // left of them.
    qvtest::ScopedEnv scratch{"TMPDIR", P("scratch")};
    // The export's working folder (the one holding "members") is gone;
    // the image library may keep a folder of its own for the process.
    auto scratchLeft = [&] {
        std::vector<std::string> names;
        EXPECT_EQ(platform::fs::System().ListFolder(P("scratch").c_str(), names), 0);
        size_t working = 0;
        for (const std::string& name : names)
            working += qvtest::Exists(P("scratch/") + name + "/members") ? 1 : 0;
        return working;
    };
    // The steps run from the first status of an export to its last. Even a cancel at the last one
    // must leave neither a package nor a working folder.
    for (const char* step : {"Writing transcript", "Exporting exhibit 2", "Writing QEF file", "Cleaning up"}) {
        std::string wanted = step;
        CPubCaseExportQEF exporter;
        exporter.SetProgressCallback(&CancelAt, &wanted);
        EXPECT_EQ(CodeOf([&] { exporter.ExportFromBundle(P("out/c.qef"), &Bundle(), Id(kPtfTx)); }),
                  CCaseExportException::kCancelled)
            << step;
        EXPECT_FALSE(qvtest::Exists(P("out/c.qef"))) << step;
        EXPECT_EQ(scratchLeft(), 0u) << step;
    }
    qvtest::WriteText(P("out/old.qef"), "the old package");
    // The cancel comes at the latest step, when a new package would already have been prepared,
    // and the old file must still be whole.
    std::string wanted = "Cleaning up";
    CPubCaseExportQEF exporter;
    exporter.SetProgressCallback(&CancelAt, &wanted);
    EXPECT_EQ(CodeOf([&] { exporter.ExportFromBundle(P("out/old.qef"), &Bundle(), Id(kPtfTx)); }),
              CCaseExportException::kCancelled);
    EXPECT_EQ(qvtest::ReadText(P("out/old.qef")), "the old package");
    CStdFolderFileList left;
    left.Collect(P("out") + "/", "", "*.*");
    // The one file is the old package, so no temporary file has been left beside the target
    // either.
    EXPECT_EQ(left.GetFiles().size(), 1u);
}

TEST_F(CaseExportTest, FailedWritesRaiseTheExportErrorAndKeepTheTarget)
{
    int round = 0;
    // Changes the case name before each attempt. A portable transcript carries that name, so a new
    // one differs from the old file and a target that was kept can be told from one that was
    // replaced.
    auto rename = [&] {
        CCaseDescriptor descriptor = Bundle().GetCaseDescriptor();
        descriptor.strCaseName = "Case " + std::to_string(++round);
        Bundle().SetCaseDescriptor(descriptor);
    };
    // Runs one export and answers whether it succeeded. An export exception must carry kFileIO,
    // whatever operation failed; an exception of another type is not caught and ends the test. The
    // rvalue reference lets callers pass a temporary exporter of each format.
    auto attempt = [&](CPubCaseExportBase&& exporter, const std::string& path) {
        rename();
        try {
            exporter.ExportFromBundle(path, &Bundle(), Id(kPtfTx));
            return true;
        } catch (CCaseExportException* caught) {
            const auto e = TakeException(caught);
            EXPECT_EQ(e->GetCode(), CCaseExportException::kFileIO) << e->GetDetails();
            return false;
        }
    };
    // The transcript has no video here, so each format writes one file.
    ASSERT_EQ(std::remove((m_folder + "/Video/" + kPtfTx + ".xml").c_str()), 0);
    // Each run gets a name, a function that writes a good file into a folder and returns its path,
    // and one that tries again on a given path and tells whether it worked. The second goes
    // through attempt, so a failure is also checked for its code.
    qvtest::RunWriterConformance({"portable transcript",
                                  [&](const std::string& folder) {
                                      EXPECT_TRUE(attempt(CPubCaseExportPTF(), folder + "/t.ptf"));
                                      return folder + "/t.ptf";
                                  },
                                  [&](const std::string& path) { return attempt(CPubCaseExportPTF(), path); }});
    qvtest::RunWriterConformance({"portable case",
                                  [&](const std::string& folder) {
                                      EXPECT_TRUE(attempt(CPubCaseExportPCF(), folder + "/t.pcf"));
                                      return folder + "/t.pcf";
                                  },
                                  [&](const std::string& path) { return attempt(CPubCaseExportPCF(), path); }});
    // The package is built from several member files, so failures can strike while those are
    // written as well as at the target; each must end in the same error code.
    qvtest::RunWriterConformance({"exchange package",
                                  [&](const std::string& folder) {
                                      EXPECT_TRUE(attempt(CPubCaseExportQEF(), folder + "/t.qef"));
                                      return folder + "/t.qef";
                                  },
                                  [&](const std::string& path) { return attempt(CPubCaseExportQEF(), path); }});
}

}  // namespace
