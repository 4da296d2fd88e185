// XMLDoc::Transform: parameters stay text, the last value of a name wins,
// and a style sheet can neither write files nor reach the network.
#include "util/xsltransform.h"
#include "util/xmldoc.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const char kStyleHead[] =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"text\"/>";

std::string RunSheet(const std::string& styleBody, const CXslParamList& params, bool* ok = nullptr) {
    XMLDoc xml, xsl;
    EXPECT_TRUE(xml.LoadXML("<r><v>x</v></r>"));
    EXPECT_TRUE(xsl.LoadXML(std::string(kStyleHead) + styleBody + "</xsl:stylesheet>"));
    CXslStringOutput out;
    const bool done = xml.Transform(xsl, params, out);
    if (ok)
        *ok = done;
    return out.text;
}

// A value with both quote kinds and markup reaches the sheet as the text it
// is (never evaluated as XPath); a name given twice takes the last value.
TEST(XslTransform, ParametersAreTextAndTheLastValueWins) {
    CXslParamList params;
    params.Add("p", "first");
    params.Add("q", "it's \"1\" < 2 and count(/r)");
    params.Add("p", "second");
    bool ok = false;
    EXPECT_EQ(RunSheet("<xsl:param name=\"p\"/><xsl:param name=\"q\"/>"
                  "<xsl:template match=\"/\"><xsl:value-of select=\"$p\"/>|<xsl:value-of select=\"$q\"/>"
                  "</xsl:template>",
                  params, &ok),
              "second|it's \"1\" < 2 and count(/r)");
    EXPECT_TRUE(ok);
    EXPECT_EQ(params.Count("p"), 2u);
    ASSERT_NE(params.Find("p"), nullptr);
    EXPECT_EQ(*params.Find("p"), "second");
}

// Windows-1252 values arrive as the characters they stand for.
TEST(XslTransform, ValuesAreWindows1252) {
    CXslParamList params;
    params.Add("p", "caf\xE9");
    XMLDoc xml, xsl;
    ASSERT_TRUE(xml.LoadXML("<r/>"));
    ASSERT_TRUE(xsl.LoadXML(std::string(kStyleHead) +
                            "<xsl:param name=\"p\"/><xsl:template match=\"/\"><xsl:value-of "
                            "select=\"string-length($p)\"/></xsl:template></xsl:stylesheet>"));
    CXslStringOutput out;
    ASSERT_TRUE(xml.Transform(xsl, params, out));
    EXPECT_EQ(out.text, "4");
}

// A sheet that would write a file fails and writes nothing; one reading
// from the network fails; a sheet that is not XSL does not compile.
TEST(XslTransform, RefusesWritesAndNetwork) {
    qvtest::TempDir dir("xslt-");
    const std::string target = dir.Path() + "/written.txt";
    XMLDoc xml, xsl, bad;
    ASSERT_TRUE(xml.LoadXML("<r/>"));
    ASSERT_TRUE(xsl.LoadXML(
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
        "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
        "<xsl:template match=\"/\"><exsl:document href=\"" + target +
        "\">x</exsl:document></xsl:template></xsl:stylesheet>"));
    CXslStringOutput out;
    EXPECT_FALSE(xml.Transform(xsl, {}, out));
    EXPECT_FALSE(std::filesystem::exists(target));

    bool ok = true;
    RunSheet("<xsl:template match=\"/\"><xsl:value-of select=\"document('http://127.0.0.1:9/x.xml')\"/>"
        "</xsl:template>",
        {}, &ok);
    EXPECT_FALSE(ok);

    ASSERT_TRUE(bad.LoadXML("<notxsl/>"));
    EXPECT_FALSE(xml.Transform(bad, {}, out));
    XMLDoc empty;
    EXPECT_FALSE(empty.Transform(xsl, {}, out));
}

// An entity the document declares (as the report result XML declares nbsp)
// reaches the transform as its character, in texts and attributes.
TEST(XslTransform, DeclaredEntitiesAreTheirCharacters) {
    XMLDoc xml, xsl;
    ASSERT_TRUE(xml.LoadXML("<?xml version=\"1.0\"?>\n<!DOCTYPE R [\n<!ENTITY nbsp \"&#160;\">\n]>\n"
                            "<R><T>a&nbsp;&nbsp;b</T><T x=\"1&nbsp;2\"/></R>"));
    ASSERT_TRUE(xsl.LoadXML(std::string(kStyleHead) +
                            "<xsl:template match=\"/\"><xsl:value-of select=\"string-length(//T)\"/>|"
                            "<xsl:value-of select=\"string-length(//T[2]/@x)\"/></xsl:template></xsl:stylesheet>"));
    CXslStringOutput out;
    ASSERT_TRUE(xml.Transform(xsl, {}, out));
    EXPECT_EQ(out.text, "4|3");
}

}  // namespace
