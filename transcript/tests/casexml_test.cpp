#include "transcript/casexml.h"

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

TEST_F(BinderXMLDocTest, KindFromDocTypeName)
{
    const struct { const char* doctype; uint32_t kind; } rows[] = {
        {"<!DOCTYPE transcript>", 1}, {"<!DOCTYPE BinderTranscriptInfo>", 2},
        {"<!DOCTYPE REPORTRESULT>", 3}, {"<!DOCTYPE Issues>", 4},
        {"<!DOCTYPE Transcripts>", 5}, {"<!DOCTYPE Bundle>", 6},
        {"<!DOCTYPE BundleIndex>", 7}, {"<!DOCTYPE Exhibits>", 8},
        {"<!DOCTYPE Summaries>", 9}, {"<!DOCTYPE Other>", 0}, {"", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.doctype);
        CBinderXMLDoc doc;
        ASSERT_TRUE(doc.Load(Doc("k.xml", std::string(r.doctype) + "\n<x/>\n")));
        EXPECT_EQ(r.kind, doc.dwDocKind);
    }
    // An unknown name or no DOCTYPE leaves the kind of an earlier load.
    CBinderXMLDoc doc;
    ASSERT_TRUE(doc.Load(Doc("a.xml", "<!DOCTYPE Issues>\n<x/>")));
    ASSERT_TRUE(doc.Load(Doc("b.xml", "<x/>")));
    EXPECT_EQ(4u, doc.dwDocKind);

    CBinderXMLDoc deprecated;
    EXPECT_FALSE(deprecated.Load(Doc("d.xml", "<!DOCTYPE Deprecated>\n<x/>")));
    CBinderXMLDoc broken;
    EXPECT_FALSE(broken.Load(Doc("e.xml", "<x>")));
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

// An inline document type from a definition resource: a document carrying
// it is valid to xmllint; a missing or empty resource gives no text.
TEST(BinderXMLDocInline, DoctypeFromADefinitionResource)
{
    EXPECT_EQ(CBinderXMLDoc::GetInlineDoctype("ReportResult", 503), "");
    CBinderXMLDoc::SetDtdResource(503, "<!ELEMENT ReportResult (Row*)>\n<!ELEMENT Row (#PCDATA)>\n");
    const std::string doctype = CBinderXMLDoc::GetInlineDoctype("ReportResult", 503);
    EXPECT_EQ(doctype, "<!DOCTYPE ReportResult [\n<!ELEMENT ReportResult (Row*)>\n<!ELEMENT Row (#PCDATA)>\n]>\n");
    const std::string text = "<?xml version=\"1.0\"?>\n" + doctype + "<ReportResult><Row>a</Row></ReportResult>\n";
    CBinderXMLDoc doc;
    ASSERT_TRUE(doc.LoadXML(text));
    qvtest::TempDir dir("qvinline-");
    const std::string path = dir.Path() + "/r.xml";
    qvtest::WriteText(path, text);
    const auto lint = qvtest::RunToolText({"xmllint", "--noout", "--valid", path});
    ASSERT_TRUE(lint);
    EXPECT_EQ(*lint, "");
    EXPECT_EQ(CBinderXMLDoc::GetInlineDoctype("ReportResult", 504), "");
    CBinderXMLDoc::SetDtdResource(503, "");
    EXPECT_EQ(CBinderXMLDoc::GetInlineDoctype("ReportResult", 503), "");
}

}  // namespace
