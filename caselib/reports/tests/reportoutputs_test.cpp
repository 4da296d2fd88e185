// The report engine's folders and outputs: the report folders and their
// set-up, the XSL parameters and the transform into the output file, the
// delimited append, the HTML save-as and the single-file web archive (read
// back with Python's MIME parser).
#include "caselib/reports/reportengineex.h"

#include "binderdb/binderdb.h"
#include "caselib/reports/filestreamsd.h"
#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"
#include "util/xsltransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char kOutGuid[] = "{c0000000-0000-0000-0000-000000000003}";

std::string Param(const CXslParamList& params, const std::string& name) {
    const std::string* value = params.Find(name);
    return value ? *value : "<none>";
}

class ReportOutputsTest : public ::testing::Test {
protected:
    void TearDown() override {
        CReportEngineEx::SetProgramXmlFolder("");
        SetFileStreamFactory({});
    }
    std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }
    void Write(const std::string& name, const std::string& text) {
        fs::create_directories(fs::path(Path(name)).parent_path());
        qvtest::WriteText(Path(name), text);
    }

    // The user's own folder below tmp/, named here as the engine must name it.
    std::string UserFolder() const { return Path("tmp/qvreports-") + std::to_string(::geteuid()) + "/"; }

    qvtest::TempDir m_dir{"qvreportout-"};
    CBinderDB m_db;
};

// A given folder gets its separator and is used as it is, with nothing made
// in it; without one the report folder lies below the temporary folder, is
// made with its picture folders and gets the definition file and the
// standard pictures once.
TEST_F(ReportOutputsTest, ReportFolders) {
    CReportEngineEx given(&m_db, kOutGuid, Path("given").c_str(), nullptr, nullptr, false);
    EXPECT_EQ(given.GetReportFolder(), Path("given/"));
    EXPECT_EQ(given.GetReportsBaseFolder(), Path("given/"));
    EXPECT_EQ(given.GetTempImagesFolder(), Path("given/TempImages/"));
    EXPECT_EQ(given.GetReportXmlPath("r"), Path("given/r.xml"));
    EXPECT_EQ(given.GetReportHtmlPath("r"), Path("given/r.html"));
    EXPECT_TRUE(given.SetupReportDirectories());
    EXPECT_FALSE(fs::exists(Path("given")));

    fs::create_directories(Path("tmp"));
    qvtest::ScopedEnv tmp("TMPDIR", Path("tmp/"));
    Write("xml/result2002_10_23.dtd", "<!ELEMENT a ANY>");
    Write("xml/Images/RptTranscript.bmp", "BM1");
    CReportEngineEx::SetProgramXmlFolder(Path("xml"));
    CReportEngineEx engine(&m_db, kOutGuid, nullptr, nullptr, nullptr, false);
    const std::string folder = UserFolder() + "QVNGReports/" + kOutGuid + "/";
    EXPECT_EQ(engine.GetReportFolder(), folder);
    EXPECT_EQ(engine.GetImagesFolder(), folder + "Images/");
    ASSERT_TRUE(engine.SetupReportDirectories());
    EXPECT_TRUE(qvtest::IsFolder(folder + "TempImages"));
    EXPECT_EQ(qvtest::ReadText(folder + "result2002_10_23.dtd"), "<!ELEMENT a ANY>");
    EXPECT_EQ(qvtest::ReadText(folder + "Images/RptTranscript.bmp"), "BM1");

    // A second run of the GUID copies nothing again.
    Write("xml/result2002_10_23.dtd", "changed");
    Write("xml/Images/RptTranscript.bmp", "changed");
    ASSERT_TRUE(engine.SetupReportDirectories());
    EXPECT_EQ(qvtest::ReadText(folder + "result2002_10_23.dtd"), "<!ELEMENT a ANY>");
    EXPECT_EQ(qvtest::ReadText(folder + "Images/RptTranscript.bmp"), "BM1");

    // Without the definition file to copy, the set-up fails and says so.
    CReportEngineEx other(&m_db, "{other}", nullptr, nullptr, nullptr, false);
    fs::remove(Path("xml/result2002_10_23.dtd"));
    qvtest::LogWatch log;
    EXPECT_FALSE(other.SetupReportDirectories());
    EXPECT_NE(log.Text().find("Unable to copy report files to temp directory"), std::string::npos);
}

// The user's folder and the base in it are 0700 and the user's own; a
// second engine of the same GUID finds the report folder and its files.
TEST_F(ReportOutputsTest, DefaultReportFolderIsPrivateAndReused) {
    fs::create_directories(Path("tmp"));
    ::chmod(Path("tmp").c_str(), 01777);
    qvtest::ScopedEnv tmp("TMPDIR", Path("tmp"));
    Write("xml/result2002_10_23.dtd", "<!ELEMENT a ANY>");
    Write("xml/Images/RptTranscript.bmp", "BM1");
    CReportEngineEx::SetProgramXmlFolder(Path("xml"));
    {
        CReportEngineEx first(&m_db, kOutGuid, nullptr, nullptr, nullptr, false);
        ASSERT_TRUE(first.SetupReportDirectories());
        qvtest::WriteText(first.GetReportXmlPath("page"), "<r/>");
    }
    for (const std::string& folder : {UserFolder(), UserFolder() + "QVNGReports"}) {
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
        EXPECT_EQ(st.st_uid, ::geteuid()) << folder;
    }
    CReportEngineEx second(&m_db, kOutGuid, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(second.GetReportFolder(), UserFolder() + "QVNGReports/" + kOutGuid + "/");
    ASSERT_TRUE(second.SetupReportDirectories());
    EXPECT_EQ(qvtest::ReadText(second.GetReportXmlPath("page")), "<r/>");

    // A folder of ours left with wider rights is narrowed.
    ::chmod(UserFolder().c_str(), 0755);
    ASSERT_TRUE(second.SetupReportDirectories());
    struct stat st {};
    ASSERT_EQ(::stat(UserFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// What another user could have put where the user's folder or the base
// belongs (a link to a folder of theirs, a folder of theirs, a file) is
// refused: the set-up fails and nothing is written through it, and a
// delete removes nothing through it.
TEST_F(ReportOutputsTest, PlantedReportFolderIsRefused) {
    Write("xml/result2002_10_23.dtd", "<!ELEMENT a ANY>");
    Write("xml/Images/RptTranscript.bmp", "BM1");
    CReportEngineEx::SetProgramXmlFolder(Path("xml"));
    struct Case {
        const char* name;
        std::string where;  // relative to the user's folder: "" is the folder itself
        int kind;           // 0 a link to a planted folder, 1 a folder of another user, 2 a file
    };
    const Case cases[] = {
        {"user folder a link", "", 0},
        {"base a link", "QVNGReports", 0},
        {"user folder of another user", "", 1},
        {"base of another user", "QVNGReports", 1},
        {"user folder a file", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Path("tmp"));
        fs::remove_all(Path("planted"));
        fs::create_directories(Path("tmp"));
        // The planted folder holds the GUID's folder at either level a link
        // could lead to.
        for (const std::string& f : {std::string("planted/"), std::string("planted/QVNGReports/")})
            Write(f + kOutGuid + "/keep.txt", "theirs");
        qvtest::ScopedEnv tmp("TMPDIR", Path("tmp"));
        const std::string user = UserFolder();
        if (!c.where.empty()) {
            ASSERT_EQ(::mkdir(user.c_str(), 0700), 0);
        }
        const std::string at = c.where.empty() ? user.substr(0, user.size() - 1) : user + c.where;
        if (c.kind == 0) {
            ASSERT_EQ(::symlink(Path("planted").c_str(), at.c_str()), 0);
        } else if (c.kind == 1) {
            ASSERT_EQ(::mkdir(at.c_str(), 0777), 0);
            if (::geteuid() != 0)
                GTEST_SKIP() << "a folder of another user needs root to make";
            ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
        } else {
            qvtest::WriteText(at, "x");
        }
        const auto before = [&] {
            std::vector<std::string> names;
            for (const auto& e : fs::recursive_directory_iterator(Path("planted")))
                names.push_back(e.path().string());
            std::sort(names.begin(), names.end());
            return names;
        }();
        qvtest::LogWatch log;
        CReportEngineEx engine(&m_db, kOutGuid, nullptr, nullptr, nullptr, false);
        EXPECT_FALSE(engine.SetupReportDirectories());
        EXPECT_NE(log.Text().find("Unable to create report directory"), std::string::npos) << log.Text();
        engine.DeleteReport(kOutGuid);
        std::vector<std::string> after;
        for (const auto& e : fs::recursive_directory_iterator(Path("planted")))
            after.push_back(e.path().string());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
        if (c.kind == 1) {
            std::vector<std::string> inside;
            for (const auto& e : fs::directory_iterator(at))
                inside.push_back(e.path().string());
            EXPECT_TRUE(inside.empty());
        }
    }
}

// The parameters of the kinds that differ from the rest.
TEST_F(ReportOutputsTest, XslParametersByKind) {
    CReportEngineEx engine(&m_db, kOutGuid, Path("r").c_str(), nullptr, nullptr, false);
    CReportOptionsEx options(eReportTxSummary);
    options.display.bPrintCoverPage = true;
    options.display.summaries.bIncludeCoverPage = true;
    options.display.summaries.numWhichLink = 2;
    options.display.strTitle = "It's \"mine\"";
    options.display.eSaveFileType = eReportSaveCsv;
    CReportDelimiters delimiters;
    delimiters.SetFieldDelimiter(',');
    delimiters.SetFieldSeparator1('"');
    delimiters.SetRecordTerminator1('\r');
    delimiters.SetRecordTerminator2('\n');
    delimiters.SetEmbeddedDelimiter1(0);
    delimiters.SetEmbeddedDelimiter2(';');

    // Kind 10: no general cover page, no sections, the summary's own values.
    CXslParamList summary = engine.BuildXslParams({.firstItem = 1,
                                                   .itemsPerPage = 50,
                                                   .totalItems = 120,
                                                   .reportType = eReportTxSummary,
                                                   .zoomPercent = 75,
                                                   .coverPage = true,
                                                   .delimiters = &delimiters,
                                                   .highlightOutlines = true},
                                                  options);
    EXPECT_EQ(Param(summary, "g_bCoverPage"), "0");
    EXPECT_EQ(Param(summary, "g_ShowReportBrokenIntoSections"), "0");
    EXPECT_EQ(Param(summary, "g_bTxSumCoverPage"), "1");
    EXPECT_EQ(Param(summary, "g_TxSumShowWhichExhibitPageNumbers"), "2");
    EXPECT_EQ(Param(summary, "g_szReportType"), "Transcript Summary Report");
    EXPECT_EQ(Param(summary, "g_szReportTitle"), "It's \"mine\"");
    EXPECT_EQ(Param(summary, "g_nStartItem"), "1");
    EXPECT_EQ(Param(summary, "g_nTotalItems"), "120");
    EXPECT_EQ(Param(summary, "g_nItemsPerPage"), "50");
    EXPECT_EQ(Param(summary, "g_nZoomPercent"), "75");
    EXPECT_EQ(Param(summary, "g_bExhibitHighlightOutlines"), "1");
    EXPECT_EQ(Param(summary, "g_bCharacterCSV"), "1");
    // The delimiters as their characters, a zero ending one early.
    EXPECT_EQ(Param(summary, "g_szFieldDelimiter"), ",");
    EXPECT_EQ(Param(summary, "g_szFieldSeparator"), "\"");
    EXPECT_EQ(Param(summary, "g_szRecordTerminator"), "\r\n");
    EXPECT_EQ(Param(summary, "g_szEmbeddedDelimiter"), "");
    EXPECT_EQ(Param(summary, "g_bDoContentLabel"), "<none>");
    EXPECT_EQ(Param(summary, "g_szSearchColor"), "<none>");

    // Kind 12: no delimiter parameters at all.
    CXslParamList timeline = engine.BuildXslParams({.firstItem = 1,
                                                    .itemsPerPage = 50,
                                                    .totalItems = 120,
                                                    .reportType = eReportCaseTimeline,
                                                    .coverPage = true,
                                                    .delimiters = &delimiters},
                                                   options);
    for (const char* name : {"g_szFieldDelimiter", "g_szFieldSeparator", "g_szEmbeddedDelimiter",
                             "g_szSubFieldDelimiter", "g_szRecordTerminator"})
        EXPECT_EQ(timeline.Count(name), 0u) << name;
    EXPECT_EQ(Param(timeline, "g_bCoverPage"), "1");
    EXPECT_EQ(Param(timeline, "g_ShowReportBrokenIntoSections"), "1");
    EXPECT_EQ(Param(timeline, "g_TxSumShowBody"), "<none>");

    // Kind 8: the case's auto-tag colour (red in the low byte) as #RRGGBB;
    // kind 13: no content label; a field separator text given wins.
    m_db.SetAutoTagColor(0x00332211);
    CXslParamList autoTag = engine.BuildXslParams({.firstItem = 1,
                                                   .itemsPerPage = 1,
                                                   .totalItems = 1,
                                                   .reportType = eReportAutoTag,
                                                   .delimiters = &delimiters,
                                                   .excludeAppLinks = true,
                                                   .fieldSeparator = "|"},
                                                  options);
    EXPECT_EQ(Param(autoTag, "g_szSearchColor"), "#112233");
    EXPECT_EQ(Param(autoTag, "g_bExcludeAppLinks"), "1");
    EXPECT_EQ(autoTag.Count("g_szFieldSeparator"), 2u);
    EXPECT_EQ(Param(autoTag, "g_szFieldSeparator"), "|");
    EXPECT_EQ(Param(autoTag, "g_bCoverPage"), "0");
    CXslParamList keyFacts = engine.BuildXslParams(
        {.firstItem = 1, .itemsPerPage = 1, .totalItems = 1, .reportType = eReportKeyFacts}, options);
    EXPECT_EQ(Param(keyFacts, "g_bDoContentLabel"), "0");
    EXPECT_EQ(Param(keyFacts, "g_szReportType"), "Key Facts Report");
    EXPECT_EQ(keyFacts.Count("g_szFieldDelimiter"), 0u);
}

// The result XML through an XSL file into HTML, read back with xmllint; a
// missing XSL file and a stream that cannot be made fail with their
// messages; a transform that fails leaves an earlier output as it was.
TEST_F(ReportOutputsTest, FinalReportTransform) {
    Write("xsl/result.xsl",
          "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
          "<xsl:output method=\"html\"/><xsl:param name=\"g_szReportType\"/><xsl:param name=\"g_szReportTitle\"/>"
          "<xsl:param name=\"g_nTotalItems\"/><xsl:template match=\"/\"><html><body>"
          "<h1><xsl:value-of select=\"$g_szReportType\"/></h1><h2><xsl:value-of select=\"$g_szReportTitle\"/></h2>"
          "<p id=\"n\"><xsl:value-of select=\"$g_nTotalItems\"/></p>"
          "<xsl:for-each select=\"//Item\"><p class=\"i\"><xsl:value-of select=\"@Name\"/></p></xsl:for-each>"
          "</body></html></xsl:template></xsl:stylesheet>");
    Write("xsl/broken.xsl",
          "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
          "<xsl:template match=\"/\"><xsl:message terminate=\"yes\">no</xsl:message></xsl:template>"
          "</xsl:stylesheet>");
    Write("r/report.xml", "<?xml version=\"1.0\"?><Report><Item Name=\"A &amp; B\"/><Item Name=\"C\"/></Report>");
    CReportEngineEx engine(&m_db, kOutGuid, Path("r").c_str(), Path("xsl").c_str(), nullptr, false);
    CReportOptionsEx options(eReportIssues);
    options.display.strTitle = "Smith <v> Jones";
    const std::string out = Path("r/report.html");
    ASSERT_TRUE(engine.GenerateFinalReport({.firstItem = 1,
                                            .itemsPerPage = 10,
                                            .totalItems = 2,
                                            .reportType = eReportIssues,
                                            .xslFile = "result.xsl",
                                            .xmlPath = Path("r/report.xml"),
                                            .outputPath = out},
                                           options));
    auto xpath = [&](const std::string& expression) {
        auto text = qvtest::RunToolText({"xmllint", "--html", "--nonet", "--xpath", expression, out});
        if (text && !text->empty() && text->back() == '\n')
            text->pop_back();
        return text;
    };
    EXPECT_EQ(xpath("string(//h1)").value_or("?"), "Issues Report");
    EXPECT_EQ(xpath("string(//h2)").value_or("?"), "Smith <v> Jones");
    EXPECT_EQ(xpath("string(//p[@id='n'])").value_or("?"), "2");
    EXPECT_EQ(xpath("count(//p[@class='i'])").value_or("?"), "2");
    EXPECT_EQ(xpath("string(//p[@class='i'][1])").value_or("?"), "A & B");

    const std::string before = qvtest::ReadText(out);
    {
        qvtest::LogWatch log;
        EXPECT_FALSE(engine.GenerateFinalReport({.firstItem = 1,
                                                 .itemsPerPage = 10,
                                                 .totalItems = 2,
                                                 .reportType = eReportIssues,
                                                 .xslFile = "missing.xsl",
                                                 .xmlPath = Path("r/report.xml"),
                                                 .outputPath = out},
                                                options));
        EXPECT_NE(log.Text().find("Make sure XSL file is in correct path"), std::string::npos);
    }
    {
        qvtest::LogWatch log;
        EXPECT_FALSE(engine.GenerateFinalReport({.firstItem = 1,
                                                 .itemsPerPage = 10,
                                                 .totalItems = 2,
                                                 .reportType = eReportIssues,
                                                 .xslFile = "broken.xsl",
                                                 .xmlPath = Path("r/report.xml"),
                                                 .outputPath = out},
                                                options));
        EXPECT_NE(log.Text().find("Error in XSL transform in CReportEngineEx.GenerateFinalReport"),
                  std::string::npos);
    }
    EXPECT_EQ(qvtest::ReadText(out), before);
    {
        SetFileStreamFactory([](int32_t* result) {
            *result = -2147221164;
            return std::unique_ptr<IFileStreamSD>();
        });
        qvtest::LogWatch log;
        EXPECT_FALSE(engine.GenerateFinalReport({.firstItem = 1,
                                                 .itemsPerPage = 10,
                                                 .totalItems = 2,
                                                 .reportType = eReportIssues,
                                                 .xslFile = "result.xsl",
                                                 .xmlPath = Path("r/report.xml"),
                                                 .outputPath = out},
                                                options));
        EXPECT_NE(log.Text().find("Unable to create IFileStreamSD instance in CReportCtlr.GenerateFinalReport with "
                                  "HRESULT -2147221164"),
                  std::string::npos);
    }
}

// The output reaches its file only whole: a write failing midway leaves the
// earlier output in place and the run fails.
TEST_F(ReportOutputsTest, FinalReportWriteFailureKeepsTheOldOutput) {
    Write("xsl/result.xsl",
          "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
          "<xsl:output method=\"text\"/><xsl:template match=\"/\">new output</xsl:template></xsl:stylesheet>");
    Write("r/report.xml", "<Report/>");
    Write("r/report.csv", "old output");
    CReportEngineEx engine(&m_db, kOutGuid, Path("r").c_str(), Path("xsl").c_str(), nullptr, false);
    CReportOptionsEx options(eReportCase);
    {
        platform::fs::FaultyFileSystem faults;
        faults.FailNth(platform::fs::Op::Write, 1, ENOSPC);
        EXPECT_FALSE(engine.GenerateFinalReport({.firstItem = 1,
                                                 .itemsPerPage = 1,
                                                 .totalItems = 1,
                                                 .reportType = eReportCase,
                                                 .xslFile = "result.xsl",
                                                 .xmlPath = Path("r/report.xml"),
                                                 .outputPath = Path("r/report.csv")},
                                                options));
    }
    EXPECT_EQ(qvtest::ReadText(Path("r/report.csv")), "old output");
    ASSERT_TRUE(engine.GenerateFinalReport({.firstItem = 1,
                                            .itemsPerPage = 1,
                                            .totalItems = 1,
                                            .reportType = eReportCase,
                                            .xslFile = "result.xsl",
                                            .xmlPath = Path("r/report.xml"),
                                            .outputPath = Path("r/report.csv")},
                                           options));
    EXPECT_EQ(qvtest::ReadText(Path("r/report.csv")), "new output");
}

// Appending needs an existing destination; the source is added after its
// bytes and left in place; a failed write leaves the destination intact.
TEST_F(ReportOutputsTest, AppendReportOutput) {
    Write("part.csv", "c,d\r\n");
    {
        qvtest::LogWatch log;
        EXPECT_FALSE(CReportEngineEx::AppendReportOutput(Path("none.csv"), Path("part.csv")));
        EXPECT_FALSE(fs::exists(Path("none.csv")));
        EXPECT_NE(log.Text().find("Unable to open file for append - " + Path("none.csv") +
                                  " in CReportEngineEx::SaveCSVReport"),
                  std::string::npos);
    }
    Write("all.csv", "a,b\r\n");
    ASSERT_TRUE(CReportEngineEx::AppendReportOutput(Path("all.csv"), Path("part.csv")));
    EXPECT_EQ(qvtest::ReadText(Path("all.csv")), "a,b\r\nc,d\r\n");
    EXPECT_EQ(qvtest::ReadText(Path("part.csv")), "c,d\r\n");
    {
        platform::fs::FaultyFileSystem faults;
        faults.FailNth(platform::fs::Op::Write, 2, ENOSPC);
        EXPECT_FALSE(CReportEngineEx::AppendReportOutput(Path("all.csv"), Path("part.csv")));
    }
    EXPECT_EQ(qvtest::ReadText(Path("all.csv")), "a,b\r\nc,d\r\n");
}

// Saved into its own folder nothing is copied; saved elsewhere the report's
// picture folders go beside the new file.
TEST_F(ReportOutputsTest, HtmlSaveAs) {
    Write("r/Images/RptTranscript.bmp", "BM");
    Write("r/TempImages/p1.bmp", "P1");
    CReportEngineEx engine(&m_db, kOutGuid, Path("r").c_str(), nullptr, nullptr, false);
    std::string images, images2;
    ASSERT_TRUE(engine.HandleHTMLSaveAs(Path("r/report.html"), images, images2));
    EXPECT_EQ(images, "");
    ASSERT_TRUE(engine.HandleHTMLSaveAs(Path("out/mine.html"), images, images2));
    EXPECT_EQ(images, Path("out/TempImages/"));
    EXPECT_EQ(images2, images);
    EXPECT_EQ(qvtest::ReadText(Path("out/Images/RptTranscript.bmp")), "BM");
    EXPECT_EQ(qvtest::ReadText(Path("out/TempImages/p1.bmp")), "P1");
}

// A picture whose copy fails at one of its steps fails the save-as, and
// the picture of an earlier save beside the new file stays as it was.
TEST_F(ReportOutputsTest, HtmlSaveAsWithAFailingCopyKeepsTheEarlierPicture) {
    Write("r/Images/RptTranscript.bmp", "BM new");
    Write("out/Images/RptTranscript.bmp", "BM earlier");
    CReportEngineEx engine(&m_db, kOutGuid, Path("r").c_str(), nullptr, nullptr, false);
    std::string images, images2;
    for (const platform::fs::Op step : {platform::fs::Op::Write, platform::fs::Op::Flush, platform::fs::Op::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        {
            platform::fs::FaultyFileSystem faults;
            faults.FailNth(step, 1, ENOSPC, "out/Images");
            EXPECT_FALSE(engine.HandleHTMLSaveAs(Path("out/mine.html"), images, images2));
        }
        EXPECT_EQ(qvtest::ReadText(Path("out/Images/RptTranscript.bmp")), "BM earlier");
        EXPECT_EQ(qvtest::FolderNames(Path("out/Images")), std::vector<std::string>{"RptTranscript.bmp"});
    }
    ASSERT_TRUE(engine.HandleHTMLSaveAs(Path("out/mine.html"), images, images2));
    EXPECT_EQ(qvtest::ReadText(Path("out/Images/RptTranscript.bmp")), "BM new");
}

// The archive read back with Python's MIME parser: the HTML part (quoted-
// printable) with the report pictures' references made bare names, each
// picture once with its type and bytes; a picture that is missing is left
// out; an outside reference stays.
TEST_F(ReportOutputsTest, WebArchive) {
    if (!qvtest::ToolOrSkip("python3"))
        return;
    const std::string longLine = "<p>" + std::string(70, 'x') + "=y</p>";  // "=3d" from 73: cut before it
    Write("r/report.html",
          "<html><body>\r\n"
          "<img src=\"./TempImages/p1.bmp\"/><img src=\"./TempImages/p1.bmp\"/>\r\n"
          "<div style=\"background:url(./Images/bg.jpg);\"><IMG src=\"./TempImages/p2.png\"/></div>\n"
          "<img src=\"http://example.com/a.bmp\"/><img src=\"./TempImages/gone.bmp\"/>\n" +
              longLine + "\n" + std::string(75, 'a') + "\n" + std::string(76, 'b') + "\n</body></html>\n");
    Write("r/TempImages/p1.bmp", std::string("BM\x01\x02", 4) + std::string(100, 'z'));
    Write("r/TempImages/p2.png", "PNG");
    Write("r/Images/bg.jpg", "JPG");
    CReportEngineEx engine(&m_db, kOutGuid, Path("r").c_str(), nullptr, nullptr, false);
    ASSERT_TRUE(engine.CreateMHTFromHtml(Path("r/report.html"), Path("r/report.mht")));
    const std::string raw = qvtest::ReadText(Path("r/report.mht"));
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(raw.rfind("From: \"Harl Quovella Report Engine\"\r\nSubject: Harl Quovella Report Output\r\nDate: ", 0),
              0u);
    EXPECT_NE(raw.find("Content-Type: \r\nContent-Transfer-Encoding: base64\r\nContent-Location: about:p2.png\r\n"),
              std::string::npos);
    EXPECT_NE(raw.find("\r\n------=_NextPart_000_0000_01C8CC72.474150A0--\r\n"), std::string::npos);

    const char* script = R"PY(
import email, sys
raw = open(sys.argv[1], 'rb').read()
m = email.message_from_bytes(raw)
print(m.get_content_type(), m.get_param('boundary'))
for part in m.walk():
    if part.is_multipart():
        continue
    body = part.get_payload(decode=True)
    print(part['Content-Location'], part['Content-Type'], len(body))
    if part['Content-Location'] == 'about:internet':
        sys.stdout.buffer.write(body)
)PY";
    auto out = qvtest::RunToolText({"python3", "-c", script, Path("r/report.mht")});
    ASSERT_TRUE(out.has_value());
    const std::string& text = *out;
    EXPECT_EQ(text.rfind("multipart/related ----=_NextPart_000_0000_01C8CC72.474150A0\n", 0), 0u) << text;
    EXPECT_NE(text.find("<img src=\"p1.bmp\"/><img src=\"p1.bmp\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("background:url(bg.jpg);"), std::string::npos);
    EXPECT_NE(text.find("<IMG src=\"p2.png\"/>"), std::string::npos);
    EXPECT_NE(text.find("<img src=\"http://example.com/a.bmp\"/><img src=\"gone.bmp\"/>"), std::string::npos);
    // The decoded lines end as the archive's lines do.
    EXPECT_NE(text.find(longLine + "\r\n"), std::string::npos);
    EXPECT_NE(text.find(std::string(75, 'a') + "\r\n" + std::string(76, 'b') + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("about:p1.bmp image/x-ms-bmp 104\n"), std::string::npos) << text;
    EXPECT_NE(text.find("about:bg.jpg image/jpeg 3\n"), std::string::npos);
    EXPECT_EQ(text.find("about:gone.bmp"), std::string::npos);
    EXPECT_EQ(raw.find("Content-Location: about:p1.bmp", raw.find("Content-Location: about:p1.bmp") + 1),
              std::string::npos);

    // The soft breaks: a 75-character line stays whole, 76 is cut after 75,
    // and no "=3d" is split.
    EXPECT_NE(raw.find("\r\n" + std::string(75, 'a') + "\r\n"), std::string::npos);
    EXPECT_NE(raw.find("\r\n" + std::string(75, 'b') + "=\r\nb\r\n"), std::string::npos);
    EXPECT_NE(raw.find("<p>" + std::string(70, 'x') + "=\r\n=3dy</p>\r\n"), std::string::npos);

    // A write failing midway leaves the archive that was there.
    const std::string earlier = qvtest::ReadText(Path("r/report.mht"));
    {
        platform::fs::FaultyFileSystem faults;
        faults.FailNth(platform::fs::Op::Write, 1, ENOSPC, "report.mht");
        qvtest::LogWatch log;
        EXPECT_FALSE(engine.CreateMHTFromHtml(Path("r/report.html"), Path("r/report.mht")));
        EXPECT_NE(log.Text().find("Unable to write MHT file"), std::string::npos);
    }
    EXPECT_EQ(qvtest::ReadText(Path("r/report.mht")), earlier);

    // Missing HTML: logged, no archive.
    qvtest::LogWatch log;
    EXPECT_FALSE(engine.CreateMHTFromHtml(Path("r/none.html"), Path("r/none.mht")));
    EXPECT_FALSE(fs::exists(Path("r/none.mht")));
    EXPECT_NE(log.Text().find("Unable to open HTML file in CReportEngineEx::CreateMHTFromHtml"), std::string::npos);
}

}  // namespace
