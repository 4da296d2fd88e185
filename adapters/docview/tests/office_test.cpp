// The kit through LibreOffice itself. Each fixture is made once and
// converted once (one test holds them all); the safety tests use small
// documents of their own. That no macro runs is the profile's settings
// (kit_test.cpp): LibreOffice's headless conversion runs no document
// macro here even where macros are allowed, so a document cannot show it.
#include "kittest.h"

#include "adapters/pdf/pdfkit.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Attributes for the root element of a flat OpenDocument file. Being one XML file and not a
// package, it states its own type through office:mimetype.
const char kOfficeNs[] =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\"";

// Two letter-size pages with a running header and footer, a link whose
// target the viewer's citations use, and a bookmark.
std::string SourceDocument()
{
    // The Break style forces the second page, so the page count does not hang on the fonts or on
    // the length of the text.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document ") + kOfficeNs +
           ">\n<office:automatic-styles>\n"
           "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"8.5in\" "
           "fo:page-height=\"11in\" fo:margin-top=\"0.5in\" fo:margin-bottom=\"0.5in\" fo:margin-left=\"1in\" "
           "fo:margin-right=\"1in\"/><style:header-style/><style:footer-style/></style:page-layout>\n"
           "<style:style style:name=\"Break\" style:family=\"paragraph\"><style:paragraph-properties "
           "fo:break-before=\"page\"/></style:style>\n"
           "</office:automatic-styles>\n<office:master-styles>\n"
           "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">"
           "<style:header><text:p>Running header words</text:p></style:header>"
           "<style:footer><text:p>Footer line words</text:p></style:footer></style:master-page>\n"
           "</office:master-styles>\n<office:body><office:text>\n"
           "<text:p>The first paragraph of the exhibit holds plain words.</text:p>\n"
           "<text:p>See <text:a xlink:type=\"simple\" xlink:href=\"copywithreference:Exhibit12\">the "
           "reference</text:a> here.</text:p>\n"
           "<text:p text:style-name=\"Break\"><text:bookmark text:name=\"SecondPage\"/>The second page "
           "begins here with more words.</text:p>\n"
           "</office:text></office:body></office:document>\n";
}

// Asked at the start of each test, so that a machine without LibreOffice skips the test and does
// not fail it.
bool HaveOffice()
{
    return qvtest::ToolAvailable("soffice");
}

// Converts source into the format by LibreOffice itself (its own profile
// in dir): the path written, or "".
std::string MadeByOffice(const qvtest::TempDir& dir, const std::string& source, const std::string& format,
                         const std::string& profile)
{
    const std::string out = dir.Path() + "/made";
    if (!qvtest::RunTool({"soffice", "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
                          "--nolockcheck", "--convert-to", format, "--outdir", out, source}))
        return {};
    const std::string name = source.substr(source.rfind('/') + 1);
    // For "/d/exhibit.fodt" and "docx", the name is cut to "exhibit" and the path becomes
    // "<dir>/made/exhibit.docx".
    const std::string path = out + "/" + name.substr(0, name.rfind('.')) + "." + format;
    // A successful exit does not prove that a file was written, so the file itself decides.
    return qvtest::Exists(path) ? path : "";
}

// A failure is recorded but does not stop the test here; the stream may then be null, and the
// caller has to check it.
std::shared_ptr<const docview::TextStream> Converted(DAHandle doc, std::string* pdf)
{
    std::shared_ptr<const docview::TextStream> stream;
    EXPECT_EQ(docview::DocumentText(doc, &stream), kKitOk);
    EXPECT_EQ(docview::DocumentPdf(doc, pdf), kKitOk);
    return stream;
}

// Looks at the first occurrence alone, which is enough for a header repeated on every page. Text
// that is not found gives false, so a lost header cannot pass as being in the right group.
bool AllInGroup(const docview::TextStream& s, const std::string& text, uint8_t group)
{
    const size_t at = s.text.find(text);
    if (at == std::string::npos)
        return false;
    for (size_t i = at; i < at + text.size(); ++i)
        if (s.chars[i].group != group)
            return false;
    return true;
}

TEST(Office, FixturesConvertedMatchTheOutsideTools)
{
    if (!HaveOffice())
        GTEST_SKIP() << "LibreOffice not installed";
    qvtest::TempDir dir("qvdvoffice-");
    qvtest::TempDir profile("qvdvprofile-");
    const std::string source = dir.Path() + "/exhibit.fodt";
    qvtest::WriteText(source, SourceDocument());

    struct Fixture {
        std::string path;
        bool headed;  // carries the running header and footer, link and bookmark
    };
    std::vector<Fixture> fixtures;
    // The three formats come from one source, so the same checks on header, footer and page count
    // apply to them all.
    for (const char* format : {"docx", "odt", "rtf"}) {
        const std::string made = MadeByOffice(dir, source, format, profile.Path());
        ASSERT_FALSE(made.empty()) << format;
        fixtures.push_back({made, true});
    }
    const std::string utf8 = dir.Path() + "/utf8.txt";
    // The literal is split before the 5 because a hex escape takes in every hex digit that
    // follows: "\xac5" would be read as one number too large for a char.
    qvtest::WriteText(utf8, "Caf\xc3\xa9 cr\xc3\xa8me costs \xe2\x82\xac" "5 today.\nA second line of text.\n");
    const std::string windows = dir.Path() + "/windows.txt";
    // The same first line in Windows-1252, with CRLF line ends. Neither text file names its
    // encoding, so it has to be found from the bytes.
    qvtest::WriteText(windows, "Caf\xe9 cr\xe8me costs \x80" "5 today.\r\nA second line of text.\r\n");
    const std::string html = dir.Path() + "/page.html";
    qvtest::WriteText(html, "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Page</title></head>"
                            "<body><h1>Heading words</h1><p>A paragraph of the page.</p></body></html>\n");
    const std::string csv = dir.Path() + "/table.csv";
    qvtest::WriteText(csv, "Name,Amount\nAlpha,10\nBeta,20\n");
    const std::string eml = dir.Path() + "/note.eml";
    qvtest::WriteText(eml, "Return-Path: <ann@example.org>\r\n"
                           "Received: from mail.example.org by mx.example.org; Mon, 2 Mar 2020 10:00:00 +0000\r\n"
                           "From: Ann Smith <ann@example.org>\r\nTo: bob@example.org\r\n"
                           "Date: Mon, 2 Mar 2020 10:00:00 +0000\r\nSubject: Meeting notes\r\n"
                           "Content-Type: text/plain; charset=utf-8\r\n\r\nThe notes of the meeting follow.\r\n");
    for (const std::string& f : {utf8, windows, html, csv, eml})
        fixtures.push_back({f, false});

    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.path);
        DAHandle doc = kittest::Open(f.path);
        ASSERT_TRUE(doc);
        std::string pdf;
        const auto stream = Converted(doc, &pdf);
        ASSERT_TRUE(stream);
        qvtest::TempDir out("qvdvkit-");
        // A folder of its own for each fixture, as CheckExports writes under fixed file names.
        kittest::CheckExports(doc, out);

        // Words in pdftotext's order, boxes within a point, pages as pdfinfo.
        const auto ours = kittest::StreamWords(*stream);
        std::vector<std::string> texts;
        for (const auto& w : ours)
            texts.push_back(w.text);
        // Comparing the whole lists checks order, number and word breaks at once. That covers the
        // repeated words which the box comparison does not count.
        EXPECT_EQ(texts, *kittest::PdftotextWords(pdf));
        EXPECT_EQ(kittest::BoxMismatches(ours, *kittest::PdftotextBoxes(pdf), 1.0), std::vector<std::string>{});
        const auto sizes = kittest::PdfinfoSizes(pdf);
        ASSERT_TRUE(sizes);
        // Has to stop the test on a difference, since the loop uses one index for both lists.
        ASSERT_EQ(sizes->size(), stream->pages.size());
        for (size_t p = 0; p < sizes->size(); ++p) {
            // pdfinfo prints rounded decimals, so the sizes are compared within a hundredth of a
            // point.
            EXPECT_NEAR(stream->pages[p].width, (*sizes)[p].first, 0.01);
            EXPECT_NEAR(stream->pages[p].height, (*sizes)[p].second, 0.01);
        }

        if (f.headed) {
            EXPECT_EQ(stream->pages.size(), 2u);
            // The header and footer must land in their own groups, and ordinary text must not be
            // drawn into them.
            EXPECT_TRUE(AllInGroup(*stream, "Running header words", docview::kGroupHeader));
            EXPECT_TRUE(AllInGroup(*stream, "Footer line words", docview::kGroupFooter));
            EXPECT_TRUE(AllInGroup(*stream, "The first paragraph", docview::kGroupBody));
            // Reads the PDF directly, since links and bookmarks are checked there and not in the
            // text stream.
            auto reader = platform::pdf::Document::OpenPath(pdf);
            ASSERT_TRUE(reader);
            // LibreOffice's own RTF keeps neither the link of an unknown
            // scheme nor the bookmark.
            if (f.path.find(".rtf") == std::string::npos) {
                std::vector<platform::pdf::Link> links;
                ASSERT_TRUE(reader->Links(0, &links));
                EXPECT_TRUE(std::any_of(links.begin(), links.end(), [](const platform::pdf::Link& l) {
                    return l.uri == "copywithreference:Exhibit12";
                }));
                std::vector<platform::pdf::NamedDestination> dests;
                ASSERT_TRUE(reader->NamedDestinations(&dests));
                EXPECT_TRUE(std::any_of(dests.begin(), dests.end(), [](const platform::pdf::NamedDestination& d) {
                    // Pages count from 0 here, so 1 is the second page, where the source puts the
                    // bookmark.
                    return d.name == "SecondPage" && d.page == 1;
                }));
            }
        }
        if (f.path == eml) {
            // The header names are among the texts looked for: the message's fields have to show
            // up in the converted page, not just its body.
            for (const char* text : {"From:", "Ann Smith", "Subject:", "Meeting notes", "The notes of the meeting"})
                EXPECT_NE(stream->text.find(text), std::string::npos) << text;
        }
        if (f.path == utf8 || f.path == windows) {
            // Both encodings must end as the same Windows-1252 bytes: \xc3\xa9 from the UTF-8 file
            // and \xe9 from the other both become \xe9, and the euro sign becomes \x80.
            EXPECT_NE(stream->text.find("Caf\xe9 cr\xe8me costs \x80" "5"), std::string::npos) << stream->text;
        }
        EXPECT_EQ(DACloseDocument(doc), kKitOk);
    }
}

// LibreOffice takes a profile without a recorded version for one just
// upgraded and runs its graphics self-tests (seconds) at every start.
TEST(Office, AProfileWithTheKitsSettingsStartsWithoutSelfTests)
{
    if (!HaveOffice())
        GTEST_SKIP() << "LibreOffice not installed";
    qvtest::TempDir dir("qvdvoffice-");
    qvtest::TempDir profile("qvdvprofile-");
    // The folder is made by hand because the settings must be in place before LibreOffice first
    // starts with this profile.
    ASSERT_EQ(::mkdir((profile.Path() + "/user").c_str(), 0700), 0);
    qvtest::WriteText(profile.Path() + "/user/registrymodifications.xcu", docview::OfficeProfileSettings());
    const std::string rtf = dir.Path() + "/plain.rtf";
    qvtest::WriteText(rtf, "{\\rtf1\\ansi Plain words.\\par}\n");
    // The first run meets a profile that holds nothing but the kit's settings, the second one that
    // LibreOffice has since used. Neither may start the self-tests.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_FALSE(MadeByOffice(dir, rtf, "pdf", profile.Path()).empty());
        // The log file is the trace such a self-test leaves, so its absence is what is checked.
        EXPECT_FALSE(qvtest::Exists(profile.Path() + "/user/GraphicsRenderTests.log"));
    }
}

TEST(Office, AConversionPastItsLimitEndsWithTheKitsCode)
{
    if (!HaveOffice())
        GTEST_SKIP() << "LibreOffice not installed";
    qvtest::TempDir dir("qvdvoffice-");
    const std::string rtf = dir.Path() + "/slow.rtf";
    qvtest::WriteText(rtf, "{\\rtf1\\ansi Too slow.\\par}\n");
    // The limit holds for the whole process and is set before the conversion starts. A tenth of a
    // second is too short for LibreOffice to start and convert.
    docview::SetConversionTimeLimit(std::chrono::milliseconds(100));
    DAHandle doc = kittest::Open(rtf);
    ASSERT_TRUE(doc);
    const auto start = std::chrono::steady_clock::now();
    std::string pdf;
    EXPECT_EQ(docview::DocumentPdf(doc, &pdf), kKitTimedOut);
    // Leaves room to end the process after the 100 ms, yet fails if the call waits for the
    // conversion to finish by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(DACloseDocument(doc), kKitOk);
    // Later tests in the same process need time for real conversions.
    docview::SetConversionTimeLimit(std::chrono::minutes(2));
}

TEST(Office, NoOutsideReferenceIsFetched)
{
    if (!HaveOffice())
        GTEST_SKIP() << "LibreOffice not installed";
    // SOCK_CLOEXEC keeps the programs started during the conversion from inheriting the listening
    // socket.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    // The port stays 0, so the system picks a free one, and getsockname below reads back which.
    // Loopback keeps the listener off the network.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening starts before the page is written, so any attempt to fetch would be able to
    // connect and be counted.
    ASSERT_EQ(::listen(listener, 8), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    // Both values are shared between the watcher thread and the test, hence atomic.
    std::atomic<int> connections{0};
    std::atomic<bool> stop{false};
    std::thread watcher([&] {
        while (!stop) {
            pollfd p{listener, POLLIN, 0};
            // The wait ends after 50 ms even when nothing arrives, so that the loop notices stop
            // and join can return.
            if (::poll(&p, 1, 50) > 0) {
                const int c = ::accept(listener, nullptr, nullptr);
                if (c >= 0) {
                    ++connections;
                    ::close(c);
                }
            }
        }
    });

    qvtest::TempDir dir("qvdvoffice-");
    const std::string html = dir.Path() + "/outside.html";
    // Three kinds of reference that a page loads by itself: a style sheet, a picture and a frame.
    // All of them point at the listener.
    qvtest::WriteText(html, "<!DOCTYPE html>\n<html><head><link rel=\"stylesheet\" href=\"" + base +
                                "/style.css\"></head><body><p>Words beside a picture.</p><img src=\"" + base +
                                "/picture.png\"><iframe src=\"" + base + "/frame.html\"></iframe></body></html>\n");
    DAHandle doc = kittest::Open(html);
    ASSERT_TRUE(doc);
    std::string pdf;
    // The conversion must succeed without them; if it failed early, a count of zero would prove
    // nothing.
    EXPECT_EQ(docview::DocumentPdf(doc, &pdf), kKitOk);
    EXPECT_EQ(DACloseDocument(doc), kKitOk);
    // Gives a late connection four turns of the watcher's wait before counting ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    // The thread uses the listener and the counters by reference, so it has to finish before the
    // socket is closed and the count is read.
    watcher.join();
    ::close(listener);
    EXPECT_EQ(connections.load(), 0);
}

}  // namespace
