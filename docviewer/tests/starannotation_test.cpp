// Star annotations: link texts cleaned into citations, equality, and the
// star-annotation XML file written and read back (and a failing save).
#include "docviewer/starannotation.h"

#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "testsupport/writerconformance.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace startest {

// The cleaning of link texts, row by row.
TEST(StarAnnotation, LinkTextsAreCleanedIntoCitations)
{
    const struct {
        const char* link;
        const char* text;
    } rows[] = {
        {"copywithreference:(Cite+as:+12+A.B.+345)", "12 A.B. 345"},        // the document's own citation
        {"copywithreference:12+A.B.+345,*346", "12 A.B. 345,*346"},         // a star mark
        {"copywithreference:", ""},                                         // the prefix alone
        {"copywithreference:12+A.B.+345)", "12 A.B. 345"},                  // ")" goes without "(Cite as:"
        {"copywithreference:+12+A.B.+(345))+", "12 A.B. (345)"},            // only one of two ")" goes
        {"copywithreference:(Cite+as:+1+X.+2)+(Cite+as:+3+Y.+4)", "1 X. 2)   3 Y. 4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.link);
        EXPECT_TRUE(CStarAnnotation::IsStarLink(row.link));
        const CStarAnnotation star(10, 20, 3, 4, row.link);
        EXPECT_EQ(star.GetText(), row.text);
        EXPECT_EQ(star.GetStartPos(), 10u);
        EXPECT_EQ(star.GetEndPos(), 20u);
        EXPECT_EQ(star.GetUser(), 3);
        EXPECT_EQ(star.GetData(), 4);
    }
    CStarAnnotationList list;
    EXPECT_FALSE(AddStarAnnotation(list, 1, 2, 0, 0, "http://example.com/"));
    EXPECT_TRUE(AddStarAnnotation(list, 1, 2, 0, 7, "copywithreference:12+A.B.+345"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->GetText(), "12 A.B. 345");
}

// IsEqual compares all four numbers and the text exactly; Assign copies
// all five.
TEST(StarAnnotation, EqualityAndAssignment)
{
    const CStarAnnotation a(1, 2, 3, 4, "copywithreference:Text");
    CStarAnnotation b;
    EXPECT_FALSE(b.IsEqual(a));
    b.Assign(a);
    EXPECT_TRUE(b.IsEqual(a));
    b.SetData(5);
    EXPECT_FALSE(b.IsEqual(a));  // only the data value differs
    b.SetData(4);
    b.SetText("text");
    EXPECT_FALSE(b.IsEqual(a));  // texts differ in case only
}

namespace {

CStarAnnotationList Sample()
{
    CStarAnnotationList list;
    list.push_back(std::make_unique<CStarAnnotation>(0, 11, 1, 100, "copywithreference:(Cite+as:+12+A.B.+345)"));
    list.push_back(std::make_unique<CStarAnnotation>(3000000000u, 3000000005u, -2, 101,
                                                     "copywithreference:A+<B>+&+\"C\"+'D'+caf\xE9+\x80"));
    auto odd = std::make_unique<CStarAnnotation>();
    odd->SetText("tab\there\x01");
    list.push_back(std::move(odd));
    return list;
}

}  // namespace

// The file's exact form: declaration, one line per annotation with signed
// numbers, escapes by name and by code point, CR LF line ends.
TEST(StarAnnotationXMLFile, WritesTheFileForm)
{
    EXPECT_EQ(CStarAnnotationXMLFile::Format(Sample()),
              "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n"
              "<StarAnnotations>\r\n"
              "  <StarAnnot StartPos=\"0\" EndPos=\"11\" User=\"1\" Data=\"100\">12 A.B. 345</StarAnnot>\r\n"
              "  <StarAnnot StartPos=\"-1294967296\" EndPos=\"-1294967291\" User=\"-2\" Data=\"101\">"
              "A &lt;B&gt; &amp; &quot;C&quot; &apos;D&apos; caf&#xE9; &#x20AC;</StarAnnot>\r\n"
              "  <StarAnnot StartPos=\"0\" EndPos=\"0\" User=\"0\" Data=\"0\">tab\there </StarAnnot>\r\n"
              "</StarAnnotations>\r\n");
}

// Saved and loaded back, every annotation is equal (the control character
// written as a blank); the file passes xmllint.
TEST(StarAnnotationXMLFile, SaveAndLoadRoundTrip)
{
    qvtest::TempDir dir("qvstar-");
    const std::string path = dir.Path() + "/stars.xml";
    qvtest::WriteText(path, "");
    const CStarAnnotationList saved = Sample();
    CStarAnnotationXMLFile file;
    ASSERT_TRUE(file.Save(path, saved));
    if (qvtest::ToolAvailable("xmllint")) {
        EXPECT_TRUE(qvtest::RunTool({"xmllint", "--noout", path}).has_value());
    }

    CStarAnnotationList loaded;
    loaded.push_back(std::make_unique<CStarAnnotation>());  // Load appends
    ASSERT_TRUE(file.Load(path, loaded));
    ASSERT_EQ(loaded.size(), 4u);
    saved[2]->SetText("tab\there ");
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(loaded[i + 1]->IsEqual(*saved[i])) << loaded[i + 1]->GetText();
    }
}

// Element names in any case; attributes absent read 0; other nodes skipped;
// a file that does not load answers false.
TEST(StarAnnotationXMLFile, LoadsWhatOthersWrote)
{
    qvtest::TempDir dir("qvstar-");
    const std::string path = dir.Path() + "/stars.xml";
    qvtest::WriteText(path, "<StarAnnotations><starannot StartPos=\" 7\" EndPos=\"x\">a</starannot>"
                            "<Other/><!-- note --><STARANNOT/></StarAnnotations>");
    CStarAnnotationList list;
    CStarAnnotationXMLFile file;
    ASSERT_TRUE(file.Load(path, list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetStartPos(), 7u);
    EXPECT_EQ(list[0]->GetEndPos(), 0u);
    EXPECT_EQ(list[0]->GetText(), "a");
    EXPECT_TRUE(list[1]->IsEqual(CStarAnnotation()));

    qvtest::WriteText(path, "<StarAnnotations><StarAnnot>");
    EXPECT_FALSE(file.Load(path, list));
    EXPECT_FALSE(file.Load(dir.Path() + "/missing.xml", list));
    EXPECT_EQ(list.size(), 2u);
}

// A shorter list saved over a longer one leaves no old bytes behind; a
// file that does not exist is not made.
TEST(StarAnnotationXMLFile, ShorterListLeavesNoOldBytes)
{
    qvtest::TempDir dir("qvstar-");
    const std::string path = dir.Path() + "/stars.xml";
    qvtest::WriteText(path, "");
    CStarAnnotationXMLFile file;
    ASSERT_TRUE(file.Save(path, Sample()));
    CStarAnnotationList one;
    one.push_back(std::make_unique<CStarAnnotation>(1, 2, 0, 0, "copywithreference:x"));
    ASSERT_TRUE(file.Save(path, one));
    EXPECT_EQ(qvtest::ReadText(path), CStarAnnotationXMLFile::Format(one));
    CStarAnnotationList back;
    EXPECT_TRUE(file.Load(path, back));
    EXPECT_EQ(back.size(), 1u);

    EXPECT_FALSE(file.Save(dir.Path() + "/missing.xml", one));
    EXPECT_FALSE(qvtest::Exists(dir.Path() + "/missing.xml"));
}

// Each step of a save failing in turn leaves the old file whole and is
// reported.
TEST(StarAnnotationXMLFile, FailingSaveLeavesTheOldFile)
{
    qvtest::RunWriterConformance({
        "star annotations",
        [](const std::string& folder) {
            const std::string path = folder + "/stars.xml";
            qvtest::WriteText(path, "");
            CStarAnnotationXMLFile file;
            return file.Save(path, Sample()) ? path : std::string();
        },
        [](const std::string& path) {
            CStarAnnotationList one;
            one.push_back(std::make_unique<CStarAnnotation>(1, 2, 0, 0, "copywithreference:x"));
            CStarAnnotationXMLFile file;
            return file.Save(path, one);
        },
    });
}

}  // namespace startest
