#include "bundlebuild/ocr/ocrmanager.h"
#include "bundlebuild/ocr/ocrxmldoc.h"

#include "pdffixture.h"
#include "platform/ocr/ocrkit.h"
#include "picture/endorsementmargins.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

using platform::ocr::IPlainText;

namespace {

// A recognised text whose character i has the box (10 i, 100, 10 i + 8,
// 120) unless the test gives it another; reads fail when told to.
class FakePlainText : public IPlainText {
public:
    explicit FakePlainText(std::wstring text, bool* released = nullptr) : m_text(std::move(text)), m_released(released) {}

    int32_t GetText(std::wstring& text) const override
    {
        if (failText)
            return -1;
        text = m_text;
        return 0;
    }
    int32_t GetLength(int32_t& length) const override
    {
        length = int32_t(m_text.size());
        return 0;
    }
    int32_t GetCharEdge(int32_t index, Edge edge, int32_t& value) const override
    {
        if (index < 0 || size_t(index) >= m_text.size())
            return -1;
        COCRBox box{10 * index, 100, 10 * index + 8, 120};
        if (auto it = boxes.find(index); it != boxes.end())
            box = it->second;
        value = edge == Edge::Left ? box.left : edge == Edge::Top ? box.top : edge == Edge::Right ? box.right : box.bottom;
        return 0;
    }
    void Release() override
    {
        if (m_released)
            *m_released = true;
    }

    std::map<int32_t, COCRBox> boxes;
    bool failText = false;

private:
    std::wstring m_text;
    bool* m_released;
};

// The items of one page made from text: "W:text", "P:text" and "CR".
std::vector<std::string> Items(const COCRPage& page)
{
    std::vector<std::string> out;
    for (const COCRItem& item : page.words)
        out.push_back(item.kind == kOcrItemLineBreak ? "CR"
                                                     : (item.kind == kOcrItemWord ? "W:" : "P:") + item.text);
    return out;
}

class OcrWords : public ::testing::Test {
protected:
    // Runs text through ProcessPlainText into one page.
    COCRPage Read(std::unique_ptr<FakePlainText> text, int32_t* result = nullptr)
    {
        COCRData data("g");
        COCRManager::SetCurrentData(&data);
        EXPECT_TRUE(data.StartPage(0));
        std::unique_ptr<IPlainText> plain = std::move(text);
        const int32_t code = COCRManager::ProcessPlainText(plain);
        EXPECT_TRUE(plain == nullptr);
        if (result)
            *result = code;
        EXPECT_TRUE(data.EndPage());
        COCRManager::SetCurrentData(nullptr);
        return data.pages.at(0);
    }
};

}  // namespace

// Blanks and the twelve marks end words; a "?" is never kept; each CR and
// each LF is its own line break, after the line's last word.
TEST_F(OcrWords, PlainTextBecomesWordsMarksAndBreaks)
{
    struct Case {
        const wchar_t* text;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {L"Alpha, Bravo.", {"W:Alpha", "P:,", "W:Bravo", "P:."}},
        {L"Alpha? Bravo", {"W:Alpha", "W:Bravo"}},
        {L"One\r\nTwo", {"W:One", "CR", "CR", "W:Two"}},
        {L"(a)[b]{c}!d:e;f", {"P:(", "W:a", "P:)", "P:[", "W:b", "P:]", "P:{", "W:c", "P:}", "P:!", "W:d", "P::",
                              "W:e", "P:;", "W:f"}},
        {L"Caf\u00e9 x\u4e2dy", {"W:Caf\xE9", "W:x", "W:y"}},  // no Windows-1252 byte: a "?"
        {L"", {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Items(Read(std::make_unique<FakePlainText>(cases[i].text))), cases[i].items);
    }
}

// A mark's box is its own character's, a word's spans its first to its
// last character, both padded.
TEST_F(OcrWords, BoxesArePaddedAndOutOfRangeOnesDropped)
{
    // Characters 0..4 "Alpha": left of 0 and right/bottom of 4, height 20:
    // padded by 20 x 0.35f + 1 = 7.99..., 7 (top 100 - 7 = 93).
    COCRPage page = Read(std::make_unique<FakePlainText>(L"Alpha,"));
    ASSERT_EQ(page.words.size(), 2u);
    EXPECT_EQ(std::vector<int32_t>({page.words[0].x1, page.words[0].y1, page.words[0].x2, page.words[0].y2}),
              std::vector<int32_t>({1, 93, 55, 127}));
    EXPECT_EQ(std::vector<int32_t>({page.words[1].x1, page.words[1].y1, page.words[1].x2, page.words[1].y2}),
              std::vector<int32_t>({43, 93, 65, 127}));

    struct Case {
        const char* what;
        int32_t index;
        COCRBox box;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"left -2 drops the word", 0, {-2, 100, 8, 120}, {"P:,", "W:Bravo"}},
        {"an edge above 1000000", 4, {40, 100, 1000001, 120}, {"P:,", "W:Bravo"}},
        {"1000000 itself is kept", 4, {40, 100, 1000000, 120}, {"W:Alpha", "P:,", "W:Bravo"}},
        {"a mark's bad box drops the mark", 5, {50, -1, 58, 120}, {"W:Alpha", "W:Bravo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto text = std::make_unique<FakePlainText>(L"Alpha, Bravo");
        text->boxes[c.index] = c.box;
        EXPECT_EQ(Items(Read(std::move(text))), c.items);
    }
}

TEST_F(OcrWords, PadWordBox)
{
    struct Case {
        COCRBox in, out;
    };
    const Case cases[] = {
        {{20, 30, 60, 40}, {16, 26, 64, 44}},     // 10 high: 4 on every side
        {{20, 30, 60, 30}, {20, 30, 60, 30}},     // no height: as it is
        {{2, 3, 60, 13}, {1, 1, 64, 17}},         // -2 and -1 are raised to 1
        {{20, 40, 60, 30}, {16, 36, 64, 34}},     // corners the other way round
        {{0, 0, 10, 100}, {1, 1, 45, 135}},       // 100 x 0.35f + 1 = 35.99..., 35
    };
    for (const Case& c : cases) {
        const COCRBox b = PadWordBox(c.in.left, c.in.top, c.in.right, c.in.bottom);
        EXPECT_EQ(std::vector<int32_t>({b.left, b.top, b.right, b.bottom}),
                  std::vector<int32_t>({c.out.left, c.out.top, c.out.right, c.out.bottom}))
            << c.in.left << "," << c.in.top << "," << c.in.right << "," << c.in.bottom;
    }
}

// No object is 1; a text that cannot be read is 7, and the object is let go.
TEST_F(OcrWords, MissingAndUnreadableText)
{
    std::unique_ptr<IPlainText> none;
    EXPECT_EQ(COCRManager::ProcessPlainText(none), 1);
    std::string word = "x", mark;
    int32_t first = 0, last = 0, at = -1;
    EXPECT_EQ(COCRManager::FlushWord(word, first, last, mark, at, nullptr), 1);

    bool released = false;
    auto text = std::make_unique<FakePlainText>(L"Alpha", &released);
    text->failText = true;
    int32_t result = 0;
    EXPECT_TRUE(Read(std::move(text), &result).words.empty());
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(released);
}

// ------------------------------------------------------------ PDF text layer

namespace {

class RecordingClient : public IOCRClient {
public:
    bool StartFile() override { return true; }
    bool OCRUpdateProgress() override { return false; }
    bool EndFile() override { return true; }
    bool SaveImageAsJpg(const std::string&, std::string&, uint32_t, const std::shared_ptr<CQvImage>&) override
    {
        return false;
    }
    bool OnPageDone(uint16_t& pages) override
    {
        reported.push_back(pages);
        return false;  // not asked for: the extraction goes on
    }
    std::vector<uint16_t> reported;
};

const char kTextPage[] = "%%MediaBox 0 0 612 792\n%%Font F1 Courier\n";

// One line of 12-point Courier (7.2 points a character) at (72, 400),
// inside the page body.
std::string Line(const std::string& text, const char* head = kTextPage)
{
    return std::string(head) + "BT /F1 12 Tf 72 400 Td (" + text + ") Tj ET\n";
}

}  // namespace

// Letters and digits make words; a hyphen, an accented letter and the line
// end part them. Boxes are at 300 dpi on the page as shown.
TEST(OcrPdfText, WordsOfTheTextLayer)
{
    qvtest::TempDir dir("ocrpdf-");
    auto pdf = qvtest::MakePdf(dir, "words.pdf",
                               {Line("Bill-of lading") + "BT /F1 12 Tf 72 380 Td (caf\\351s 42) Tj ET\n"});
    ASSERT_TRUE(pdf);
    COCRData data("g");
    ASSERT_TRUE(COCRManager::ExtractPdfText(NativePath::FromNative(*pdf), data, nullptr, nullptr));
    ASSERT_EQ(data.pages.size(), 1u);
    EXPECT_EQ(data.pages[0].number, 0u);
    EXPECT_EQ(Items(data.pages[0]), (std::vector<std::string>{"W:Bill", "W:of", "W:lading", "W:caf", "W:s", "W:42"}));
    // "Bill": x 72 to 72 + 4 x 7.2 = 100.8 points: 300 to 420 pixels.
    const COCRItem& bill = data.pages[0].words[0];
    EXPECT_NEAR(bill.x1, 300, 1);
    EXPECT_NEAR(bill.x2, 420, 1);
    // Its baseline stands 392 points below the top: 1633 pixels, within the
    // character box's height.
    EXPECT_LT(bill.y1, 1633);
    EXPECT_GT(bill.y2, 1633);
    EXPECT_LT(bill.y2 - bill.y1, 80);
}

// A page rotated by 90 degrees: the PDF's y becomes X, its x becomes Y.
TEST(OcrPdfText, RotatedPage)
{
    qvtest::TempDir dir("ocrpdf-");
    auto pdf = qvtest::MakePdf(dir, "rotated.pdf", {Line("Word", "%%MediaBox 0 0 612 792\n%%Rotate 90\n%%Font F1 Courier\n")});
    ASSERT_TRUE(pdf);
    COCRData data("g");
    ASSERT_TRUE(COCRManager::ExtractPdfText(NativePath::FromNative(*pdf), data, nullptr, nullptr));
    ASSERT_EQ(data.pages.at(0).words.size(), 1u);
    const COCRItem& word = data.pages[0].words[0];
    // PDF x 72 .. 100.8 becomes Y 300 .. 420; the baseline y 400 (1666
    // pixels) lies between X1 and X2.
    EXPECT_NEAR(word.y1, 300, 1);
    EXPECT_NEAR(word.y2, 420, 1);
    EXPECT_LT(word.x1, 1666);
    EXPECT_GT(word.x2, 1666);
    EXPECT_LT(word.x2 - word.x1, 80);  // about one line high

    // Turned half round, the boxes are still those of the page as shown
    // (and as rendered): PDF x 72 .. 100.8 is X 2130 .. 2250 from the left.
    auto turned = qvtest::MakePdf(dir, "turned.pdf", {Line("Word", "%%MediaBox 0 0 612 792\n%%Rotate 180\n%%Font F1 Courier\n")});
    ASSERT_TRUE(turned);
    COCRData half("g");
    ASSERT_TRUE(COCRManager::ExtractPdfText(NativePath::FromNative(*turned), half, nullptr, nullptr));
    ASSERT_EQ(half.pages.at(0).words.size(), 1u);
    EXPECT_NEAR(half.pages[0].words[0].x1, 2130, 1);
    EXPECT_NEAR(half.pages[0].words[0].x2, 2250, 1);
    // The baseline y 400 is 1666 pixels from the top.
    EXPECT_LT(half.pages[0].words[0].y1, 1666);
    EXPECT_GT(half.pages[0].words[0].y2, 1666);
}

// Three pages are 0, 1 and 2, each reported (as 1, 2 and 3 done);
// a set cancel stops before the first; a file that is no PDF is false.
TEST(OcrPdfText, PagesClientAndFailures)
{
    qvtest::TempDir dir("ocrpdf-");
    auto pdf = qvtest::MakePdf(dir, "three.pdf", {Line("one"), "%%MediaBox 0 0 612 792\n", Line("three")});
    ASSERT_TRUE(pdf);
    COCRData data("g");
    RecordingClient client;
    ASSERT_TRUE(COCRManager::ExtractPdfText(NativePath::FromNative(*pdf), data, &client, nullptr));
    ASSERT_EQ(data.pages.size(), 3u);
    EXPECT_EQ(data.pages[0].number, 0u);
    EXPECT_EQ(data.pages[2].number, 2u);
    EXPECT_TRUE(data.pages[1].words.empty());
    EXPECT_EQ(Items(data.pages[2]), std::vector<std::string>{"W:three"});
    EXPECT_EQ(client.reported, (std::vector<uint16_t>{1, 2, 3}));

    std::atomic<bool> cancel{true};
    COCRData cancelled("g");
    EXPECT_FALSE(COCRManager::ExtractPdfText(NativePath::FromNative(*pdf), cancelled, &client, &cancel));
    EXPECT_TRUE(cancelled.pages.empty());

    qvtest::WriteText(dir.Path() + "/not.pdf", "not a PDF");
    COCRData none("g");
    EXPECT_FALSE(COCRManager::ExtractPdfText(NativePath::FromNative(dir.Path() + "/not.pdf"), none, nullptr, nullptr));

    // Text in the page body makes a text PDF; text in the top margin alone
    // (2 inches by default) or no text does not.
    CEndorsementTextMargins margins;
    margins.ConvertToPoints();
    auto margin = qvtest::MakePdf(dir, "margin.pdf", {std::string(kTextPage) + "BT /F1 12 Tf 72 760 Td (Bates 1) Tj ET\n"});
    auto blank = qvtest::MakePdf(dir, "blank.pdf", {"%%MediaBox 0 0 612 792\n0 0 1 rg 10 10 50 50 re f\n"});
    ASSERT_TRUE(margin && blank);
    EXPECT_TRUE(COCRManager::IsTextPDF(NativePath::FromNative(*pdf), margins));
    EXPECT_FALSE(COCRManager::IsTextPDF(NativePath::FromNative(*margin), margins));
    EXPECT_FALSE(COCRManager::IsTextPDF(NativePath::FromNative(*blank), margins));
}
