#include "transcript/casexml.h"

#include "base/lfiletest.h"
#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "util/xfile.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

// Each case gets its own user folder and document folder; the installed
// definition folder is one the test can see is never written.
class BinderXMLDocTest : public ::testing::Test {
protected:
    qvtest::TempDir home{"qvcasexml-home-"};
    qvtest::TempDir docs{"qvcasexml-docs-"};
    qvtest::TempDir installed{"qvcasexml-inst-"};
    qvtest::ScopedEnv dataHome{"XDG_DATA_HOME", home.Path().c_str()};
    qvtest::ScopedEnv xmlDir{"QUOVELLA_XML_DIR", installed.Path().c_str()};

    std::string Doc(const std::string& name, const std::string& text)
    {
        const std::string path = docs.Path() + "/" + name;
        EXPECT_TRUE(WriteAll(path, text));
        return path;
    }
    std::string UserFolder() const { return home.Path() + "/quovella/xml/"; }
};

// The kind comes from the root element (any case); the DOCTYPE never sets
// it, and an unknown root keeps the kind of an earlier load.
TEST_F(BinderXMLDocTest, KindFromTheRootElement)
{
    const struct { const char* text; uint32_t kind; } rows[] = {
        {"<transcript/>", 1}, {"<BinderTranscriptInfo/>", 2}, {"<REPORTRESULT/>", 3}, {"<Issues/>", 4},
        {"<Transcripts/>", 5}, {"<Bundle/>", 6}, {"<BundleIndex/>", 7}, {"<Exhibits/>", 8},
        {"<Summaries/>", 9}, {"<Other/>", 0},
        // The DOCTYPE names another kind, or one over an unknown root.
        {"<!DOCTYPE Issues>\n<Bundle/>", 6}, {"<!DOCTYPE Issues>\n<x/>", 0},
        {"<!DOCTYPE Deprecated>\n<Transcript/>", 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        CBinderXMLDoc doc;
        ASSERT_TRUE(doc.Load(Doc("k.xml", r.text)));
        EXPECT_EQ(r.kind, doc.dwDocKind);
    }
    CBinderXMLDoc doc;
    ASSERT_TRUE(doc.Load(Doc("a.xml", "<Issues/>")));
    ASSERT_TRUE(doc.Load(Doc("b.xml", "<!DOCTYPE Bundle>\n<x/>")));
    EXPECT_EQ(4u, doc.dwDocKind);

    for (const char* text : {"<Deprecated/>", "<!DOCTYPE Issues>\n<deprecated/>"}) {
        SCOPED_TRACE(text);
        CBinderXMLDoc deprecated;
        EXPECT_FALSE(deprecated.Load(Doc("d.xml", text)));
    }
    CBinderXMLDoc broken;
    EXPECT_FALSE(broken.Load(Doc("e.xml", "<x>")));
}

// A document whose DOCTYPE names a definition that cannot be read (none of
// that name, or one that does not parse) is copied into the user folder
// naming the current definition and loaded from there: the definition's
// default attribute and IDs are there after the load.
TEST_F(BinderXMLDocTest, ADocumentNamingAMissingDefinitionLoadsAfterRelocation)
{
    qvtest::WriteText(installed.Path() + "/trnx2001_02_12.dtd",
                      "<!ELEMENT Transcript (Page*)>\n<!ATTLIST Transcript Version CDATA \"7\">\n"
                      "<!ELEMENT Page EMPTY>\n<!ATTLIST Page N ID #IMPLIED>\n");
    qvtest::WriteText(installed.Path() + "/broken.dtd", "<!ELEMENT Transcript (Page*\n");
    const struct { const char* name; const char* system; } rows[] = {
        {"missing", "C:\\Old\\trnx1999_01_01.dtd"},
        {"broken", "broken.dtd"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string body = "<Transcript><Page N=\"p1\"/></Transcript>\n";
        const std::string path =
            Doc(std::string(r.name) + ".xml", std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE Transcript SYSTEM \"") +
                                                  r.system + "\">\n" + body);
        CBinderXMLDoc doc;
        ASSERT_TRUE(doc.Load(path)) << doc.GetLastParseReason();
        EXPECT_EQ(1u, doc.dwDocKind);
        const std::string copy = UserFolder() + r.name + ".xml";
        EXPECT_EQ(copy, doc.GetFileName());
        EXPECT_EQ("<?xml version=\"1.0\"?>\n<!DOCTYPE Transcript SYSTEM \"trnx2001_02_12.dtd\">\n" + body,
                  qvtest::ReadText(copy));
        EXPECT_EQ("", doc.GetMissingDtd());
        EXPECT_EQ("7", doc.GetAttributeValue(doc.GetRootElement(), "Version"));
        EXPECT_NE(nullptr, doc.NodeFromID("p1"));
    }
    // Missing while the current definition of the type is not installed
    // either: a copy would bring nothing, none is made.
    CBinderXMLDoc issues;
    const std::string issuesPath = Doc("issues.xml", "<!DOCTYPE Issues SYSTEM \"old.dtd\">\n<Issues/>\n");
    ASSERT_TRUE(issues.Load(issuesPath));
    EXPECT_EQ(4u, issues.dwDocKind);
    EXPECT_EQ(issuesPath, issues.GetFileName());
    EXPECT_EQ("old.dtd", issues.GetMissingDtd());
    EXPECT_FALSE(QVFC::FileExists(UserFolder() + "issues.xml"));
    // A definition that is there: nothing is copied.
    CBinderXMLDoc found;
    const std::string path =
        Doc("found.xml", "<!DOCTYPE Transcript SYSTEM \"trnx2001_02_12.dtd\">\n<Transcript/>\n");
    ASSERT_TRUE(found.Load(path));
    EXPECT_EQ(path, found.GetFileName());
    EXPECT_EQ("7", found.GetAttributeValue(found.GetRootElement(), "Version"));
    EXPECT_TRUE(qvtest::RunToolText({"find", installed.Path(), "-newer", path}).value_or("?").empty());
}

// The first DOCTYPE line is replaced by the current one for its type; the
// copy goes to the user folder under the document's name and becomes the
// document's file; the installed folder is never written.
TEST_F(BinderXMLDocTest, RewritesDocTypeIntoTheUserFolder)
{
    const struct { const char* line; const char* written; } rows[] = {
        {"<!DOCTYPE BundleIndex SYSTEM \"old.dtd\">", "<!DOCTYPE BundleIndex SYSTEM \"bundle2003_07_25.dtd\">"},
        {"<!DOCTYPE Bundle SYSTEM \"C:\\App\\XML\\b.dtd\">", "<!DOCTYPE Bundle SYSTEM \"bundle2003_07_25.dtd\">"},
        {"<!DOCTYPE Exhibits SYSTEM \"e.dtd\">", "<!DOCTYPE ExhibitList SYSTEM \"exhibitlist2002_08_13.dtd\">"},
        {"<!DOCTYPE BinderTranscriptInfo SYSTEM \"x\">", "<!DOCTYPE BinderTranscriptInfo SYSTEM \"bndr2001_02_12.dtd\">"},
        {"<!DOCTYPE Transcript SYSTEM \"x\">", "<!DOCTYPE Transcript SYSTEM \"trnx2001_02_12.dtd\">"},
        {"<!DOCTYPE Transcripts SYSTEM \"x\">", "<!DOCTYPE Transcripts SYSTEM \"transcript2001_09_12.dtd\">"},
        {"<!DOCTYPE ReportResult SYSTEM \"x\">", "<!DOCTYPE ReportResult SYSTEM \"result2002_10_23.dtd\">"},
        {"<!DOCTYPE Issues SYSTEM \"x\">", "<!DOCTYPE Issues SYSTEM \"Issue2001_09_12.dtd\">"},
        // No blank after the type name: no row matches, the line stays.
        {"<!DOCTYPE Transcript>", "<!DOCTYPE Transcript>"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        const std::string path =
            Doc("Case Doc.xml", std::string("<?xml version=\"1.0\"?>\r\n") + r.line +
                                    "\r\n<x>\r\n<!-- DOCTYPE again -->\r\n</x>");
        CBinderXMLDoc doc;
        ASSERT_TRUE(doc.Load(path));
        ASSERT_TRUE(doc.RewriteDocType());
        const std::string target = UserFolder() + "Case Doc.xml";
        EXPECT_EQ(target, doc.GetFileName());
        EXPECT_EQ(std::string("<?xml version=\"1.0\"?>\r\n") + r.written +
                      "\r\n<x>\r\n<!-- DOCTYPE again -->\r\n</x>",
                  qvtest::ReadText(target));
        ASSERT_TRUE(doc.GetRootElement());  // the document itself is untouched
    }
    EXPECT_TRUE(qvtest::RunToolText({"find", installed.Path(), "-mindepth", "1"}).value_or("?").empty());
}

// Only the declaration is replaced: a document written on one line and an
// internal subset survive; a declaration that goes on past its line, or a
// comment that merely mentions DOCTYPE, is left alone.
TEST_F(BinderXMLDocTest, ReplacesOnlyTheDeclaration)
{
    const struct { const char* in; const char* out; } rows[] = {
        {"<?xml version=\"1.0\"?><!DOCTYPE Bundle SYSTEM \"a>b.dtd\"><Bundle/>",
         "<?xml version=\"1.0\"?><!DOCTYPE Bundle SYSTEM \"bundle2003_07_25.dtd\"><Bundle/>"},
        {"<!DOCTYPE Transcript [", "<!DOCTYPE Transcript SYSTEM \"trnx2001_02_12.dtd\" ["},
        {"<!DOCTYPE Transcript SYSTEM", "<!DOCTYPE Transcript SYSTEM"},
        {"<!-- DOCTYPE Transcript here -->", "<!-- DOCTYPE Transcript here -->"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.in);
        std::string line = r.in;
        CBinderXMLDoc::RewriteDocTypeLine(line);
        EXPECT_EQ(r.out, line);
    }
    CBinderXMLDoc doc;
    ASSERT_TRUE(doc.Load(Doc("one.xml", std::string(rows[0].in))));
    ASSERT_TRUE(doc.RewriteDocType());
    EXPECT_EQ(rows[0].out, qvtest::ReadText(doc.GetFileName()));
    CBinderXMLDoc again;
    EXPECT_TRUE(again.Load(doc.GetFileName()));
    EXPECT_EQ(6u, again.dwDocKind);
}

// A copy that fails midway leaves the earlier copy whole and answers false;
// a document without a file cannot be rewritten.
TEST_F(BinderXMLDocTest, FailedRewriteKeepsTheOldCopy)
{
    CBinderXMLDoc doc;
    ASSERT_TRUE(doc.Load(Doc("f.xml", "<!DOCTYPE Bundle SYSTEM \"x\">\n<x>\n" +
                                          std::string(5000, ' ') + "\n</x>\n")));
    ASSERT_TRUE(doc.RewriteDocType());
    const std::string target = UserFolder() + "f.xml";
    const std::string before = qvtest::ReadText(target);
    {
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t pos, size_t) {
            return op == platform::fs::Op::Write && pos > 0 ? ENOSPC : 0;
        });
        CBinderXMLDoc again;
        ASSERT_TRUE(again.Load(Doc("f.xml", "<!DOCTYPE Issues SYSTEM \"y\">\n<y>\n</y>\n")));
        EXPECT_FALSE(again.RewriteDocType());
        EXPECT_NE(target, again.GetFileName());
    }
    EXPECT_EQ(before, qvtest::ReadText(target));

    CBinderXMLDoc text;
    ASSERT_TRUE(text.LoadXML("<!DOCTYPE Bundle>\n<x/>"));
    EXPECT_FALSE(text.RewriteDocType());
}

// An inline document type from a definition resource. Resource 503 is the
// installed report-result definition: a result carrying it is valid to
// xmllint and loads as a report result. An installed text stands in for a
// resource; a missing resource gives no text.
TEST(BinderXMLDocInline, DoctypeFromADefinitionResource)
{
    qvtest::TempDir installed("qvinline-inst-");
    qvtest::ScopedEnv xmlDir{"QUOVELLA_XML_DIR", installed.Path().c_str()};
    EXPECT_EQ(CBinderXMLDoc::GetInlineDoctype("ReportResult", 503), "");
    const std::string dtd = qvtest::ReadText(QV_REPORT_RESULT_DTD);
    ASSERT_FALSE(dtd.empty());
    qvtest::WriteText(installed.Path() + "/result2002_10_23.dtd", dtd);
    const std::string doctype = CBinderXMLDoc::GetInlineDoctype("ReportResult", 503);
    EXPECT_EQ(doctype, "<!DOCTYPE ReportResult [\n" + dtd + "]>\n");

    qvtest::TempDir dir("qvinline-");
    const std::string path = dir.Path() + "/r.xml";
    qvtest::WriteText(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype +
                                "<ReportResult><Project/><Report/><ResultDescription>a&nbsp;b</ResultDescription>"
                                "<ResultSet/></ReportResult>\n");
    const auto lint = qvtest::RunToolText({"xmllint", "--noout", "--valid", path});
    ASSERT_TRUE(lint);
    EXPECT_EQ(*lint, "");
    CBinderXMLDoc doc;
    ASSERT_TRUE(doc.Load(path));
    EXPECT_EQ(3u, doc.dwDocKind);
    EXPECT_EQ(path, doc.GetFileName());
    EXPECT_EQ("a\xA0" "b", doc.GetNodeText(doc.FindRootChild("ResultDescription")));

    CBinderXMLDoc::SetDtdResource(503, "<!ELEMENT ReportResult (Row*)>\n<!ELEMENT Row (#PCDATA)>\n");
    EXPECT_EQ(CBinderXMLDoc::GetInlineDoctype("ReportResult", 503),
              "<!DOCTYPE ReportResult [\n<!ELEMENT ReportResult (Row*)>\n<!ELEMENT Row (#PCDATA)>\n]>\n");
    CBinderXMLDoc::SetDtdResource(503, "");
    EXPECT_EQ(CBinderXMLDoc::GetInlineDoctype("ReportResult", 503), doctype);
    EXPECT_EQ(CBinderXMLDoc::GetInlineDoctype("ReportResult", 504), "");
}

}  // namespace
