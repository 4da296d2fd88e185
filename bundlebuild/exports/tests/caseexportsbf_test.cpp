// The Summation folder package: the archive's entries read back with
// unzip and zipinfo, traninfo.xml checked by xmllint, the numbered text's
// edge cases, and an archive that a cancel or a failed write leaves alone.
#include "bundlebuild/exports/caseexportsbf.h"

#include "bundlebuild/exports/tests/casefixture.h"
#include "platform/fs/faultfs.h"
#include "platform/registry/registry.h"
#include "transcript/sessionmgr.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace caseexporttest;
using platform::fs::Call;
using platform::fs::Fault;
using platform::fs::FaultyFileSystem;
using platform::fs::Op;

// Each test fills the fixture's bundle first, then exports it and judges the archive by what
// outside tools read from it. Export gives the exception or null, Entries gives the names in the
// archive, and Entry gives one file's contents.
class SbfExportTest : public CaseExportFixture {
protected:
    // A new exporter serves each call, so no callback or state carries over from one export to the
    // next. Null means success; RunExport catches only CCaseExportException pointers, so anything
    // else thrown reaches the test itself. Without a log no callback is set, and the export cannot
    // be cancelled.
    CaughtException<CCaseExportException> Export(const std::string& path, const CContentId& id,
                                                 ProgressLog* log = nullptr)
    {
        return RunExport([&] {
            CPubCaseExportSBF exporter;
            if (log)
                exporter.SetProgressCallback(&ProgressLog::Callback, log);
            exporter.ExportFromBundle(path, &Bundle(), id);
        });
    }
    static std::vector<std::string> Entries(const std::string& archive)
    {
        // A failed zipinfo run is recorded as a test failure, and the list then comes back empty.
        const auto out = qvtest::RunToolText({"zipinfo", "-1", archive});
        EXPECT_TRUE(out.has_value());
        std::vector<std::string> names;
        size_t start = 0;
        const std::string text = out.value_or("");
        // Only names closed by a line feed are taken: "a\nb\n" gives "a" from 0 to 1, then "b"
        // from 2 to 3, and the search from 4 ends the loop.
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            names.push_back(text.substr(start, end - start));
        // Sorting frees the comparisons from the order in the archive. The order is by byte, so
        // capitals come first: "Brief", "Photo 1.tif", then "traninfo.xml".
        std::sort(names.begin(), names.end());
        return names;
    }
    // The entry whose name ends in the text.
    static std::string Entry(const std::string& archive, const std::string& ending)
    {
        return qvtest::RunToolText({"unzip", "-p", archive, "*" + ending}).value_or("<missing>");
    }
};

// One transcript with its links and video: the folder's five files, the
// numbered text, the exhibits with their aliases, the video description
// with the second video's times after the first, and every text escaped.
TEST_F(SbfExportTest, PackageOfOneTranscript)
{
    MakeBundle();
    const std::string archive = Out("depo.sbf");
    ProgressLog log;
    const auto error = Export(archive, CContentId(7, kTx), &log);
    ASSERT_EQ(error, nullptr) << error->GetUserString();

    // The expected name comes from the exporter's own base class, so this test pins the folder
    // layout, not which characters are replaced.
    const std::string name = CPubCaseExportBase::SanitizeFileName(kAwkwardName, '_');
    // The backslashes are part of the entry names, and the folder carries the ".txt" of the
    // transcript's name as well.
    const std::string prefix = "Transcript\\" + name + ".txt\\";
    EXPECT_EQ(Entries(archive), (std::vector<std::string>{prefix + "Brief", prefix + name + ".txt",
                                                          prefix + "Photo 1.tif", prefix + "traninfo.xml",
                                                          prefix + "videoinfo.svi"}));

    const std::string text = Entry(archive, name + ".txt");
    const std::string start = "00001\r\n 1    Q.  Where were you on page 1?\r\n 2    A.  At home.\r\n 3    Q.";
    EXPECT_EQ(text.substr(0, start.size()), start);
    EXPECT_NE(text.find("\r\n00003\r\n 1    Q.  Where were you on page 3?\r\n"), std::string::npos);

    const std::string info = Entry(archive, "traninfo.xml");
    if (qvtest::ToolOrSkip("xmllint")) {
        // With --noout xmllint prints nothing for well-formed input, so the check asks whether
        // there is an answer, not what it says.
        EXPECT_TRUE(qvtest::RunToolText({"xmllint", "--noout", "-"}, qvtest::Bytes(info.begin(), info.end()))
                        .has_value())
            << info;
    }
    // The opening tag is 22 characters; the line end and the tab make 25.
    EXPECT_EQ(info.substr(0, 25), "<traninfo version=\"1\">\r\n\t");
    EXPECT_NE(info.find("<description>O&apos;Brien &quot;Jr&quot;; DROP TABLE Main; -- &amp; &lt;Co&gt;"
                        "</description>"),
              std::string::npos);
    const size_t photo = info.find("\t\t\t<exhibit file=\"Photo 1.tif\">\r\n\t\t\t\t<aliases>\r\n");
    const size_t brief = info.find("\t\t\t<exhibit file=\"Brief\">");
    // The two positions bound the alias counts below, so the test stops here if either is missing.
    ASSERT_NE(photo, std::string::npos);
    ASSERT_NE(brief, std::string::npos);
    EXPECT_LT(photo, brief);
    // Two links over the same words give one alias.
    auto aliasesIn = [&](size_t from, size_t to) {
        // The search text has its closing bracket, so the enclosing "<aliases>" is not counted.
        // The range takes in from and leaves out to.
        size_t count = 0;
        for (size_t at = info.find("<alias>", from); at != std::string::npos && at < to;
             at = info.find("<alias>", at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(aliasesIn(photo, brief), 1u);
    EXPECT_EQ(aliasesIn(brief, info.size()), 1u);

    const std::string video = Entry(archive, "videoinfo.svi");
    // The first source lies in the test's own folder, so its sourcesubdir changes with each run
    // and must be built here.
    const std::string media = P("media");
    EXPECT_EQ(video,
              "<videotranscript date=\"03/07/2010\" firstname=\"Ann\" lastname=\"Smith\" "
              "provider=\"Court Reporters &amp; Co\">\r\n"
              "\t<video file=\"tape1.mpg\" sourcevolume=\"DISC1\" startoffset=\"0.000\" endoffset=\"3730.0000\" "
              "id=\"1\" sourcesubdir=\"" + media + "\"/>\r\n"
              "\t<video file=\"tape2.mpg\" sourcevolume=\"UNKNOWN\" startoffset=\"3730.000\" endoffset=\"3760.0000\" "
              "id=\"2\" sourcesubdir=\"\\depo\"/>\r\n"
              "\t<body>\r\n"
              "\t\t<line page=\"1\" line=\"1\" offset=\"0.000\" videoid=\"1\"/>\r\n"
              "\t\t<line page=\"1\" line=\"3\" offset=\"5.000\" videoid=\"1\"/>\r\n"
              "\t\t<line page=\"1\" line=\"4\" offset=\"3723.500\" videoid=\"1\"/>\r\n"
              "\t\t<line page=\"1\" line=\"5\" offset=\"3730.000\" videoid=\"1\"/>\r\n"
              "\t\t<line page=\"1\" line=\"5\" offset=\"3730.000\" videoid=\"1\"/>\r\n"
              "\t\t<line page=\"2\" line=\"1\" offset=\"3730.000\" videoid=\"2\"/>\r\n"
              "\t\t<line page=\"2\" line=\"2\" offset=\"3735.000\" videoid=\"2\"/>\r\n"
              "\t\t<line page=\"2\" line=\"3\" offset=\"3760.000\" videoid=\"2\"/>\r\n"
              "\t\t<line page=\"2\" line=\"3\" offset=\"3760.000\" videoid=\"2\"/>\r\n"
              "\t</body>\r\n</videotranscript>\r\n");
    EXPECT_EQ(Entry(archive, "Brief"), "The brief.");

    // The last exhibit begun is left as a trace in the registry.
    using namespace platform::registry;
    HKEY key = nullptr;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "Software\\Sandorian\\Sandorian Viewer\\Support", KEY_READ, &key),
              ERROR_SUCCESS);
    std::vector<uint8_t> value;
    EXPECT_EQ(QueryValue(key, "SBFExportExhibit", nullptr, &value), ERROR_SUCCESS);
    CloseKey(key);
    // The length 6 takes in the terminating zero, so the stored value must hold the five letters
    // and their terminator.
    EXPECT_EQ(std::string(value.begin(), value.end()), std::string("Brief", 6));

    std::vector<std::string> statuses;
    for (const auto& report : log.reports)
        statuses.push_back(report.status);
    // The number and order of the reports are pinned, while their titles and percentages are not
    // compared.
    EXPECT_EQ(statuses, (std::vector<std::string>{"Writing transcript...", "Writing transcript...",
                                                  "Writing transcript...", "Exporting exhibit 1 of 2 - Photo 1 ...",
                                                  "Exporting exhibit 2 of 2 - Brief ...", "Writing SBF file...",
                                                  "Cleaning up..."}));
}

// An id that names no transcript exports every transcript; one without
// video and without links gets neither file nor exhibits part.
TEST_F(SbfExportTest, EveryTranscriptWhenTheIdNamesNone)
{
    MakeBundle("Day one");
    // The second transcript gets neither a video document nor a link document.
    AddTranscript(kTx2, "Day two", 8, false);
    const std::string archive = Out("all.sbf");
    const auto error = Export(archive, CContentId(-1, "no such transcript"));
    ASSERT_EQ(error, nullptr) << error->GetUserString();
    const std::vector<std::string> entries = Entries(archive);
    // Five entries belong to "Day one" and two to "Day two": its text and its traninfo.xml.
    EXPECT_EQ(entries.size(), 7u) << testing::PrintToString(entries);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "Transcript\\Day two.txt\\Day two.txt"), entries.end());
    EXPECT_EQ(std::find(entries.begin(), entries.end(), "Transcript\\Day two.txt\\videoinfo.svi"), entries.end());
    // Both folders hold a traninfo.xml, so the folder name is needed to pick one. The question
    // mark matches the backslash, which unzip's patterns would otherwise read as an escape.
    const std::string info = Entry(archive, "Day two.txt?traninfo.xml");
    // The whole document is compared, which also proves that no exhibits part was written.
    EXPECT_EQ(info, "<traninfo version=\"1\">\r\n\t<transcript file=\"Day two.txt\">\r\n\t\t<transcriptproperties>"
                    "\r\n\t\t\t<description>Day two</description>\r\n\t\t</transcriptproperties>\r\n\t</transcript>"
                    "\r\n</traninfo>\r\n");
}

// An archive path in Windows-1252 is written under its UTF-8 name, the
// path converted once.
TEST_F(SbfExportTest, ArchiveNameWithAnAccent)
{
    MakeBundle();
    const auto error = Export(Out("D\xC9POSITION.sbf"), CContentId(7, kTx));
    ASSERT_EQ(error, nullptr) << error->GetUserString();
    // C9 is the accented E in Windows-1252 and C3 89 the same letter in UTF-8. Converting a second
    // time would give C3 83 E2 80 B0 instead. The full listing also shows that nothing else stays
    // in the folder.
    EXPECT_EQ(Names(P("out")), std::vector<std::string>{"D\xC3\x89POSITION.sbf"});
    EXPECT_EQ(Entries(Out("D\xC3\x89POSITION.sbf")).size(), 5u);
}

// A cancel at any step, or a write refused while the folders are made or
// the archive replaces the old one, leaves the old archive as it was.
TEST_F(SbfExportTest, CancelOrFailureKeepsTheOldArchive)
{
    MakeBundle("Day one");
    const std::string archive = Out("depo.sbf");
    // The old file need not be a real archive: plain text is enough to show any change.
    qvtest::WriteText(archive, "the old package");
    for (const char* step : {"Writing transcript", "Exporting exhibit 2", "Writing SBF file"}) {
        SCOPED_TRACE(step);
        ProgressLog log;
        // The log cancels at the first status containing this text, so "Exporting exhibit 2" stops
        // the export once the first exhibit has been reported.
        log.cancelAt = step;
        const auto error = Export(archive, CContentId(7, kTx), &log);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetCode(), CCaseExportException::kCancelled);
        EXPECT_EQ(qvtest::ReadText(archive), "the old package");
    }
    // Each rule fails one kind of call and lets the others through: writes to a path containing
    // "traninfo" find the disk full, and a rename onto depo.sbf gives an I/O error when the new
    // archive is already there to be moved.
    struct Case {
        const char* name;
        std::function<Fault(const Call&)> rule;
    } cases[] = {
        {"traninfo.xml", [](const Call& c) { return c.op == Op::Write && c.path.find("traninfo") != std::string::npos
                                                    ? Fault::Error(ENOSPC) : Fault::None(); }},
        {"archive", [](const Call& c) { return c.op == Op::Rename && c.target.find("depo.sbf") != std::string::npos
                                               ? Fault::Error(EIO) : Fault::None(); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Declared outside the block so that it outlives the faulty file system; the checks below
        // then read the folder without faults.
        CaughtException<CCaseExportException> error;
        {
            FaultyFileSystem fs(row.rule);
            error = Export(archive, CContentId(7, kTx));
        }
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetCode(), CCaseExportException::kFileIO);
        EXPECT_EQ(qvtest::ReadText(archive), "the old package");
        // The old archive must also be alone, with no partly written file left beside it.
        EXPECT_EQ(Names(P("out")), std::vector<std::string>{"depo.sbf"});
    }
}

// The numbered text: blank lines take no number, a line's own line feeds
// continue indented by six blanks, trailing blanks go, and a page is
// headed by its printed number.
TEST_F(SbfExportTest, NumberedText)
{
    std::vector<std::unique_ptr<CTranscriptPage>> pages;
    // The page has index 0 but printed number 7, so the heading "00007" shows which of the two is
    // used.
    auto page = std::make_unique<CTranscriptPage>(0, 7);
    page->AddLine(1, "Q.  First");
    page->AddLine(2, "");
    page->AddLine(3, "    ");
    // The line number takes two columns and four blanks follow it, so the six blanks put "parts"
    // directly under "A.".
    page->AddLine(4, "A.  Two\nparts  ");
    page->AddLine(5, "Last");
    pages.push_back(std::move(page));
    CTXAuxData aux;
    const std::string path = P("tmp/numbered.ptx");
    ASSERT_TRUE(WriteTranscriptPages(P("tmp"), path, std::move(pages), aux));
    CTXSessionMgr sessions;
    CTXFile* transcript = sessions.OpenSession(path);
    ASSERT_NE(transcript, nullptr);
    // The text is made from the open session alone, without a bundle or an archive, and is kept as
    // a string before the session closes.
    const std::string text = CPubCaseExportSBF::TranscriptText(*transcript);
    EXPECT_TRUE(sessions.CloseSession(transcript));
    EXPECT_EQ(text, "00007\r\n 1    Q.  First\r\n 2    A.  Two\r\n      parts\r\n 3    Last\r\n");
}

}  // namespace
