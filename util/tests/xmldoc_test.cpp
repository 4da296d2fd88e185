// XMLDoc over libxml2, the DTD catalog, the text escaping, and
// the formats checked against xmllint.
#include "util/xmldoc.h"
#include "platform/fs/faultfs.h"

#include "base/sdlogger.h"
#include "testsupport/logwatch.h"
#include "testsupport/bytes.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "util/xerr.h"
#include "util/xmlcatalog.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <malloc.h>

#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The fixture folder beside this file (util/tests/data/xml).
std::string FixtureXmlFolder()
{
    // The build defines the data folder as a macro, so the tests don't depend on the working
    // directory.
    return std::string(QV_UTIL_TEST_DATA) + "/xml";
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    // Binary mode writes the bytes as given, which matters for the tests with windows-1252 text.
    // An existing file is emptied first.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The names come in the order readdir gives, which is unspecified. The callers expect exactly one
// file; a test with more would have to sort them. A folder that can't be opened gives an empty
// list, the same as an empty folder.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

using qvtest::LogWatch;

// Records the reports and the document type it is told about.
class RecordingDoc : public XMLDoc {
public:
    using XMLDoc::XMLDoc;
    // Records the report and then passes it on, so the normal handling still runs and its answer
    // is the one returned. Tests can thus check the report and the log line of the same error.
    bool HandleReportError(int32_t line, int32_t linePos, int32_t errorCode, const std::string& url,
                           const std::string& reason) override
    {
        reports.push_back({line, linePos, errorCode, url, reason});
        return XMLDoc::HandleReportError(line, linePos, errorCode, url, reason);
    }
    void OnDocType(const std::string& name) override { docTypes.push_back(name); }

    // Reports are kept in the order they arrive and are not cleared between loads, so a test that
    // counts them uses a new document or one whose earlier loads reported nothing.
    std::vector<XMLParseError> reports;
    std::vector<std::string> docTypes;
};

// Gives each test an empty folder and a known catalog set-up. Both variables are set before the
// test's body runs, so a definition file installed on the machine can't change a result.
class XMLDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        XErrClear();
    }
    std::string PathOf(const std::string& name) const { return m_dir.Path() + "/" + name; }

    // This member has to stay first: members are initialised in the order they are declared, and
    // the data folder below is built from its path.
    qvtest::TempDir m_dir{"xmldoc-"};
    // The catalog sees the fixture folder only, whatever the user has.
    qvtest::ScopedEnv m_xmlDir{"QUOVELLA_XML_DIR", FixtureXmlFolder().c_str()};
    // The per-user folder is named but not made; a test that needs it creates it.
    qvtest::ScopedEnv m_dataHome{"XDG_DATA_HOME", (m_dir.Path() + "/data-home").c_str()};
};

// ---------------------------------------------------------------- loading

TEST_F(XMLDocTest, LoadXMLWellFormed)
{
    RecordingDoc doc;
    EXPECT_FALSE(doc.HasDocument());
    ASSERT_TRUE(doc.LoadXML("<Bundle name=\"b\"><Item> x </Item></Bundle>"));
    ASSERT_NE(doc.GetRootElement(), nullptr);
    EXPECT_EQ(doc.GetNodeName(doc.GetRootElement()), "Bundle");
    // The element's text comes back without the blanks around it: " x " gives "x".
    EXPECT_EQ(doc.GetElementText(doc.FindRootChild("Item")), "x");
    EXPECT_TRUE(doc.reports.empty());
    // Without a DOCTYPE the hook is not called.
    EXPECT_TRUE(doc.docTypes.empty());
}

TEST_F(XMLDocTest, LoadXMLMalformedAnswersFalseAndReports)
{
    RecordingDoc doc;
    // A good document is loaded first, to show that the failed load below does not leave the old
    // tree in place.
    ASSERT_TRUE(doc.LoadXML("<a><b/></a>"));
    LogWatch log;
    EXPECT_FALSE(doc.LoadXML("<a>\n<b>\n</a>"));
    // After a failed parse a document still exists but has no root, so callers must test the root
    // or the answer of the load, not HasDocument.
    EXPECT_TRUE(doc.HasDocument());
    EXPECT_EQ(doc.GetRootElement(), nullptr);
    ASSERT_EQ(doc.reports.size(), 1u);
    // The end tag on the third line doesn't match the open "b", so that is where the error is
    // placed.
    EXPECT_EQ(doc.reports[0].line, 3);
    // Error codes are negative: the parser's own code with its sign turned.
    EXPECT_LT(doc.reports[0].errorCode, 0);
    EXPECT_EQ(doc.reports[0].url, "");
    EXPECT_FALSE(doc.GetLastParseReason().empty());
    EXPECT_EQ(doc.GetLastParseReason(), doc.reports[0].reason);
    // The line is written at logging level 3 and above, so the check depends on how the tests are
    // run.
    if (SDLoggingAtLevel(3)) {
        EXPECT_NE(log.Text().find("Error on line 3, position "), std::string::npos) << log.Text();
    }
}

TEST_F(XMLDocTest, LoadXMLTakesWindows1252AndIgnoresTheDeclaredEncoding)
{
    XMLDoc doc;
    // The text is taken as windows-1252 whatever the declaration says. In ISO-8859-5 the byte E9
    // would be a Cyrillic letter and the attribute would come back changed.
    ASSERT_TRUE(doc.LoadXML("<?xml version=\"1.0\" encoding=\"ISO-8859-5\"?>"
                            "<a t=\"caf\xE9\">\x80 \x9F</a>"));
    EXPECT_EQ(doc.GetElementText(doc.GetRootElement()), "\x80 \x9F");
    EXPECT_EQ(doc.GetAttributeValue(doc.GetRootElement(), "t"), "caf\xE9");
    // A character the page lacks comes back as '?'.
    ASSERT_TRUE(doc.LoadXML("<a>&#x3B1;</a>"));
    EXPECT_EQ(doc.GetNodeText(doc.GetRootElement()), "?");
}

TEST_F(XMLDocTest, SyntaxErrorOnLine3IsLoggedWithTheUrl)
{
    const std::string path = PathOf("broken.xml");
    WriteAll(path, "<?xml version=\"1.0\"?>\n<root>\n  <item a=\"1\" a=\"2\"/>\n</root>\n");
    RecordingDoc doc;
    LogWatch log;
    EXPECT_FALSE(doc.Load(path));
    // The name is kept although the load failed, so that messages can still refer to it.
    EXPECT_EQ(doc.GetFileName(), path);
    ASSERT_EQ(doc.reports.size(), 1u);
    EXPECT_EQ(doc.reports[0].line, 3);
    EXPECT_GT(doc.reports[0].linePos, 0);
    EXPECT_EQ(doc.reports[0].url, path);
    EXPECT_NE(doc.GetLastParseReason().find("a"), std::string::npos);
    EXPECT_EQ(doc.GetRootElement(), nullptr);
    if (SDLoggingAtLevel(3)) {
        // The expected text is built from the recorded position, which ties the log line and the
        // report to the same error without fixing a column.
        const std::string expected = "Error on line 3, position " +
                                     std::to_string(doc.reports[0].linePos) + " in \"" + path + "\".";
        const std::string text = log.Text();
        EXPECT_NE(text.find(expected), std::string::npos) << text;
        EXPECT_NE(text.find(".\\XMLDoc"), std::string::npos) << text;
    }
}

TEST_F(XMLDocTest, MissingFileKeepsTheReasonAndLogsNothing)
{
    RecordingDoc doc;
    LogWatch log;
    const std::string path = PathOf("absent.xml");
    EXPECT_FALSE(doc.Load(path));
    EXPECT_EQ(doc.GetFileName(), path);
    ASSERT_EQ(doc.reports.size(), 1u);
    EXPECT_EQ(doc.reports[0].line, 0);
    EXPECT_NE(doc.GetLastParseReason().find("absent.xml"), std::string::npos);
    // Other test processes share the log: only a line about this file counts.
    EXPECT_EQ(log.Text().find("in \"" + path + "\""), std::string::npos);
}

TEST_F(XMLDocTest, UnknownKindCreatesNothing)
{
    // The first argument chooses the kind of document. With 2 nothing is created, and every load
    // and save answers a failure without a crash. Kind 3 below works.
    XMLDoc doc(2, false);
    WriteAll(PathOf("ok.xml"), "<a/>");
    EXPECT_FALSE(doc.Load(PathOf("ok.xml")));
    EXPECT_FALSE(doc.LoadXML("<a/>"));
    EXPECT_FALSE(doc.HasDocument());
    // LoadFile answers a status code instead of a bool, and has to fail in the same way.
    EXPECT_EQ(doc.LoadFile(PathOf("ok.xml")), kXMLDocFail);
    EXPECT_FALSE(doc.SaveAs(PathOf("out.xml")));
    // The refused save must not leave an empty file behind.
    EXPECT_FALSE(qvtest::Exists(PathOf("out.xml")));

    XMLDoc package(3, true);
    EXPECT_TRUE(package.Load(PathOf("ok.xml")));
    EXPECT_TRUE(package.IsFreeThreaded());
}

TEST_F(XMLDocTest, WhiteSpacePreservation)
{
    const std::string path = PathOf("ws.xml");
    WriteAll(path, "<a>\n  <b>x</b>\n</a>");
    XMLDoc dropped;
    ASSERT_TRUE(dropped.Load(path, false));
    // Without preservation just the element "b" remains. With it the line breaks before and after
    // count as text nodes, which makes three children.
    EXPECT_EQ(dropped.GetChildNodes(dropped.GetRootElement()).size(), 1u);
    XMLDoc kept;
    ASSERT_TRUE(kept.Load(path, true));
    EXPECT_EQ(kept.GetChildNodes(kept.GetRootElement()).size(), 3u);
}

TEST_F(XMLDocTest, DeleteAfterLoadRemovesTheCopy)
{
    const std::string copy = PathOf("~copy.xml");
    WriteAll(copy, "<a><b/></a>");
    XMLDoc doc;
    EXPECT_FALSE(doc.GetDeleteAfterLoad());
    doc.SetDeleteAfterLoad(true);
    ASSERT_TRUE(doc.Load(copy));
    // The tree is complete in memory, so the file can go as soon as the load is done.
    EXPECT_NE(doc.FindRootChild("b"), nullptr);
    EXPECT_FALSE(qvtest::Exists(copy));
}

TEST_F(XMLDocTest, DocTypeNameReachesTheHook)
{
    RecordingDoc doc;
    // The definition is inside the document, so this needs no file from the catalog.
    ASSERT_TRUE(doc.LoadXML("<!DOCTYPE Transcript [<!ELEMENT Transcript ANY>]><Transcript/>"));
    EXPECT_EQ(doc.docTypes, (std::vector<std::string>{"Transcript"}));
}

// ---------------------------------------------------------------- nodes

TEST_F(XMLDocTest, FindChildElementCountsExactMatches)
{
    XMLDoc doc;
    ASSERT_TRUE(doc.LoadXML("<r><Item n=\"0\"/><item n=\"x\"/><Other/><Item n=\"1\"/></r>"));
    // The index counts the children of that very name: "item" and "Other" are passed over, so
    // index 1 is the fourth child.
    XMLNodePtr second = doc.FindRootChild("Item", 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(doc.GetAttributeValue(second, "n"), "1");
    EXPECT_EQ(doc.GetAttributeValue(doc.FindRootChild("Item"), "n"), "0");
    EXPECT_EQ(doc.FindRootChild("Item", 2), nullptr);
    EXPECT_EQ(doc.FindRootChild("ITEM"), nullptr);
    EXPECT_EQ(doc.FindChildElement(nullptr, "Item", 0), nullptr);
    // A negative index finds nothing, like one past the end.
    EXPECT_EQ(doc.FindRootChild("Item", -1), nullptr);
}

TEST_F(XMLDocTest, GetElementTextWalksTextAndEntityReferences)
{
    XMLDoc doc;
    ASSERT_TRUE(doc.LoadXML("<!DOCTYPE r [<!ENTITY co \"Quo<i>ve</i>lla\"><!ENTITY none \"\">]>"
                            "<r><a> b </a><c>x&co;y<!-- skip --><d>no</d>&none;z</c></r>"));
    EXPECT_EQ(doc.GetElementText(doc.FindRootChild("a")), "b");
    // GetElementText reads the element's own text and goes into entity references, but not into
    // child elements, even within an entity. So "co" gives "Quolla" without its "ve", and "d" is
    // left out. The empty entity adds one blank.
    EXPECT_EQ(doc.GetElementText(doc.FindRootChild("c")), "xQuollay z");
    // GetNodeText takes all the text below the node: "ve" and "no" are included, and the empty
    // entity adds nothing. Comments are left out of both.
    EXPECT_EQ(doc.GetNodeText(doc.FindRootChild("c")), "xQuovellaynoz");
    EXPECT_EQ(doc.GetElementText(nullptr), "");
}

TEST_F(XMLDocTest, NodeNamesTextAndChildren)
{
    XMLDoc doc;
    ASSERT_TRUE(doc.LoadXML("<p:r xmlns:p=\"urn:p\" xmlns=\"urn:d\"><!--c-->t<![CDATA[d]]><p:e/></p:r>"));
    XMLNodePtr root = doc.GetRootElement();
    EXPECT_EQ(doc.GetNodeName(root), "p:r");
    const XMLNodeList children = doc.GetChildNodes(root);
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(doc.GetNodeName(children[0]), "#comment");
    EXPECT_EQ(doc.GetNodeName(children[1]), "#text");
    EXPECT_EQ(doc.GetNodeName(children[2]), "#cdata-section");
    EXPECT_EQ(doc.GetNodeName(children[3]), "p:e");
    // libxml2 lays out a document with the same leading fields as a node, so the pointer may be
    // passed as one.
    EXPECT_EQ(doc.GetNodeName(reinterpret_cast<XMLNodePtr>(doc.GetDocument())), "#document");
    EXPECT_EQ(doc.FindRootChild("p:e"), children[3]);
    // libxml2 keeps namespace declarations apart from the attributes, yet these calls must find
    // them under their written names, with and without a prefix.
    EXPECT_EQ(doc.GetAttributeValue(root, "xmlns:p"), "urn:p");
    EXPECT_EQ(doc.GetAttributeValue(root, "xmlns"), "urn:d");
    EXPECT_TRUE(doc.HasAttribute(root, "xmlns:p"));
    EXPECT_EQ(doc.GetNodeName(nullptr), "");
    EXPECT_TRUE(doc.GetChildNodes(nullptr).empty());
}

TEST_F(XMLDocTest, SetNodeTextIsLiteral)
{
    XMLDoc doc;
    ASSERT_TRUE(doc.LoadXML("<r><a>old<b/></a></r>"));
    XMLNodePtr a = doc.FindRootChild("a");
    // The text is stored as it stands, with nothing decoded: "&amp;" stays five characters. The
    // old text and the child "b" are both replaced.
    ASSERT_TRUE(doc.SetNodeText(a, "x &amp; <y> \xE9"));
    EXPECT_EQ(doc.GetNodeText(a), "x &amp; <y> \xE9");
    EXPECT_EQ(doc.GetChildNodes(a).size(), 1u);
    EXPECT_FALSE(doc.SetNodeText(nullptr, "x"));

    ASSERT_TRUE(doc.SaveAs(PathOf("text.xml")));
    XMLDoc back;
    ASSERT_TRUE(back.Load(PathOf("text.xml")));
    // Saving has to escape the ampersand once more, or the reloaded text would read "x & <y>".
    EXPECT_EQ(back.GetNodeText(back.FindRootChild("a")), "x &amp; <y> \xE9");
}

TEST_F(XMLDocTest, SelectNodesFromANode)
{
    XMLDoc doc;
    ASSERT_TRUE(doc.LoadXML("<r><g><i n=\"1\"/><i n=\"2\"/></g><i n=\"3\"/></r>"));
    XMLNodePtr g = doc.FindRootChild("g");
    // A relative path starts at the given node and finds the two in "g". The path "//i" starts at
    // the document and finds all three.
    EXPECT_EQ(doc.SelectNodes(g, "i").size(), 2u);
    EXPECT_EQ(doc.SelectNodes(doc.GetRootElement(), "//i").size(), 3u);
    const XMLNodeList attrs = doc.SelectNodes(g, "i/@n");
    ASSERT_EQ(attrs.size(), 2u);
    // An attribute is returned as a node, whose text is its value.
    EXPECT_EQ(doc.GetNodeText(attrs[1]), "2");
    EXPECT_EQ(doc.GetNodeName(attrs[1]), "n");
    // An expression that can't be parsed and one whose result is a number both give an empty list.
    EXPECT_TRUE(doc.SelectNodes(g, "i[").empty());
    EXPECT_TRUE(doc.SelectNodes(g, "count(i)").empty());
    EXPECT_TRUE(doc.SelectNodes(nullptr, "i").empty());
}

TEST_F(XMLDocTest, NormalizeMergesAndDropsEmptyText)
{
    XMLDoc doc;
    ASSERT_TRUE(doc.LoadXML("<r><a>x<b/></a></r>"));
    XMLNodePtr a = doc.FindRootChild("a");
    // The last child is the element "b", so libxml2 has no text to merge the empty node with and
    // keeps it as a third child.
    xmlAddChild(a, xmlNewDocText(doc.GetDocument(), BAD_CAST ""));
    ASSERT_EQ(doc.GetChildNodes(a).size(), 3u);
    // Two text nodes side by side, linked by hand (libxml2's own calls merge).
    XMLNodePtr first = doc.GetChildNodes(a)[0];
    xmlNodePtr extra = xmlNewDocText(doc.GetDocument(), BAD_CAST "y");
    extra->parent = a;
    extra->prev = first;
    extra->next = first->next;
    // The old neighbour must be linked back before first->next is changed, because it is reached
    // through that pointer.
    first->next->prev = extra;
    first->next = extra;
    ASSERT_EQ(doc.GetChildNodes(a).size(), 4u);
    doc.Normalize();
    const XMLNodeList children = doc.GetChildNodes(a);
    // Four nodes become two: "x" and "y" are joined, and the empty text is removed.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(doc.GetNodeText(children[0]), "xy");
    EXPECT_EQ(doc.GetNodeName(children[1]), "b");
}

TEST_F(XMLDocTest, AppendLineBreakAddsACarriageReturn)
{
    XMLDoc doc;
    ASSERT_TRUE(doc.LoadXML("<r><a/></r>"));
    XMLNodePtr a = doc.FindRootChild("a");
    doc.AppendLineBreak(a);
    ASSERT_EQ(doc.GetChildNodes(a).size(), 1u);
    EXPECT_EQ(doc.GetNodeText(a), "\r");
    // A null node is ignored.
    doc.AppendLineBreak(nullptr);
    ASSERT_TRUE(doc.SaveAs(PathOf("cr.xml")));
    XMLDoc back;
    ASSERT_TRUE(back.Load(PathOf("cr.xml"), true));
    // A parser turns a plain carriage return in a file into a line feed. That "\r" survives shows
    // that it was saved as a character reference.
    EXPECT_EQ(back.GetNodeText(back.FindRootChild("a")), "\r");
}

// ---------------------------------------------------------------- attributes

TEST_F(XMLDocTest, AttributesExactAndCreatedWhenMissing)
{
    XMLDoc doc;
    ASSERT_TRUE(doc.LoadXML("<r Name=\"n\" b=\"1\"/>"));
    XMLNodePtr r = doc.GetRootElement();
    // A missing attribute and an empty one both read as "", so HasAttribute is needed to tell them
    // apart. Names are compared exactly: "name" does not find "Name".
    EXPECT_EQ(doc.GetAttributeValue(r, "missing"), "");
    EXPECT_FALSE(doc.HasAttribute(r, "missing"));
    EXPECT_EQ(doc.GetAttributeValue(r, "name"), "");
    EXPECT_TRUE(doc.HasAttribute(r, "Name"));

    EXPECT_TRUE(doc.PutAttributeValue(r, "b", "2 & <3>"));
    EXPECT_EQ(doc.GetAttributeValue(r, "b"), "2 & <3>");
    // Putting a value creates a missing attribute, and the value is literal text: "&amp;" is kept
    // as typed.
    EXPECT_TRUE(doc.PutAttributeValue(r, "missing", "made &amp;"));
    EXPECT_EQ(doc.GetAttributeValue(r, "missing"), "made &amp;");

    // Creating an attribute that exists replaces its value and does not add a second one.
    EXPECT_TRUE(doc.CreateAttribute(r, "Name", "replaced"));
    EXPECT_EQ(doc.GetAttributeValue(r, "Name"), "replaced");
    // No value still makes the attribute, with an empty text.
    EXPECT_TRUE(doc.SetTypedAttribute(r, "typed", std::nullopt));
    EXPECT_TRUE(doc.HasAttribute(r, "typed"));
    EXPECT_EQ(doc.GetAttributeValue(r, "typed"), "");
    EXPECT_TRUE(doc.SetTypedAttribute(r, "typed", std::string("v")));
    EXPECT_EQ(doc.GetAttributeValue(r, "typed"), "v");

    // Names in document order, one of each.
    int count = 0;
    // Walks libxml2's own list, where a duplicate would show that a lookup by name hides. The four
    // are "Name", "b", "missing" and "typed".
    for (xmlAttrPtr a = r->properties; a; a = a->next)
        ++count;
    EXPECT_EQ(count, 4);
    EXPECT_FALSE(doc.PutAttributeValue(nullptr, "a", "b"));
    EXPECT_FALSE(doc.CreateAttribute(nullptr, "a", "b"));
}

TEST_F(XMLDocTest, PutAttributeValueOnANodeWithoutAttributesLogs)
{
    XMLDoc doc;
    ASSERT_TRUE(doc.LoadXML("<r>text</r>"));
    // A text node can't carry attributes, so both calls must refuse it and not write into fields
    // that mean something else there.
    XMLNodePtr text = doc.GetChildNodes(doc.GetRootElement())[0];
    EXPECT_FALSE(doc.PutAttributeValue(text, "a", "b"));
    EXPECT_FALSE(doc.CreateAttribute(text, "a", "b"));
}

// ---------------------------------------------------------------- the catalog

const char* const kLibrary =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE Library SYSTEM \"http://example.invalid/dtds/QVTEST.dtd\">\n"
    "<Library><Book id=\"b1\">One</Book><Book id=\"b2\" kind=\"cloth\">Two &company;</Book></Library>\n";

TEST_F(XMLDocTest, CatalogResolvesIdsDefaultsAndEntitiesWithoutNetwork)
{
    const std::string path = PathOf("library.xml");
    WriteAll(path, kLibrary);
    RecordingDoc doc;
    // The definition is found by the last part of its address, without regard to case:
    // "QVTEST.dtd" leads to the fixture's "qvtest.dtd".
    ASSERT_TRUE(doc.Load(path));
    EXPECT_EQ(doc.docTypes, (std::vector<std::string>{"Library"}));
    XMLNodePtr b2 = doc.NodeFromID("b2");
    ASSERT_NE(b2, nullptr);
    // The entity "company" is declared in the definition file, so its text shows that the file was
    // read.
    EXPECT_EQ(doc.GetElementText(b2), "Two Quovella");
    EXPECT_EQ(doc.GetAttributeValue(doc.NodeFromID("b1"), "kind"), "paper");  // DTD default
    // The document names no version; the value is the default of the definition.
    EXPECT_EQ(doc.GetAttributeValue(doc.GetRootElement(), "version"), "2001");
    // XPath's id() relies on the definition to say which attribute is an ID.
    const XMLNodeList byId = doc.SelectNodes(doc.GetRootElement(), "id('b1')");
    ASSERT_EQ(byId.size(), 1u);
    EXPECT_EQ(doc.GetElementText(byId[0]), "One");
    EXPECT_EQ(doc.NodeFromID("nope"), nullptr);

    // The same text through LoadXML.
    XMLDoc text;
    ASSERT_TRUE(text.LoadXML(kLibrary));
    EXPECT_NE(text.NodeFromID("b1"), nullptr);
    // A stored path with folders and backslashes is resolved the same way, by its file name alone.
    EXPECT_EQ(XMLResolveDefinitionFile("C:\\Program\\XML\\qvtest.dtd"),
              FixtureXmlFolder() + "/qvtest.dtd");
}

// Elements made, copied in from another document and removed: the copy is
// found by the ID its new document's DTD declares, and a removed element's
// ID is gone with it.
TEST_F(XMLDocTest, TreeChangesAcrossDocuments)
{
    XMLDoc target;
    ASSERT_TRUE(target.LoadXML(kLibrary));
    XMLDoc source;
    // This document has no DTD, so its "id" is an ordinary attribute until the element is copied.
    ASSERT_TRUE(source.LoadXML("<Shelf><Book id=\"b9\" kind=\"cloth\"><Title>Nine</Title></Book></Shelf>"));
    XMLNodePtr root = target.GetRootElement();

    // The copy is made for the target and put after the last child; the source keeps its own
    // element.
    XMLNodePtr copy = target.AppendCopy(root, source.FindChildElement(source.GetRootElement(), "Book"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(target.NodeFromID("b9"), copy);
    EXPECT_EQ(target.GetNodeText(target.FindChildElement(copy, "Title")), "Nine");
    EXPECT_EQ(target.GetChildNodes(root).back(), copy);

    XMLNodePtr made = target.AppendElement(copy, "Note");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(target.SetNodeText(made, "a & b"));
    EXPECT_EQ(target.GetNodeText(target.FindChildElement(copy, "Note")), "a & b");

    EXPECT_TRUE(target.RemoveNode(copy));
    EXPECT_EQ(target.NodeFromID("b9"), nullptr);
    // The two books of the original text are left, so index 2 finds nothing.
    EXPECT_EQ(target.FindChildElement(root, "Book", 2), nullptr);

    // Nodes of another document, null nodes and the document node are refused.
    XMLNodePtr foreign = source.GetRootElement();
    EXPECT_EQ(target.AppendElement(foreign, "X"), nullptr);
    EXPECT_EQ(target.AppendCopy(nullptr, foreign), nullptr);
    // An element needs a name.
    EXPECT_EQ(target.AppendElement(root, ""), nullptr);
    EXPECT_FALSE(target.RemoveNode(foreign));
    EXPECT_FALSE(target.RemoveNode(nullptr));
    // The refused calls must leave the other document whole.
    EXPECT_NE(source.GetRootElement(), nullptr);
}

TEST_F(XMLDocTest, PerUserFolderComesFirst)
{
    const std::string userFolder = m_dir.Path() + "/data-home/quovella/xml";
    ASSERT_EQ(XMLUserFolder(), userFolder);
    // The folders are made here because the fixture only names them.
    ASSERT_EQ(::system(("mkdir -p '" + userFolder + "'").c_str()), 0);
    // The same file name as in the fixture folder, but with the version "user". The fixture's file
    // would give "2001", so the value read tells which folder was searched first.
    WriteAll(userFolder + "/qvtest.dtd",
             "<!ELEMENT Library ANY><!ATTLIST Library version CDATA \"user\">"
             "<!ATTLIST Book id ID #REQUIRED><!ENTITY company \"Mine\">");
    XMLDoc doc;
    ASSERT_TRUE(doc.LoadXML(kLibrary));
    EXPECT_EQ(doc.GetAttributeValue(doc.GetRootElement(), "version"), "user");
}

TEST_F(XMLDocTest, WithoutTheDefinitionTheDocumentStillLoads)
{
    // Replaces the fixture's catalog folder with one that holds no definition.
    qvtest::ScopedEnv empty("QUOVELLA_XML_DIR", m_dir.Path().c_str());
    XMLDoc doc;
    ASSERT_TRUE(doc.LoadXML("<!DOCTYPE Library SYSTEM \"qvtest.dtd\"><Library><Book id=\"b1\"/></Library>"));
    // Nothing declares "id" as an ID, so the lookup finds nothing although the attribute is there.
    // The defaults are missing in the same way, and the load itself succeeds.
    EXPECT_EQ(doc.NodeFromID("b1"), nullptr);
    EXPECT_FALSE(doc.HasAttribute(doc.GetRootElement(), "version"));
}

TEST_F(XMLDocTest, ExternalEntitiesAreNeverFetched)
{
    // Files outside the catalog's folders that a hostile document names.
    const std::string secret = PathOf("secret.txt");
    // A marker text: finding it in a result would mean that the file had been read.
    WriteAll(secret, "TOPSECRET");
    const std::string hostileDtd = PathOf("hostile.dtd");
    WriteAll(hostileDtd, "<!ATTLIST r leaked CDATA \"TOPSECRET\">");
    // Three ways to bring in outside content: an entity naming a local file, a parameter entity
    // whose file would add an attribute to "r", and an entity on the network.
    const std::string text = "<!DOCTYPE r [\n"
                             "<!ENTITY xxe SYSTEM \"file://" + secret + "\">\n"
                             "<!ENTITY % pe SYSTEM \"file://" + hostileDtd + "\">\n"
                             "%pe;\n"
                             "<!ENTITY net SYSTEM \"http://127.0.0.1:9/x.dtd\">\n"
                             "]>\n<r><a>&xxe;</a><b>&net;</b></r>";
    // Text and files are loaded through different calls, so each is tried.
    for (int pass = 0; pass < 2; ++pass) {
        XMLDoc doc;
        if (pass == 0) {
            (void)doc.LoadXML(text);
        } else {
            WriteAll(PathOf("hostile.xml"), text);
            (void)doc.Load(PathOf("hostile.xml"));
        }
        // Whether such a document loads is left open; if there is a root, nothing from outside may
        // be in it.
        XMLNodePtr root = doc.GetRootElement();
        if (root) {
            EXPECT_EQ(doc.GetNodeText(root).find("TOPSECRET"), std::string::npos);
            EXPECT_FALSE(doc.HasAttribute(root, "leaked"));
            EXPECT_EQ(doc.GetElementText(doc.FindRootChild("a")), "");
        }
        // The saved file is searched too, since content could be written out that the reading
        // calls don't show.
        ASSERT_TRUE(doc.SaveAs(PathOf("saved.xml")));
        EXPECT_EQ(qvtest::ReadText(PathOf("saved.xml")).find("TOPSECRET"), std::string::npos);
    }
    // A full path outside the catalog's folders is refused, and so are a name with encoded
    // separators and one that ends in a separator and so names no file.
    EXPECT_EQ(XMLResolveDefinitionFile("file://" + secret), std::nullopt);
    EXPECT_EQ(XMLResolveDefinitionFile("file://" + hostileDtd), std::nullopt);
    EXPECT_EQ(XMLResolveDefinitionFile("qvtest.dtd%2F..%2Fqvtest.dtd"), std::nullopt);
    EXPECT_EQ(XMLResolveDefinitionFile("../xml/"), std::nullopt);
}

TEST_F(XMLDocTest, EntityExpansionIsBounded)
{
    std::string text = "<!DOCTYPE r [<!ENTITY a0 \"xxxxxxxxxx\">";
    // Each entity holds ten references to the one before, so the text grows tenfold at each step:
    // 10 characters for a0, 100 for a1, and 10^10 for a9.
    for (int i = 1; i < 10; ++i)
        text += "<!ENTITY a" + std::to_string(i) + " \"" + [&] {
            std::string refs;
            for (int k = 0; k < 10; ++k)
                refs += "&a" + std::to_string(i - 1) + ";";
            return refs;
        }() + "\">";
    text += "]><r>&a9;</r>";
    XMLDoc doc;
    (void)doc.LoadXML(text);  // refused or kept as a reference; never 10^10 bytes
    // 100 million bytes is far below the full expansion, yet leaves the parser free in how it
    // refuses.
    EXPECT_LT(doc.GetNodeText(doc.GetRootElement()).size(), 100u * 1000 * 1000);
}

// The most memory the process has held since ResetPeak, in bytes; -1
// where the system does not tell.
int64_t PeakResident()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

bool ResetPeak()
{
    // Free heap pages are returned first. Otherwise the load could reuse them, and the growth
    // would look smaller than it is.
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    // On Linux, writing 5 to this file sets the recorded peak back to the present size.
    clear << "5";
    // The stream holds the text back until it is flushed, so a refusal by the system shows here.
    return bool(clear.flush());
}

// A document whose references to one entity stand for refs times its text,
// all of them in an element on line 3 (in its text, or in an attribute).
std::string Repeated(size_t entityLength, size_t refs, bool inAttribute = false)
{
    // Each reference costs three bytes of source and stands for the entity's whole length: an
    // entity of 1000 characters with 3 references reads as 3000.
    std::string many;
    for (size_t i = 0; i < refs; ++i)
        many += "&e;";
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"" + std::string(entityLength, 'e') +
                       "\">]>\n<r>";
    text += inAttribute ? "<s a=\"" + many + "\"/>" : "<s>" + many + "</s>";
    return text + "</r>\n";
}

// The same with a comment of `padding` bytes before the element: a large
// source whose references are few (libxml2 grows a node's text a little at a
// time, which the sanitizers' allocator makes quadratic in the references).
std::string PaddedRepeated(size_t entityLength, size_t refs, size_t padding)
{
    std::string text = Repeated(entityLength, refs);
    text.insert(text.find("<r>") + 3, "<!--" + std::string(padding, 'x') + "-->");
    return text;
}

// The reported file: 80 KB whose element is tens of thousands of references
// to one entity of 20,000 characters. Nothing bounded them: each read of the
// element's text was 400 MB. Refused at load, from a text and from a file,
// quickly and within a few megabytes, at the line of their element.
TEST_F(XMLDocTest, ManyReferencesToALongEntityAreRefused)
{
    const std::string hostile = Repeated(20000, 20000);
    // Keeps the premise of the test: the source is small, though it stands for 400 MB.
    ASSERT_LT(hostile.size(), 90u * 1000);
    WriteAll(PathOf("hostile.xml"), hostile);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "LoadXML" : "Load");
        // Where the peak can't be reset, the memory check at the end is skipped and the other
        // checks still count.
        const bool measured = ResetPeak();
        const int64_t before = PeakResident();
        const auto start = std::chrono::steady_clock::now();
        RecordingDoc doc;
        const bool loaded = pass == 0 ? doc.LoadXML(hostile) : doc.Load(PathOf("hostile.xml"));
        // The text is read before the clock stops, so the cost of reading would be measured as
        // well as that of the load.
        const std::string text = doc.GetNodeText(doc.GetRootElement());
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(loaded);
        EXPECT_EQ(doc.GetRootElement(), nullptr);
        ASSERT_EQ(doc.reports.size(), 1u);
        EXPECT_EQ(doc.reports[0].errorCode, -XML_ERR_ENTITY_LOOP);
        EXPECT_EQ(doc.reports[0].line, 3);
        // A text has no name to report, a file is reported under its path.
        EXPECT_EQ(doc.reports[0].url, pass == 0 ? "" : PathOf("hostile.xml"));
        // Four times the source would be about 320,000 bytes, so the floor of 1,048,576 is the
        // limit that applies.
        EXPECT_EQ(doc.GetLastParseReason(),
                  "The entity references expand to more than 1048576 bytes, the most a document of " +
                      std::to_string(hostile.size()) + " bytes may bring.");
        EXPECT_LT(elapsed, std::chrono::seconds(3));
        if (measured && before > 0) {
            // 32 << 20 is 32 MiB, a small part of the 400 MB that a full expansion would take.
            EXPECT_LT(PeakResident() - before, int64_t{32} << 20);
        }
    }
}

// The bound: 4 bytes of entity text a byte of the source, or 1 MiB when
// that is more; references within entities count as often as they are
// reached, and references in attribute values count too. Within it a
// document loads and reads its entities in full.
TEST_F(XMLDocTest, EntityTextIsBoundedByTheSourceSize)
{
    // "a" has 1000 characters and "b" is ten references to it, so each "&b;" stands for 10,000
    // bytes.
    std::string nested = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY a \"" + std::string(1000, 'a') +
                         "\"><!ENTITY b \"";
    for (int i = 0; i < 10; ++i)
        nested += "&a;";
    nested += "\">]>\n<r>";
    // The common start is copied before the references are added. 104 of them make 1,040,000
    // bytes, under the limit of 1,048,576; 105 make 1,050,000 and pass it.
    std::string within = nested;
    for (int i = 0; i < 104; ++i)
        within += "&b;";
    within += "</r>";
    for (int i = 0; i < 105; ++i)
        nested += "&b;";
    nested += "</r>";
    struct Row {
        const char* name;
        std::string text;
        size_t expanded;  // the root's text when it loads, else 0
    };
    // The plain rows sit on either side of the floor: 1048 references to 1000 characters are
    // 1,048,000 bytes, 576 under it, and one more goes over. For the large sources, four times the
    // size is about 1,618,000 bytes, which lies between 1,500,000 and 1,700,000.
    const std::vector<Row> rows = {
        {"within the 1 MiB floor", Repeated(1000, 1048), 1048000},
        {"past the floor", Repeated(1000, 1049), 0},
        {"past the floor in an attribute", Repeated(1000, 1049, true), 0},
        {"nested references within the floor", within, 1040000},
        {"nested references past the floor", nested, 0},
        // Some 404,600 bytes of source: 1.5 MB is past the floor and within
        // 4 times the source, 1.7 MB past both.
        {"a large source within 4 times its size", PaddedRepeated(1500, 1000, 400000), 1500000},
        {"a large source past 4 times its size", PaddedRepeated(1700, 1000, 400000), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingDoc doc;
        const bool loaded = doc.LoadXML(row.text);
        // An expected size of 0 stands for a refused document.
        EXPECT_EQ(loaded, row.expanded != 0);
        if (loaded) {
            // The full length shows that an accepted document is not cut short.
            EXPECT_EQ(doc.GetNodeText(doc.GetRootElement()).size(), row.expanded);
            EXPECT_TRUE(doc.reports.empty());
        } else {
            ASSERT_EQ(doc.reports.size(), 1u);
            EXPECT_EQ(doc.reports[0].errorCode, -XML_ERR_ENTITY_LOOP);
            // The error is placed at the element with the references, not at the entity's
            // declaration.
            EXPECT_EQ(doc.reports[0].line, 3);
        }
    }
    // The attribute's references are read in full when they load.
    RecordingDoc doc;
    ASSERT_TRUE(doc.LoadXML(Repeated(1000, 3, true)));
    EXPECT_EQ(doc.GetAttributeValue(doc.FindChildElement(doc.GetRootElement(), "s"), "a"), std::string(3000, 'e'));
}

// ---------------------------------------------------------------- saving

TEST_F(XMLDocTest, SavedDocumentsParseWithXmllint)
{
    if (!qvtest::ToolAvailable("xmllint"))
        GTEST_SKIP() << "xmllint is not installed";
    XMLDoc doc;
    // The byte 80 and the E9 are windows-1252 and must be converted on the way into the file.
    ASSERT_TRUE(doc.LoadXML("<r a=\"&quot;&amp;\xE9\"><!--c-->t\x80<b/></r>"));
    XMLNodePtr r = doc.GetRootElement();
    doc.PutAttributeValue(r, "x", "<\x01>");
    // XML allows no such control character, so it is stored as a blank; otherwise the saved file
    // could not be parsed.
    EXPECT_EQ(doc.GetAttributeValue(r, "x"), "< >");
    doc.AppendLineBreak(r);
    const std::string path = PathOf("out.xml");
    ASSERT_TRUE(doc.SaveAs(path));
    EXPECT_EQ(doc.GetFileName(), path);
    EXPECT_TRUE(qvtest::RunTool({"xmllint", "--noout", "--nonet", path}).has_value());
    // xmllint reads back the same content.
    const std::optional<std::string> text = qvtest::RunToolText({"xmllint", "--xpath", "string(/r/@a)", path});
    ASSERT_TRUE(text.has_value());
    // xmllint ends its output with a line break, which is cut off. It prints UTF-8, so the single
    // byte E9 of our calls appears here as C3 A9.
    EXPECT_EQ(text->substr(0, text->find_last_not_of('\n') + 1), "\"&\xC3\xA9");

    // A document with a DOCTYPE naming the fixture DTD validates in xmllint
    // with the same folder and no network, and resolves its IDs in ours.
    const std::string library = PathOf("library.xml");
    XMLDoc lib;
    std::string plainName = kLibrary;
    const std::string url = "http://example.invalid/dtds/QVTEST.dtd";
    // xmllint has no catalog that knows the long address and may not use the network. A bare file
    // name can be found through the folder given with --path.
    plainName.replace(plainName.find(url), url.size(), "qvtest.dtd");
    ASSERT_TRUE(lib.LoadXML(plainName));
    ASSERT_TRUE(lib.SaveAs(library));
    // With --valid the content is checked against the definition, so the saved file must have kept
    // its DOCTYPE.
    EXPECT_TRUE(qvtest::RunTool({"xmllint", "--noout", "--nonet", "--path", FixtureXmlFolder(), "--valid",
                                 library})
                    .has_value())
        << qvtest::ReadText(library);
    XMLDoc back;
    ASSERT_TRUE(back.Load(library));
    EXPECT_NE(back.NodeFromID("b2"), nullptr);
}

TEST_F(XMLDocTest, SaveKeepsTheEncodingTheFileWasReadIn)
{
    if (!qvtest::ToolAvailable("xmllint"))
        GTEST_SKIP() << "xmllint is not installed";
    const std::string path = PathOf("ansi.xml");
    WriteAll(path, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<r>caf\xE9 \x80</r>\n");
    XMLDoc doc;
    ASSERT_TRUE(doc.Load(path));
    EXPECT_EQ(doc.GetElementText(doc.GetRootElement()), "caf\xE9 \x80");
    // Save without a name writes back to the file that was loaded.
    ASSERT_TRUE(doc.Save());
    const std::string saved = qvtest::ReadText(path);
    // In UTF-8 the letter would take two bytes and this search would fail.
    EXPECT_NE(saved.find("caf\xE9"), std::string::npos) << saved;
    // Reading the file with another parser shows that the declared encoding agrees with the bytes.
    EXPECT_TRUE(qvtest::RunTool({"xmllint", "--noout", path}).has_value());
}

TEST_F(XMLDocTest, SaveOverAnExistingFileKeepsItsMode)
{
    const std::string path = PathOf("keep.xml");
    WriteAll(path, "<old/>");
    // Mode 0640 differs from the usual defaults of 0644 and 0600, so a newly created file that did
    // not take over the old mode would be noticed.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    XMLDoc doc;
    ASSERT_TRUE(doc.LoadXML("<new/>"));
    ASSERT_TRUE(doc.SaveAs(path));
    EXPECT_NE(qvtest::ReadText(path).find("<new/>"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A leftover temporary file would appear as a second name.
    EXPECT_EQ(FolderNames(m_dir.Path()), (std::vector<std::string>{"keep.xml"}));
}

TEST_F(XMLDocTest, FailedWriteMidwayLeavesTheOriginal)
{
    const std::string path = PathOf("original.xml");
    const std::string original = "<original>intact</original>\n";
    WriteAll(path, original);

    // A large document, so that the save takes several writes; the second
    // one fails as a full disk would.
    std::string big = "<r>";
    // About 54 bytes an element, so more than a million in all.
    for (int i = 0; i < 20000; ++i)
        big += "<i a" + std::to_string(i) + "=\"" + std::string(40, 'v') + "\"/>";
    big += "</r>";
    XMLDoc doc;
    ASSERT_TRUE(doc.LoadXML(big));
    {
        // The block ends the fault before the file is read and saved again below.
        platform::fs::FaultyFileSystem full;
        full.FailNth(platform::fs::Op::Write, 2, ENOSPC);
        EXPECT_FALSE(doc.SaveAs(path));
    }
    // A failure after some data was written must leave the old content whole, so the new text
    // can't go straight into the target.
    EXPECT_EQ(qvtest::ReadText(path), original);
    EXPECT_EQ(XErrGetCode(), "XERR_FILEDISKFULL");
    EXPECT_EQ(FolderNames(m_dir.Path()), (std::vector<std::string>{"original.xml"}));

    // The failed SaveAs has already set the document's name, so Save goes to the same path, this
    // time without the fault.
    ASSERT_TRUE(doc.Save());
    XMLDoc back;
    ASSERT_TRUE(back.Load(path));
    // The last element is checked, which shows that the document was written to its end.
    EXPECT_EQ(back.GetAttributeValue(back.FindRootChild("i", 19999), "a19999"), std::string(40, 'v'));
}

// The same with a real failing write: a file-size limit (EFBIG) in a
// child process, with no seam.
TEST_F(XMLDocTest, FileSizeLimitMidwayLeavesTheOriginal)
{
    const std::string path = PathOf("limited.xml");
    const std::string original = "<original>intact</original>\n";
    WriteAll(path, original);
    std::string big = "<r>";
    for (int i = 0; i < 20000; ++i)
        big += "<i v=\"" + std::string(40, 'v') + "\"/>";
    big += "</r>";

    // The limit can't be raised again without privileges and would hit the other tests too, so it
    // is set in a child process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 64 KiB, while the document takes about 980,000 bytes. With the signal ignored, a write
        // past the limit returns EFBIG instead of ending the process.
        const rlimit limit{64 * 1024, 64 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        XMLDoc doc;
        if (!doc.LoadXML(big))
            ::_exit(4);
        // The exit code tells the parent what happened: 0 for a save that failed and left an error
        // code, 1 for one that succeeded, 2 for a failure without a code; 3 and 4 mean the set-up
        // failed. _exit leaves without running destructors, so the child doesn't remove the folder
        // the parent still needs.
        const bool saved = doc.SaveAs(path);
        ::_exit(saved ? 1 : (XErrGetCode().empty() ? 2 : 0));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to read, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(qvtest::ReadText(path), original);
    EXPECT_EQ(FolderNames(m_dir.Path()), (std::vector<std::string>{"limited.xml"}));
}

TEST_F(XMLDocTest, SaveIntoAMissingFolderFails)
{
    XMLDoc doc;
    ASSERT_TRUE(doc.LoadXML("<r/>"));
    const std::string path = PathOf("gone/out.xml");
    EXPECT_FALSE(doc.SaveAs(path));
    EXPECT_EQ(doc.GetFileName(), path);
    // The folder is not made for the caller, unlike in CopyFileWithStatus with its flags on.
    EXPECT_EQ(XErrGetCode(), "XERR_FILENOTFOUND");
    EXPECT_FALSE(qvtest::Exists(path));
}

TEST_F(XMLDocTest, SaveNeedsADocumentAndAName)
{
    XMLDoc none;
    EXPECT_FALSE(none.Save());
    EXPECT_FALSE(none.SaveAs(PathOf("x.xml")));
    // Without a document the name is not taken over, whereas a save that fails while writing does
    // keep it.
    EXPECT_EQ(none.GetFileName(), "");
    XMLDoc unnamed;
    ASSERT_TRUE(unnamed.LoadXML("<r/>"));
    // LoadXML gives the document no name, so there is nowhere to save it.
    EXPECT_FALSE(unnamed.Save());
}

TEST_F(XMLDocTest, StoredPathsGoThroughNativePath)
{
    const std::string folder = PathOf("Sub");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    WriteAll(folder + "/Doc.xml", "<r/>");
    XMLDoc doc;
    // Backslashes and a different case, as stored paths carry them.
    std::string stored = PathOf("sub\\DOC.XML");
    EXPECT_TRUE(doc.Load(stored));
    // The name is kept as it was given, not in the form found on disk.
    EXPECT_EQ(doc.GetFileName(), stored);
}

// ---------------------------------------------------------------- escaping

TEST(XMLEscapeTest, Characters)
{
    EXPECT_EQ(XMLEscape(""), "");
    EXPECT_EQ(XMLEscape("a\"&'<>b"), "a&quot;&amp;&apos;&lt;&gt;b");
    // Tab, line feed and carriage return are the control characters XML allows, and they pass
    // unchanged. The others become blanks.
    EXPECT_EQ(XMLEscape("\t\n\r"), "\t\n\r");
    // The literal is split because "b" is a hexadecimal digit and would otherwise be read as part
    // of the escape.
    EXPECT_EQ(XMLEscape("a\x01" "b\x1F"), "a b ");
    EXPECT_EQ(XMLEscape("\xE9"), "&#xE9;");
    // The number is the character's Unicode value and not its byte: 80 is the euro sign in
    // windows-1252, hence 20AC.
    EXPECT_EQ(XMLEscape("\x80\x9F\xFF"), "&#x20AC;&#x178;&#xFF;");
    // The length is given because the zero byte would end the literal early.
    EXPECT_EQ(XMLEscape(std::string("a\0b", 3)), "a b");
}

TEST(XMLUnescapeTest, OneLevelOnly)
{
    // What a replacement produces is not looked at again, so text escaped twice needs two calls.
    EXPECT_EQ(XMLUnescape("&amp;amp;"), "&amp;");
    EXPECT_EQ(XMLUnescape("&amp;lt;"), "&lt;");  // not "<"
    EXPECT_EQ(XMLUnescape("&amp;&apos;&quot;&gt;&lt;"), "&'\"><");
    EXPECT_EQ(XMLUnescape("caf&#xE9; &#x20AC;&#xe9;"), "caf\xE9 \x80\xE9");
    // A character that windows-1252 lacks becomes "?", as in the document's own texts.
    EXPECT_EQ(XMLUnescape("&#x3B1;"), "?");
    // Decimal references are left as they are; XMLEscape writes the hexadecimal form.
    EXPECT_EQ(XMLUnescape("&#233;"), "&#233;");
    // A reference without its semicolon, without digits, with the value 0 or with other letters is
    // not a valid one and stays as text.
    EXPECT_EQ(XMLUnescape("&#xE9 &#x; &#x0; &#xZZ;"), "&#xE9 &#x; &#x0; &#xZZ;");
    // The first is one past the highest Unicode value. The second has too many digits for 32 bits
    // and must not wrap round to some valid character.
    EXPECT_EQ(XMLUnescape("&#x110000; &#xFFFFFFFFFFFF;"), "? ?");
    EXPECT_EQ(XMLUnescape("a & b &unknown;"), "a & b &unknown;");
    EXPECT_EQ(XMLUnescape("&"), "&");
}

TEST(XMLUnescapeTest, UndoesXMLEscape)
{
    // The fixed seed gives the same texts on every run, so a failure can be repeated. The lengths
    // run from 0 to 39.
    std::mt19937 rng(105);
    for (int round = 0; round < 500; ++round) {
        const std::vector<uint8_t> bytes = qvtest::RandomBytes(rng, round % 40);
        std::string text(bytes.begin(), bytes.end());
        // Control characters are taken out first, because XMLEscape turns them into blanks and
        // that can't be undone. All other bytes, those above 127 included, must come back
        // unchanged.
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n' && c != '\r')
                c = 'x';
        EXPECT_EQ(XMLUnescape(XMLEscape(text)), text);
    }
}

}  // namespace
