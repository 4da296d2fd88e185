#include "bundlebuild/ocr/ocrmanager.h"
#include "bundlebuild/ocr/ocrxmldoc.h"
#include "bundlebuild/ocr/ui/ocrbuild.h"

#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "image/imagedefaults.h"
#include "image/pdfexportoptions.h"
#include "image/qvimage.h"
#include "platform/fs/faultfs.h"
#include "platform/ocr/tests/ocrpage.h"
#include "testsupport/env.h"
#include "util/settings.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

class OcrManager : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QvImage::InstallImageLibrary(); }
    static void TearDownTestSuite() { QvImage::ShutdownImageLibrary(); }

    std::string P(const std::string& name) const { return m_dir.Path() + "/" + name; }

    std::string Package(const std::vector<std::string>& pages)
    {
        CPexAuxData aux;
        aux.GUID = "9A000000-0000-0000-0000-000000000001";
        const std::string pex = P("exhibit" + std::to_string(m_made++) + ".pex");
        EXPECT_EQ(CPEXFileFactory::ConstructImagePEXFile(pex, &pages, &aux, 1, {}), kPexBuildOk);
        return pex;
    }

    std::string Png(const std::string& name, const std::vector<std::string>& lines)
    {
        EXPECT_TRUE(ocrtest::RenderTextPage(lines).save(QString::fromStdString(P(name))));
        return P(name);
    }

    // A PDF page with one line of text, drawn by Qt's PDF writer.
    std::string Pdf(const std::string& name, const std::string& line)
    {
        QPdfWriter writer(QString::fromStdString(P(name)));
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QSizeF(4.25, 2.0), QPageSize::Inch));
        QPainter painter(&writer);
        painter.drawImage(0, 0, ocrtest::RenderTextPage({line}));
        painter.end();
        return P(name);
    }

    qvtest::TempDir m_dir{"ocrmanager-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path()};
    int m_made = 0;
};

// The texts of a page's words, marks and line breaks left out.
std::vector<std::string> WordsOf(const COCRPage& page)
{
    std::vector<std::string> words;
    for (const COCRItem& item : page.words)
        if (item.kind == kOcrItemWord)
            words.push_back(item.text);
    return words;
}

// A client that keeps count and makes JPEG copies like the run's.
class CountingClient : public cui::COcrProgress {
public:
    explicit CountingClient(std::string scratch) : COcrProgress(nullptr, std::move(scratch)) {}
    bool OCRUpdateProgress() override
    {
        ++pages;
        return pages < stopAfter;
    }
    bool SaveImageAsJpg(const std::string& source, std::string& jpegPath, uint32_t page,
                        const std::shared_ptr<CQvImage>& image) override
    {
        ++copies;
        return COcrProgress::SaveImageAsJpg(source, jpegPath, page, image);
    }
    int pages = 0;
    int copies = 0;
    int stopAfter = 1000;
};

// PNG pages go to the engine as they are; a PDF page goes as a JPEG copy;
// the result names the exhibit and has its definition beside it.
TEST_F(OcrManager, ReadsEveryPageIntoTheResultFolder)
{
    COCRManager* manager = COCRManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->IsEngineLoaded());
    const std::string pex = Package({Png("one.png", {"Alpha Bravo"}), Pdf("two.pdf", "Charlie")});
    CountingClient client(m_dir.Path());
    const std::string folder = P("XML");
    ASSERT_EQ(manager->RecognizeDocument(pex, folder, "9A-GUID", &client, false, 1.0, {}, 1.0, nullptr), kOcrOk);
    EXPECT_EQ(client.pages, 2);
    EXPECT_EQ(client.copies, 1);
    EXPECT_TRUE(qvtest::Exists(folder + "/ocr2002_11_07.dtd"));
    COCRXMLDoc doc;
    ASSERT_TRUE(doc.LoadOCRFile(folder + "/9A-GUID.xml"));
    EXPECT_EQ(doc.guid, "9A-GUID");
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(WordsOf(doc.pages[0]), (std::vector<std::string>{"Alpha", "Bravo"}));
    EXPECT_EQ(WordsOf(doc.pages[1]), std::vector<std::string>{"Charlie"});
    // Each line ends in a line break.
    ASSERT_FALSE(doc.pages[0].words.empty());
    EXPECT_EQ(doc.pages[0].words.back().kind, kOcrItemLineBreak);
    EXPECT_EQ(doc.pages[1].number, 1u);
    // Valid under the definition written beside it.
    const std::string lint = "xmllint --noout --valid " + folder + "/9A-GUID.xml 2>&1";
    EXPECT_EQ(std::system(lint.c_str()), 0) << lint;
}

// A page file that cannot be read does not end the run: the others are
// read and saved, its page stays empty so the later ones keep their places,
// and the result says that not all were read. The secondary folder gets the
// same at its own scale; without DOCTYPE when asked.
TEST_F(OcrManager, AFailingFileIsSkippedAndTheRestSaved)
{
    COCRManager* manager = COCRManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    qvtest::WriteText(P("broken.png"), "not a picture");
    const std::string pex = Package({Png("one.png", {"Alpha"}), P("broken.png"), Png("three.png", {"Charlie"})});
    CountingClient client(m_dir.Path());
    ASSERT_EQ(manager->RecognizeDocument(pex, P("XML"), "P-GUID", &client, true, 1.0, P("Half"), 0.5, nullptr),
              kOcrPartial);
    const std::string text = qvtest::ReadText(P("XML/P-GUID.xml"));
    EXPECT_EQ(text.find("DOCTYPE"), std::string::npos);
    COCRXMLDoc doc;
    ASSERT_TRUE(doc.LoadOCRFile(P("XML/P-GUID.xml")));
    ASSERT_EQ(doc.pages.size(), 3u);
    EXPECT_EQ(WordsOf(doc.pages[0]), std::vector<std::string>{"Alpha"});
    EXPECT_TRUE(doc.pages[1].words.empty());
    EXPECT_EQ(WordsOf(doc.pages[2]), std::vector<std::string>{"Charlie"});
    for (uint16_t i = 0; i < 3; ++i)
        EXPECT_EQ(doc.pages[i].number, i);

    COCRXMLDoc half;
    ASSERT_TRUE(half.LoadOCRFile(P("Half/P-GUID.xml")));
    ASSERT_EQ(half.pages.size(), 3u);
    ASSERT_FALSE(half.pages[2].words.empty());
    EXPECT_EQ(half.pages[2].words[0].x2, int32_t(doc.pages[2].words[0].x2 * 0.5));
    EXPECT_TRUE(qvtest::Exists(P("Half/ocr2002_11_07.dtd")));

    // When no file can be read, the last failure is the answer and nothing
    // is saved.
    const std::string none = Package({P("broken.png")});
    EXPECT_EQ(manager->RecognizeDocument(none, P("None"), "N-GUID", &client, true, 1.0, {}, 1.0, nullptr),
              kOcrImagesNotFound);
    EXPECT_FALSE(qvtest::Exists(P("None")));
}

// A result that cannot be written is reported, and the folder the save
// made is gone again with the definition copied into it.
TEST_F(OcrManager, FailedSaveLeavesNothing)
{
    COCRManager* manager = COCRManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    const std::string pex = Package({Png("one.png", {"Alpha"})});
    platform::fs::FaultScope fault([](platform::fs::Op op, const std::string& path, int64_t, size_t) {
        return op == platform::fs::Op::Write && path.find("S-GUID.xml") != std::string::npos ? ENOSPC : 0;
    });
    EXPECT_EQ(manager->RecognizeDocument(pex, P("XML"), "S-GUID", nullptr, false, 1.0, {}, 1.0, nullptr),
              kOcrSaveFailed);
    EXPECT_FALSE(qvtest::Exists(P("XML")));
}

// A client that answers false after the first page halts the reading, and
// so does the stop flag; a package that does not open has no images.
TEST_F(OcrManager, HaltsAndMissingPackages)
{
    COCRManager* manager = COCRManager::GetInstance();
    const std::string pex = Package({Png("a.png", {"One"}), Png("b.png", {"Two"})});
    CountingClient client(m_dir.Path());
    client.stopAfter = 1;
    EXPECT_EQ(manager->RecognizeDocument(pex, P("XML"), "g", &client, true, 1.0, {}, 1.0, nullptr), kOcrHalted);
    EXPECT_EQ(client.pages, 1);
    EXPECT_FALSE(qvtest::Exists(P("XML/g.xml")));

    std::atomic<bool> stop{true};
    EXPECT_EQ(manager->RecognizeDocument(pex, P("XML"), "g", nullptr, true, 1.0, {}, 1.0, &stop), kOcrHalted);
    EXPECT_EQ(manager->RecognizeDocument(P("none.pex"), P("XML"), "g", nullptr, true, 1.0, {}, 1.0, nullptr),
              kOcrImagesNotFound);
}

// Only exhibit packages (".pex" in any case) of image exhibits are read.
TEST_F(OcrManager, RefusesWhatIsNoImagePackage)
{
    COCRManager* manager = COCRManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    const std::string pdf = Pdf("page.pdf", "Echo");
    EXPECT_EQ(manager->RecognizeDocument(pdf, P("XML"), "g", nullptr, true, 1.0, {}, 1.0, nullptr), kOcrNotPackage);
    const std::string upper = P("UPPER.PEX");
    ASSERT_EQ(std::rename(Package({Png("e.png", {"Echo"})}).c_str(), upper.c_str()), 0);
    EXPECT_EQ(manager->RecognizeDocument(upper, P("XML"), "u", nullptr, true, 1.0, {}, 1.0, nullptr), kOcrOk);
    qvtest::WriteText(P("native.txt"), "Text");
    CPexAuxData aux;
    ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(P("text.pex"), P("native.txt"), 1, &aux, {}, {}), kPexBuildOk);
    EXPECT_EQ(manager->RecognizeDocument(P("text.pex"), P("XML"), "t", nullptr, true, 1.0, {}, 1.0, nullptr),
              kOcrNotImage);
    EXPECT_FALSE(qvtest::Exists(P("XML/t.xml")));
    // The steps of a recognition take no page outside one.
    EXPECT_EQ(COCRManager::PrepareAndOCRFile(Png("s.png", {"Step"}), nullptr, nullptr), kOcrNotLoaded);
}

// A PDF with text in its page body is read from its text layer, not by
// the engine (a drawing of other words shows which); with
// "DisablePDFTextExtraction" set it is recognised from its pictures.
TEST_F(OcrManager, TextPdfTakesItsWordsFromTheTextLayer)
{
    // A page with the text "Layer words" 4 inches down, in its body, under
    // a drawing of "Drawn" in its top margin.
    QPdfWriter writer(QString::fromStdString(P("text.pdf")));
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QSizeF(4.25, 8.0), QPageSize::Inch));
    QPainter painter(&writer);
    painter.drawImage(0, 0, ocrtest::RenderTextPage({"Drawn"}));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(83);
    painter.setFont(font);
    painter.drawText(60, 1200, QStringLiteral("Layer words"));
    painter.end();
    const std::string pex = Package({P("text.pdf")});

    struct Case {
        bool disabled;
        std::vector<std::string> words;
    };
    const Case cases[] = {{false, {"Layer", "words"}}, {true, {"Drawn", "Layer", "words"}}};
    SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\Tests"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disabled);
        COCRManager::DestroyInstance();
        {
            COCRManager* settings = COCRManager::GetInstance();
            ASSERT_NE(settings, nullptr);
            EXPECT_TRUE(settings->WriteInt("DisablePDFTextExtraction", c.disabled ? 1 : 0));
        }
        COCRManager::DestroyInstance();
        COCRManager* manager = COCRManager::GetInstance();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->IsPdfTextExtractionDisabled(), c.disabled);
        CountingClient client(m_dir.Path());
        ASSERT_EQ(manager->RecognizeDocument(pex, P("XML"), "T-GUID", &client, true, 1.0, {}, 1.0, nullptr),
                  kOcrOk);
        COCRXMLDoc doc;
        ASSERT_TRUE(doc.LoadOCRFile(P("XML/T-GUID.xml")));
        ASSERT_EQ(doc.pages.size(), 1u);
        EXPECT_EQ(WordsOf(doc.pages[0]), c.words);
        EXPECT_EQ(client.pages, 1);
    }
    SetSettingsRootKeyPath(std::nullopt);
    COCRManager::DestroyInstance();
}

// One recognition at a time in the process.
TEST_F(OcrManager, OneRunAtATime)
{
    COCRManager* manager = COCRManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    const std::string pex = Package({Png("a.png", {"One"}), Png("b.png", {"Two"})});
    struct Nested : CountingClient {
        using CountingClient::CountingClient;
        bool OCRUpdateProgress() override
        {
            if (inner == -1)
                inner = COCRManager::GetInstance()->RecognizeDocument(pex, folder, "n", nullptr, true, 1.0, {}, 1.0,
                                                                       nullptr);
            return true;
        }
        std::string pex, folder;
        int32_t inner = -1;
    } client(m_dir.Path());
    client.pex = pex;
    client.folder = P("XML");
    EXPECT_EQ(manager->RecognizeDocument(pex, P("XML"), "g", &client, true, 1.0, {}, 1.0, nullptr), kOcrOk);
    EXPECT_EQ(client.inner, kOcrBusy);
}

// The JPEG copy: made from a loaded image, never over an existing file; a
// JPEG source is not converted again.
TEST_F(OcrManager, SaveImageAsJpg)
{
    cui::COcrProgress progress(nullptr, m_dir.Path());
    const std::string png = Png("page.png", {"Delta"});
    std::shared_ptr<CQvImage> image(CreateQvImage(false));
    ASSERT_NE(image->Load(png, 0), 0);

    std::string jpeg;
    ASSERT_TRUE(progress.SaveImageAsJpg(png, jpeg, 0, image));
    EXPECT_EQ(jpeg, P("page_0.jpg"));
    EXPECT_TRUE(qvtest::Exists(jpeg));

    const std::string before = qvtest::ReadText(jpeg);
    std::string same = jpeg;
    EXPECT_FALSE(progress.SaveImageAsJpg(png, same, 0, image));
    EXPECT_EQ(qvtest::ReadText(jpeg), before);

    std::string fromJpeg = P("copy.jpg");
    EXPECT_TRUE(progress.SaveImageAsJpg(jpeg, fromJpeg, 0, image));
    EXPECT_FALSE(qvtest::Exists(fromJpeg));

    std::shared_ptr<CQvImage> empty(CreateQvImage(false));
    std::string none;
    EXPECT_FALSE(progress.SaveImageAsJpg(png, none, 0, empty));
    std::string missing;
    EXPECT_FALSE(progress.SaveImageAsJpg(P("gone.png"), missing, 0, image));
}

}  // namespace
