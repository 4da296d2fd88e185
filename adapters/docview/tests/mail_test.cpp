// Mail messages made into an HTML page, and that page made safe.
#include "kittest.h"

#include "adapters/docview/mail.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// An outer mixed part holds an alternative of plain text and HTML, followed by an attachment. The
// charsets differ on purpose: the HTML has é as the single Latin-1 byte \xe9, while the subject is
// an encoded word with the UTF-8 bytes C3 A9, in which the underscore stands for a space. The HTML
// also carries a script, an event attribute, a remote picture and an ordinary link, which the
// tests look for by name.
const char kMessage[] =
    "Return-Path: <ann@example.org>\r\n"
    "Received: from mail.example.org by mx.example.org; Mon, 2 Mar 2020 10:00:00 +0000\r\n"
    "From: Ann Smith <ann@example.org>\r\n"
    "To: Bob <bob@example.org>\r\n"
    "Cc: carol@example.org\r\n"
    "Date: Mon, 2 Mar 2020 10:00:00 +0000\r\n"
    "Subject: =?UTF-8?Q?Caf=C3=A9_<minutes>?=\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
    "\r\n"
    "--outer\r\n"
    "Content-Type: multipart/alternative; boundary=\"inner\"\r\n"
    "\r\n"
    "--inner\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "\r\n"
    "Plain words.\r\n"
    "--inner\r\n"
    "Content-Type: text/html; charset=iso-8859-1\r\n"
    "\r\n"
    "<html><body onload=\"x()\"><p>Caf\xe9 minutes</p><script>steal()</script>"
    "<img src=\"http://127.0.0.1:9/track.png\"><a href=\"https://example.org/\">site</a></body></html>\r\n"
    "--inner--\r\n"
    "--outer\r\n"
    "Content-Type: application/pdf; name=\"report.pdf\"\r\n"
    "Content-Disposition: attachment; filename=\"report.pdf\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "JVBERi0xLjQKJcfsj6IK\r\n"
    "--outer--\r\n";

TEST(KitMail, SanitizedHtmlKeepsTextAndDropsWhatRunsOrLoads)
{
    // Each row pairs an input with text that has to survive and text that must not appear anywhere
    // in the result. The search is a plain substring match, so the second string must not occur in
    // anything that is meant to stay. The rows with a data: picture and an https link show what is
    // kept: neither fetches anything from outside when the page is laid out.
    struct Case {
        const char* html;
        const char* kept;    // must stay (or null)
        const char* gone;    // must be gone
    } cases[] = {
        {"<p>One<script>alert(1)</script></p>", "One", "alert"},
        {"<p onclick=\"evil()\">Two</p>", "Two", "evil"},
        {"<img src=\"http://example.org/x.png\"><p>Three</p>", "Three", "example.org"},
        {"<img src=\"data:image/png;base64,AAAA\">", "data:image/png;base64,AAAA", "http"},
        {"<a href=\"https://example.org/a\">Four</a>", "https://example.org/a", "script"},
        {"<a href=\"javascript:evil()\">Five</a>", "Five", "javascript"},
        {"<style>p{background:url(http://x/y)}</style><p>Six</p>", "Six", "url("},
        {"<iframe src=\"http://x/\"></iframe><p>Seven</p>", "Seven", "iframe"},
        {"<link rel=\"stylesheet\" href=\"http://x/s.css\"><p>Eight</p>", "Eight", "s.css"},
        {"<p style=\"background:url(http://x/y)\">Nine</p>", "Nine", "url("},
        {"<table background=\"http://x/b.png\"><tr><td>Ten</td></tr></table>", "Ten", "b.png"},
        {"<form action=\"http://x/\"><input name=\"q\"></form><p>Eleven</p>", "Eleven", "form"},
    };
    for (const Case& c : cases) {
        const std::string out = docview::mail::SanitizeHtml(c.html);
        if (c.kept) {
            EXPECT_NE(out.find(c.kept), std::string::npos) << c.html << " -> " << out;
        }
        EXPECT_EQ(out.find(c.gone), std::string::npos) << c.html << " -> " << out;
    }
}

TEST(KitMail, MessagePageHasHeadersBodyAndAttachments)
{
    qvtest::TempDir dir("qvdvkit-");
    const std::string path = dir.Path() + "/message.eml";
    qvtest::WriteText(path, kMessage);
    std::string html;
    ASSERT_EQ(docview::mail::MessageToHtml(path, &html), kKitOk);
    // The expected strings show the work done on each value. The day "2" comes out as "02", so the
    // date is written anew and not copied. The subject is decoded first and its angle brackets
    // escaped afterwards. The attachment's 20 base64 characters have no padding, so they give 20 /
    // 4 * 3 = 15 bytes.
    for (const char* expected : {"From:</b></td><td>Ann Smith &lt;ann@example.org&gt;", "To:</b></td><td>Bob",
                                 "Cc:</b></td><td>carol@example.org", "Date:</b></td><td>Mon, 02 Mar 2020",
                                 "Subject:</b></td><td>Caf\xc3\xa9 &lt;minutes&gt;", "report.pdf (15 bytes)"})
        EXPECT_NE(html.find(expected), std::string::npos) << expected << "\n" << html;
    // The HTML body is preferred, in UTF-8, and made safe.
    EXPECT_TRUE(html.find("Caf\xc3\xa9 minutes") != std::string::npos ||
                html.find("Caf&eacute; minutes") != std::string::npos)
        << html;
    // Of the two alternatives one is shown, so the plain one must be absent altogether.
    EXPECT_EQ(html.find("Plain words"), std::string::npos);
    for (const char* gone : {"steal", "onload", "track.png"})
        EXPECT_EQ(html.find(gone), std::string::npos) << gone;
    EXPECT_NE(html.find("https://example.org/"), std::string::npos);
}

TEST(KitMail, PlainTextBodyAndRefusedMessages)
{
    qvtest::TempDir dir("qvdvkit-");
    const std::string plain = dir.Path() + "/plain.eml";
    // The byte \x80 is the euro sign in Windows-1252 and becomes \xe2\x82\xac in the page. The
    // line ends become <br>, and the empty line starts a new paragraph.
    qvtest::WriteText(plain, "From: a@example.org\r\nSubject: Note\r\nContent-Type: text/plain; charset=windows-1252\r\n"
                             "\r\nFirst line \x80 5\r\nsecond <line>\r\n\r\nNext paragraph.\r\n");
    std::string html;
    ASSERT_EQ(docview::mail::MessageToHtml(plain, &html), kKitOk);
    EXPECT_NE(html.find("First line \xe2\x82\xac 5<br>"), std::string::npos) << html;
    EXPECT_NE(html.find("second &lt;line&gt;<br>"), std::string::npos) << html;
    EXPECT_NE(html.find("<p>Next paragraph.<br>"), std::string::npos) << html;

    const std::string empty = dir.Path() + "/empty.eml";
    qvtest::WriteText(empty, "");
    // A file that exists but is empty and a file that is absent must give different codes.
    EXPECT_EQ(docview::mail::MessageToHtml(empty, &html), kKitFileCorrupt);
    EXPECT_EQ(docview::mail::MessageToHtml(dir.Path() + "/missing.eml", &html), kKitFileOpenFailed);
}

TEST(KitMail, AMessageIsConvertedAsItsHtmlPage)
{
    qvtest::TempDir dir("qvdvkit-");
    const std::string path = dir.Path() + "/convert.eml";
    qvtest::WriteText(path, kMessage);
    const std::string fake = kittest::FakeOffice(dir, "exit 3");
    docview::SetOfficeProgram(fake);
    DAHandle doc = kittest::Open(path);
    ASSERT_TRUE(doc);
    const docview::FileKind* kind = nullptr;
    ASSERT_EQ(docview::DocumentKind(doc, &kind), kKitOk);
    EXPECT_EQ(kind->route, docview::Route::Mail);
    std::string pdf;
    EXPECT_EQ(docview::DocumentPdf(doc, &pdf), kKitFilterLoadFailed);  // the stand-in writes nothing
    EXPECT_EQ(DACloseDocument(doc), kKitOk);
    // The program's name is set for the whole process, so it is put back for the tests that
    // follow.
    docview::SetOfficeProgram("soffice");
    const auto args = kittest::Lines(dir.Path() + "/args.txt");
    ASSERT_FALSE(args.empty());
    // The input file is the last argument. Just its name is compared, as its folder is not known
    // here.
    EXPECT_EQ(args.back().substr(args.back().rfind('/')), "/message.html");
    // The filter name contains a space; finding it whole on one line shows that it was passed as a
    // single argument.
    EXPECT_NE(std::find(args.begin(), args.end(), "--infilter=HTML (StarWriter)"), args.end());
    EXPECT_NE(qvtest::ReadText(args.back()).find("report.pdf"), std::string::npos);
}

}  // namespace
