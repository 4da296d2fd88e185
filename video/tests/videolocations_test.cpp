/*
 * Checks how CVideoLocationDoc keeps folders by GUID in an XML file, from reading to the bytes it
 * writes. Tests put a document in an inner scope, because leaving it runs the destructor, which
 * writes whatever is still dirty; the file is then compared as text or read back through a second
 * document. Failing writes are brought about by a faulty file system that stands in while it is
 * alive, so the order in which it and the document are declared matters.
 */
#include "video/videolocations.h"

#include "platform/fs/faultfs.h"
#include "shell/tests/logwatch.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "testsupport/writerconformance.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using qvtest::ReadText;

// Gives each test a temporary folder of its own; the file named by Path() does not exist until the
// test or a document writes it.
class VideoLocations : public ::testing::Test {
protected:
    qvtest::TempDir m_dir{"qvvideoloc-"};
    std::string Path() const { return m_dir.Path() + "/VideoLocations.xml"; }
};

TEST_F(VideoLocations, MissingOrDamagedFileIsEmpty)
{
    {
        // The scope ends before the check for the file, so a write made by the destructor would be
        // noticed too.
        CVideoLocationDoc doc(Path());
        EXPECT_TRUE(doc.GetEntries().empty());
        EXPECT_EQ(doc.GetLocation("anything"), "");
    }
    // Nothing changed, nothing written.
    EXPECT_FALSE(std::ifstream(Path()).good());
    // The text breaks off inside a tag. The unnamed stream is closed at the end of this statement,
    // so the document below reads all of it.
    std::ofstream(Path()) << "<VideoLocations><VideoLocation GUID=";
    CVideoLocationDoc damaged(Path());
    EXPECT_TRUE(damaged.GetEntries().empty());
}

TEST_F(VideoLocations, EntriesRoundTripEscapedAndInOrder)
{
    {
        CVideoLocationDoc doc(Path());
        // {B-2} goes in before {A-1}, so the expected file shows entries ordered by GUID and not
        // by the order of the calls.
        doc.SetLocation("{B-2}", "/media/R&D <2024>");
        doc.SetLocation("{A-1}", "/media/first");
        doc.SetLocation("{A-1}", "/media/caf\xE9");  // replaces
        EXPECT_TRUE(doc.IsDirty());
    }
    // The file names no encoding, which XML reads as UTF-8; a bare E9 byte would be malformed
    // there, so the accent must go out as a character reference.
    EXPECT_EQ(ReadText(Path()),
              "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n<VideoLocations>\r\n"
              "<VideoLocation GUID=\"{A-1}\">/media/caf&#xE9;</VideoLocation>\r\n"
              "<VideoLocation GUID=\"{B-2}\">/media/R&amp;D &lt;2024&gt;</VideoLocation>\r\n"
              "</VideoLocations>");
    // Well-formed for an outside reader too, the accented folder as U+00E9.
    if (qvtest::ToolOrSkip("xmllint")) {
        const auto folder = qvtest::RunToolText({"xmllint", "--xpath", "string(//VideoLocation[@GUID='{A-1}'])", Path()});
        ASSERT_TRUE(folder);
        EXPECT_EQ(*folder, "/media/caf\xC3\xA9\n");  // xmllint ends its output with a line break
    }
    CVideoLocationDoc back(Path());
    EXPECT_EQ(back.GetLocation("{A-1}"), "/media/caf\xE9");
    EXPECT_EQ(back.GetLocation("{B-2}"), "/media/R&D <2024>");
    EXPECT_FALSE(back.IsDirty());
}

// On reading, the first of two elements with one GUID counts, while SetLocation replaces. An
// element without a GUID is found under the empty one, and elements of another name are passed
// over.
TEST_F(VideoLocations, EmptyDocumentTextAndFirstElementWins)
{
    EXPECT_EQ(CVideoLocationDoc::BuildText({}), CVideoLocationDoc::kEmptyDocument);
    std::ofstream(Path()) << "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n<VideoLocations>\r\n"
                             "<VideoLocation GUID=\"x\">/first</VideoLocation>\r\n"
                             "<VideoLocation GUID=\"x\">/second</VideoLocation>\r\n"
                             "<VideoLocation>/no id</VideoLocation>\r\n"
                             "<Other GUID=\"y\">/ignored</Other>\r\n"
                             "</VideoLocations>";
    CVideoLocationDoc doc(Path());
    EXPECT_EQ(doc.GetLocation("x"), "/first");
    EXPECT_EQ(doc.GetLocation("y"), "");
    EXPECT_EQ(doc.GetLocation(""), "/no id");
}

// The file is rebuilt whole before it replaces the old one: a write that
// fails keeps the old file and is reported, and the destructor never
// throws.
TEST_F(VideoLocations, FailedWriteKeepsTheOldFile)
{
    {
        CVideoLocationDoc doc(Path());
        doc.SetLocation("{A}", "/old");
    }
    const std::string before = ReadText(Path());
    shelltest::LogWatch log;
    {
        // Declared before the document and so destroyed after it: the write tried by the
        // destructor still meets the fault.
        platform::fs::FaultyFileSystem fs([](const platform::fs::Call& call) {
            return call.op == platform::fs::Op::Write ? platform::fs::Fault::Error(ENOSPC)
                                                      : platform::fs::Fault::None();
        });
        CVideoLocationDoc doc(Path());
        doc.SetLocation("{A}", "/new");
        EXPECT_FALSE(doc.WriteLocations());
        EXPECT_TRUE(doc.IsDirty());
        // ...and its destructor's second attempt fails quietly too.
    }
    EXPECT_EQ(ReadText(Path()), before);
    EXPECT_NE(log.Text().find("Error writing the video locations"), std::string::npos);
}

TEST(VideoLocationsWriter, Conformance)
{
    // The first function makes a good file and returns its path; the second changes that file and
    // returns whether the write succeeded.
    qvtest::RunWriterConformance({
        "video locations",
        [](const std::string& folder) {
            const std::string path = folder + "/VideoLocations.xml";
            CVideoLocationDoc doc(path);
            doc.SetLocation("{A}", "/first");
            EXPECT_TRUE(doc.WriteLocations());
            return path;
        },
        [](const std::string& path) {
            CVideoLocationDoc doc(path);
            doc.SetLocation("{B}", "/second");
            const bool written = doc.WriteLocations();
            // A failed write leaves the document dirty; its destructor
            // would try again past the one failing step.
            doc.SetDirty(false);
            return written;
        },
    });
}

}  // namespace
