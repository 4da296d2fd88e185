#include "foundation/lxmlescape.h"

#include <gtest/gtest.h>

namespace {

using Controls = QVFC::XmlEscapeRules::Controls;

// Each form a document uses, on one text with every case in it: markup,
// an apostrophe, a run of blanks, a Windows-1252 byte, tab and a control.
TEST(XmlEscape, EachDocumentsFormOnTheSameText)
{
    const std::string text = "a<b>&\"c' \xE9  \t\x01";
    struct Row {
        const char* form;
        QVFC::XmlEscapeRules rules;
        const char* escaped;
    } rows[] = {
        {"xml documents", {true, true, Controls::Blank, false}, "a&lt;b&gt;&amp;&quot;c&apos; &#xE9;  \t "},
        {"transcript xml", {true, true, Controls::Blank, true}, "a&lt;b&gt;&amp;&quot;c&apos; &#xE9; &nbsp;\t "},
        {"transcript xml, controls as nbsp", {true, true, Controls::Nbsp, true},
         "a&lt;b&gt;&amp;&quot;c&apos; &#xE9; &nbsp;\t&nbsp;"},
        {"cover page file", {true, false, Controls::Keep, false}, "a&lt;b&gt;&amp;&quot;c&apos; \xE9  \t\x01"},
        {"rich text", {false, false, Controls::Keep, false}, "a&lt;b&gt;&amp;&quot;c' \xE9  \t\x01"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(QVFC::XmlEscaped(text, row.rules), row.escaped) << row.form;
}

// A blank after an escaped blank still counts as repeated; the first of a
// run stays a blank, so a single blank never becomes an entity.
TEST(XmlEscape, RunsOfBlanks)
{
    QVFC::XmlEscapeRules rules;
    rules.repeatedBlankAsNbsp = true;
    EXPECT_EQ(QVFC::XmlEscaped(" ", rules), " ");
    EXPECT_EQ(QVFC::XmlEscaped("a   b", rules), "a &nbsp;&nbsp;b");
    EXPECT_EQ(QVFC::XmlEscaped(std::string_view("\0 ", 2), rules), "  ");
    std::string out = "<x>";
    QVFC::AppendXmlEscaped(out, "&", rules);
    EXPECT_EQ(out, "<x>&amp;");
}

}  // namespace
