// Content import through the document controller: the error collector,
// packages copied in, page images and PDFs made into image packages, native
// documents through a hidden viewer, and what a refused item leaves behind.
#include "bundlebuild/contentimport.h"
#include "base/sdexception.h"
#include "bundlebuild/docctlr.h"
#include "bundlebuild/tests/ctlrfixture.h"
#include "base/lascii.h"
#include "base/lfiletest.h"
#include "image/tests/imagetestkit.h"
#include "pdffixture.h"
#include "platform/fs/fs.h"
#include "testsupport/env.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdexcept>

namespace {

using ctlrtest::Recorder;

// ---------------------------------------------------------------- collector

TEST(MultiErrMgr, CategoriesAndMessages)
{
    CMultiErrMgr errors;
    ASSERT_EQ(errors.GetCategories().size(), 1u);
    EXPECT_EQ(errors.GetCategories()[0].strName, "Default");
    EXPECT_EQ(errors.GetCategories()[0].nLimit, 500u);
    EXPECT_TRUE(errors.GetEntries().empty());

    errors.AddError("first");
    errors.AddError("second", "");
    errors.AddError("third", "Default");
    errors.AddError("fourth", "default");
    errors.AddError(static_cast<const char*>(nullptr), "Other");
    ASSERT_EQ(errors.GetEntries().size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(errors.GetEntries()[i].nCategory, 0u);
        EXPECT_EQ(errors.GetEntries()[i].nSequence, i + 1);
    }
    // Letter case makes another category; a call without a message none.
    EXPECT_EQ(errors.GetEntries()[3].nCategory, 1u);
    ASSERT_EQ(errors.GetCategories().size(), 2u);
    EXPECT_EQ(errors.GetCategories()[1].strName, "default");

    errors.SetCategory("default", nullptr, 10);
    EXPECT_EQ(errors.GetCategories()[1].nLimit, 10u);
    EXPECT_EQ(errors.FindOrAddCategory(nullptr), 0u);

    std::vector<std::string> messages{"stale"};
    errors.GetMessages(messages);
    EXPECT_EQ(messages, (std::vector<std::string>{"first", "second", "third", "fourth"}));
}

// ---------------------------------------------------------------- fixture

// A hidden viewer that says what it was told to about every file.
struct FakeViewerScript {
    bool create = true;
    bool opens = true;
    bool text = true;
    std::vector<std::string> viewed;
    int made = 0;
};

class FakeViewer : public IContentImportViewer {
public:
    explicit FakeViewer(FakeViewerScript& script) : m_script(script) {}
    bool Create() override
    {
        ++m_script.made;
        return m_script.create;
    }
    bool ViewFile(const std::string& path) override
    {
        m_script.viewed.push_back(path);
        return m_script.opens;
    }
    bool IsTextDocumentType() const override { return m_script.text; }
    void CloseFile() override {}

private:
    FakeViewerScript& m_script;
};

class ContentImportTest : public ctlrtest::BundleFixture {
protected:
    void SetUp() override
    {
        BundleFixture::SetUp();
        // Import folders go to a folder of the test's own, made after the
        // bundle's working folder.
        ::mkdir(m_temp.c_str(), 0700);
        m_tmpdir.emplace("TMPDIR", m_temp);
        m_previous = CContentFileCreator::SetViewerFactory(
            [this] { return std::make_unique<FakeViewer>(m_viewer); });
    }
    void TearDown() override
    {
        CContentFileCreator::SetViewerFactory(std::move(m_previous));
        cui::CPubDocController::DestroyInstance();
        m_tmpdir.reset();
        BundleFixture::TearDown();
    }

    cui::CPubDocController& Docs() { return *cui::CPubDocController::GetInstance(); }

    bool Import(CDataImportData& item)
    {
        int32_t newId = -1;
        const bool imported = Docs().Import(item, newId, m_errors, nullptr, true);
        EXPECT_EQ(newId, 0);
        return imported;
    }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        m_errors.GetMessages(messages);
        return messages;
    }

    // The names in a folder, sorted.
    static std::vector<std::string> Names(const std::string& folder)
    {
        std::vector<std::string> names;
        (void)platform::fs::Current().ListFolder(folder.c_str(), names);
        std::sort(names.begin(), names.end());
        return names;
    }
    // The import folders left in the test's temporary folder (the viewer
    // kit keeps a folder of its own there).
    std::vector<std::string> ImportFolders() const
    {
        std::vector<std::string> names = Names(m_temp);
        std::erase_if(names, [](const std::string& name) { return name.rfind("~QVTEMP", 0) != 0; });
        return names;
    }
    // The single exhibit the bundle holds, opened.
    std::unique_ptr<CPEXFile> OnlyPackage(std::string* guid = nullptr)
    {
        EXPECT_EQ(Bundle().GetExhibits().size(), 1u);
        if (Bundle().GetExhibits().empty())
            return nullptr;
        const std::string id = Bundle().GetExhibits().begin()->first;
        if (guid != nullptr)
            *guid = id;
        return CPEXFileFactory::OpenPEXFile(ExhibitFile(id));
    }

    std::string m_temp = P("tmp");
    std::optional<qvtest::ScopedEnv> m_tmpdir;
    FakeViewerScript m_viewer;
    ContentImportViewerFactory m_previous;
    CMultiErrMgr m_errors;
};

// The import chain without the document controller: what it is asked to
// add, or an exception instead.
class RecordingImporter : public CContentImportHelper {
public:
    RecordingImporter() : CContentImportHelper("Document", 1) {}
    bool AddFromImportData(int32_t&, const CDataImportData&, const std::string& newGuid, uint32_t pages,
                           bool image, CMultiErrMgr&, IPubDataUtilityProgressInterface*, bool) override
    {
        guid = newGuid;
        pageCount = pages;
        isImage = image;
        if (throwKind == 0)
            THROW_SD_EXCEPTION(kSDErrorGeneral, "Refused", nullptr);
        if (throwKind == 1)
            throw std::runtime_error("out of order");
        return true;
    }
    int throwKind = -1;
    std::string guid;
    uint32_t pageCount = 0;
    bool isImage = false;
};

// The detail lines a run is sent; the bar is never moved.
class DetailRecorder : public IPubDataUtilityProgressInterface {
public:
    void Start(int32_t, const std::string&, const std::string&, const std::string&) override {}
    bool Update(int32_t units, const std::string& detail, const std::string&) override
    {
        EXPECT_EQ(units, 0);
        details.push_back(detail);
        return true;
    }
    void End() override {}
    std::vector<std::string> details;
};

constexpr char kPexGuid[] = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";

// ---------------------------------------------------------------- any item

TEST_F(ContentImportTest, AnItemWithoutFilesBuildsNothing)
{
    CDataImportData item;
    item.SetTitle("Empty", false);
    Recorder recorder;
    EXPECT_FALSE(Import(item));
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "The Document \"Empty\" could not be imported: There is no file to import."}));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(Names(m_folder + "/Exhibits").empty());
    EXPECT_TRUE(ImportFolders().empty());
}

// ---------------------------------------------------------------- packages

// A package comes in under its own GUID with its own fields, the
// description winning over the name; the same package again is refused.
TEST_F(ContentImportTest, PackageCopiedInWithItsMetadata)
{
    const std::string source = P("exhibit.pex");
    {
        CPexAuxData aux;
        aux.GUID = kPexGuid;
        aux.Name = "Short name";
        aux.Description = "The described title";
        aux.Author = "A. Writer";
        aux.Comments = "Seen by counsel";
        aux.IsHarlScope = true;
        aux.HSDatabase = "ALLCASES";
        aux.HasOcr = false;
        ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(source, P("brief.txt"), 4, &aux, {}, {}), kPexBuildOk);
    }
    CDataImportData item;
    item.AddFileName(source);
    item.SetTitle("Typed title", false);
    item.SetAuthor("Somebody else");
    Recorder recorder;
    ASSERT_TRUE(Import(item)) << ::testing::PrintToString(Messages());
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(recorder.Codes(), (std::vector<int32_t>{10, 11}));
    EXPECT_EQ(qvtest::ReadText(ExhibitFile(kPexGuid)), qvtest::ReadText(source));
    const CPubBundleExhibit& stored = Bundle().GetExhibits().at(kPexGuid);
    EXPECT_EQ(stored.strExhibitTitle, "The described title");
    EXPECT_FALSE(stored.IsImage());
    EXPECT_EQ(item.GetTitle(), "The described title");
    EXPECT_EQ(item.GetAuthor(), "A. Writer");
    EXPECT_EQ(item.GetComments(), "Seen by counsel");
    EXPECT_TRUE(item.GetIsHarlscope());
    EXPECT_EQ(item.GetDatabase(), "ALLCASES");
    EXPECT_EQ(item.GetDate().GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(item.GetRequestDate().GetStatus(), COleDateTime::invalid);

    CDataImportData again;
    again.AddFileName(source);
    EXPECT_FALSE(Import(again));
    EXPECT_EQ(Messages(), (std::vector<std::string>{source + " already exists as Document content and cannot be "
                                                             "imported."}));
}

TEST_F(ContentImportTest, PackageWithoutDescriptionGivesAnEmptyTitle)
{
    const std::string source = P("nameless.pex");
    CPexAuxData aux;
    aux.GUID = kPexGuid;
    aux.Name = "Only a name";
    ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(source, P("brief.txt"), 1, &aux, {}, {}), kPexBuildOk);
    CDataImportData item;
    item.AddFileName(source);
    ASSERT_TRUE(Import(item));
    EXPECT_EQ(item.GetTitle(), "");
}

// What a package cannot bring in: no package at all, and a GUID that is no
// GUID text (it would name a file outside Exhibits).
TEST_F(ContentImportTest, PackagesRefused)
{
    const std::string broken = P("broken.PEX");
    qvtest::WriteText(broken, "not a zip");
    const std::string escaping = P("escaping.pex");
    CPexAuxData aux;
    aux.GUID = "../../../escaped-0000-0000-0000-000000";
    ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(escaping, P("brief.txt"), 1, &aux, {}, {}), kPexBuildOk);
    for (const std::string& source : {broken, escaping}) {
        CDataImportData item;
        item.AddFileName(source);
        EXPECT_FALSE(Import(item));
    }
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Unable to open input PEX file " + broken + ".",
                                                    "Unable to read metadata from input PEX file " + escaping + "."}));
    EXPECT_TRUE(Names(m_folder + "/Exhibits").empty());
    EXPECT_TRUE(Bundle().GetExhibits().empty());
}

// The copy into Exhibits fails midway: nothing of it is left, the bundle
// hears nothing and the user is told.
TEST_F(ContentImportTest, PackageCopyRefused)
{
    const std::string source = P("exhibit.pex");
    CPexAuxData aux;
    aux.GUID = kPexGuid;
    ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(source, P("brief.txt"), 1, &aux, {}, {}), kPexBuildOk);
    CDataImportData item;
    item.AddFileName(source);
    Recorder recorder;
    {
        const std::string exhibits = m_folder + "/Exhibits";
        platform::fs::FaultScope fault([exhibits](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            return FailWritesUnder(exhibits, op, path);
        });
        EXPECT_FALSE(Import(item));
    }
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Copy of PEX " + source + " failed."}));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(Names(m_folder + "/Exhibits").empty());
}

// The bundle does not take the document (it has a record of that GUID):
// the copied package does not stay behind to block the next attempt.
TEST_F(ContentImportTest, PackageNotTakenByTheBundleIsRemoved)
{
    AddDocument(kPexGuid, "Present");
    ASSERT_EQ(::unlink(ExhibitFile(kPexGuid).c_str()), 0);
    const std::string source = P("exhibit.pex");
    CPexAuxData aux;
    aux.GUID = kPexGuid;
    aux.Description = "Newcomer";
    ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(source, P("brief.txt"), 1, &aux, {}, {}), kPexBuildOk);
    CDataImportData item;
    item.AddFileName(source);
    item.SetTitle("Newcomer", false);
    EXPECT_FALSE(Import(item));
    EXPECT_FALSE(QVFC::PathExists(ExhibitFile(kPexGuid)));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"The Document \"Newcomer\" could not be added to the bundle."}));
}

// ---------------------------------------------------------------- images

// Three TIFFs of 1, 3 and 1 pages make five JBIG2 pages in the import
// folder, named by file and page, and a five-page package.
TEST_F(ContentImportTest, TiffPagesBecomeJbig2Pages)
{
    for (auto [name, pages] : {std::pair{"a.tif", 1}, std::pair{"b.tif", 3}, std::pair{"c.tiff", 1}})
        imagetest::WriteBilevelTiff(P(name), 40, 30, pages, 0);
    CDataImportData item;
    for (const char* name : {"a.tif", "b.tif", "c.tiff"})
        item.AddFileName(P(name));
    item.SetTitle("Scans", false);
    item.SetType("Exhibit");
    COleDateTime date(2020, 2, 3, 0, 0, 0);
    item.SetDate(date);
    item.AddTranscriptLinkID("11111111-2222-3333-4444-555555555555");
    Recorder recorder;
    DetailRecorder progress;
    int32_t newId = -1;
    ASSERT_TRUE(Docs().Import(item, newId, m_errors, &progress, true)) << ::testing::PrintToString(Messages());
    EXPECT_EQ(progress.details,
              (std::vector<std::string>{"Adding 1 of 3 files to current document",
                                        "Adding 2 of 3 files to current document",
                                        "Adding 3 of 3 files to current document"}));
    EXPECT_TRUE(Messages().empty());

    std::string guid;
    auto package = OnlyPackage(&guid);
    ASSERT_TRUE(package);
    EXPECT_TRUE(package->IsImage());
    EXPECT_EQ(package->GetPageCount(), 5u);
    CPexAuxData aux;
    ASSERT_TRUE(package->ReadAuxData(&aux, kPexGroupAll));
    EXPECT_EQ(aux.GUID, guid);
    EXPECT_EQ(aux.Name, "Scans");
    EXPECT_EQ(aux.Description, "Scans");
    EXPECT_EQ(aux.Type, "Exhibit");
    EXPECT_TRUE(aux.HasDateTime);
    ASSERT_EQ(aux.Pages.size(), 5u);
    std::vector<std::string> originals;
    for (const auto& page : aux.Pages) {
        EXPECT_EQ(page->Type, "JBIG2");
        originals.push_back(page->Original);
    }
    EXPECT_EQ(originals, (std::vector<std::string>{"a.jb2", "b_1_0.jb2", "b_1_1.jb2", "b_1_2.jb2", "c.jb2"}));
    // The converted pages went with their folder.
    EXPECT_TRUE(ImportFolders().empty());
    // The id is the bundle's lower-case GUID text.
    EXPECT_EQ(guid, QVFC::ToAsciiLower(guid));
    ASSERT_EQ(recorder.Codes(), (std::vector<int32_t>{10, 11}));
    EXPECT_EQ(recorder.events[1].nFlag, 1);
    EXPECT_EQ(recorder.events[1].furtherItems.size(), 1u);
    EXPECT_EQ(Bundle().GetExhibits().at(guid).strExhibitTitle, "Scans");
}

// Colour pages are not JBIG2 and become JPEG; a damaged TIFF adds no page
// and no message; JPEG names other than .jpg are copied as <name>.jpg, and
// .jpg and .png files are used where they are; missing and unknown files
// are reported and skipped.
TEST_F(ContentImportTest, MixedImagesAndTheirFallbacks)
{
    imagetest::WritePicture(P("colour.bmp"), FIF_BMP, 24, 16, 24);
    imagetest::WritePicture(P("photo.jpeg"), FIF_JPEG, 24, 16, 24);
    imagetest::WritePicture(P("photo2.JPG"), FIF_JPEG, 24, 16, 24);
    imagetest::WritePicture(P("chart.png"), FIF_PNG, 24, 16, 24);
    qvtest::WriteText(P("damaged.tif"), "II*\0garbage");
    qvtest::WriteText(P("notes.txt"), "not an image");
    CDataImportData item;
    for (const char* name : {"colour.bmp", "damaged.tif", "photo.jpeg", "missing.gif", "photo2.JPG", "chart.png",
                             "notes.txt"})
        item.AddFileName(P(name));
    item.SetTitle("Mixed", false);
    ASSERT_TRUE(Import(item));
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "File " + P("missing.gif") + " to be added to document does not exist.",
                              "File " + P("notes.txt") + " is not an importable image file."}));
    EXPECT_TRUE(ImportFolders().empty());
    auto package = OnlyPackage();
    ASSERT_TRUE(package);
    EXPECT_EQ(package->GetPageCount(), 4u);
    CPexAuxData aux;
    ASSERT_TRUE(package->ReadAuxData(&aux, kPexGroupAll));
    ASSERT_EQ(aux.Pages.size(), 4u);
    EXPECT_EQ(aux.Pages[0]->Original, "colour.jpg");
    EXPECT_EQ(aux.Pages[1]->Original, "photo.jpeg.jpg");
    EXPECT_EQ(aux.Pages[2]->Original, "photo2.JPG");
    EXPECT_EQ(aux.Pages[3]->Original, "chart.png");
}

TEST_F(ContentImportTest, NoUsableImageBuildsNothing)
{
    qvtest::WriteText(P("damaged.tif"), "II*\0garbage");
    CDataImportData item;
    item.AddFileName(P("damaged.tif"));
    Recorder recorder;
    EXPECT_FALSE(Import(item));
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(Names(m_folder + "/Exhibits").empty());
}

// A lone PDF is its own package with the PDF's pages; with another file
// beside it nothing is built.
TEST_F(ContentImportTest, PdfAloneOrNotAtAll)
{
    if (!qvtest::ToolAvailable("mutool"))
        GTEST_SKIP() << "mutool not installed";
    const auto pdf = qvtest::MakePdf(m_dir, "brief.pdf",
                                     {"%%MediaBox 0 0 200 100\n0 0 1 rg 0 0 100 100 re f\n",
                                      "%%MediaBox 0 0 200 100\n1 0 0 rg 0 0 50 50 re f\n",
                                      "%%MediaBox 0 0 200 100\n0 1 0 rg 0 0 20 20 re f\n"});
    ASSERT_TRUE(pdf);
    imagetest::WriteBilevelTiff(P("a.tif"), 40, 30, 1, 0);

    CDataImportData both;
    both.AddFileName(P("a.tif"));
    both.AddFileName(*pdf);
    EXPECT_FALSE(Import(both));
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "Import file list of size 2 contains a PDF. Only one PDF is allowed for import."}));
    EXPECT_TRUE(Bundle().GetExhibits().empty());

    CDataImportData alone;
    alone.AddFileName(*pdf);
    alone.SetTitle("Brief", false);
    ASSERT_TRUE(Import(alone));
    std::string guid;
    auto package = OnlyPackage(&guid);
    ASSERT_TRUE(package);
    // One entry, the PDF itself, holding its three pages.
    EXPECT_EQ(package->GetPageCount(), 1u);
    CPexAuxData aux;
    ASSERT_TRUE(package->ReadAuxData(&aux, kPexGroupAll));
    ASSERT_EQ(aux.Pages.size(), 1u);
    EXPECT_EQ(aux.Pages[0]->Pages, 3u);
    EXPECT_EQ(aux.Pages[0]->Original, "brief.pdf");
    EXPECT_EQ(aux.Name, "Brief");
}

// Whatever the adding side throws ends the item with a message, and the
// package built for it goes.
TEST_F(ContentImportTest, AddingThatThrowsIsReported)
{
    imagetest::WriteBilevelTiff(P("a.tif"), 40, 30, 1, 0);
    for (int kind : {0, 1}) {
        RecordingImporter recording;
        recording.throwKind = kind;
        CDataImportData item;
        item.AddFileName(P("a.tif"));
        item.SetTitle("Scan", false);
        int32_t newId = -1;
        EXPECT_FALSE(recording.Import(item, newId, m_errors, nullptr, false));
        EXPECT_FALSE(QVFC::PathExists(ExhibitFile(recording.guid)));
    }
    EXPECT_EQ(Messages(), (std::vector<std::string>{"The Document \"Scan\" could not be imported: Refused",
                                                    "The Document \"Scan\" could not be imported."}));
}

// The package cannot be written: the user is told why, the bundle hears
// nothing and Exhibits stays empty.
TEST_F(ContentImportTest, PackageWriteRefused)
{
    imagetest::WriteBilevelTiff(P("a.tif"), 40, 30, 1, 0);
    CDataImportData item;
    item.AddFileName(P("a.tif"));
    item.SetTitle("Scan", false);
    Recorder recorder;
    {
        const std::string exhibits = m_folder + "/Exhibits";
        platform::fs::FaultScope fault([exhibits](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            return FailWritesUnder(exhibits, op, path);
        });
        EXPECT_FALSE(Import(item));
    }
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("The Document \"Scan\" could not be imported: ", 0), 0u) << messages[0];
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(Names(m_folder + "/Exhibits").empty());
    EXPECT_TRUE(ImportFolders().empty());
}

// ---------------------------------------------------------------- native documents

// A text document read through the hidden viewer becomes a text package
// with its page XML and word offsets; the viewer is made once.
TEST_F(ContentImportTest, NativeDocumentBecomesATextPackage)
{
    qvtest::WriteText(P("memo.txt"), "The quick brown fox\njumps over the lazy dog.\n");
    for (int round = 0; round < 2; ++round) {
        CDataImportData item;
        item.AddFileName(P("memo.txt"));
        item.SetTitle("Memo " + std::to_string(round), false);
        ASSERT_TRUE(Import(item)) << ::testing::PrintToString(Messages());
    }
    EXPECT_EQ(m_viewer.made, 1);
    EXPECT_EQ(m_viewer.viewed, (std::vector<std::string>{P("memo.txt"), P("memo.txt")}));
    ASSERT_EQ(Bundle().GetExhibits().size(), 2u);
    const std::string guid = Bundle().GetExhibits().begin()->first;
    auto package = CPEXFileFactory::OpenPEXFile(ExhibitFile(guid));
    ASSERT_TRUE(package);
    EXPECT_FALSE(package->IsImage());
    EXPECT_GE(package->GetPageCount(), 1u);
    EXPECT_TRUE(ImportFolders().empty());
    std::string pageXml, wordXml;
    EXPECT_TRUE(package->GetPageMLFile(pageXml));
    EXPECT_TRUE(package->GetOcrFile(wordXml));
    EXPECT_NE(qvtest::ReadText(wordXml).find("fox"), std::string::npos);
}

// What the native path refuses: a file the viewer does not read as text
// (a JBIG2 file among them) under its own category, two files, a file
// that cannot be read, and no viewer at all.
TEST_F(ContentImportTest, NativeDocumentsRefused)
{
    qvtest::WriteText(P("page.jb2"), "\x97JB2\r\n\x1a\n");
    m_viewer.text = false;
    CDataImportData jbig2;
    jbig2.AddFileName(P("page.jb2"));
    jbig2.SetTitle("Page", false);
    EXPECT_FALSE(Import(jbig2));
    ASSERT_EQ(m_errors.GetEntries().size(), 1u);
    EXPECT_EQ(m_errors.GetEntries()[0].strMessage, "Page (page.jb2)");
    EXPECT_EQ(m_errors.GetCategories()[m_errors.GetEntries()[0].nCategory].strName, "VTNoOpenViewCat");

    m_viewer.text = true;
    CDataImportData two;
    two.AddFileName(P("brief.txt"));
    two.AddFileName(P("brief.txt"));
    EXPECT_FALSE(Import(two));
    CDataImportData missing;
    missing.AddFileName(P("gone.doc"));
    missing.SetTitle("Gone", false);
    EXPECT_FALSE(Import(missing));
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1], "Import file list of size 2 contains a Viewer Tech file. Only one Viewer Tech file is "
                           "allowed for import.");
    EXPECT_EQ(messages[2], "The Document \"Gone\" could not be imported. File \"" + P("gone.doc") +
                               "\" is not accessible.");
    EXPECT_TRUE(Bundle().GetExhibits().empty());
}

TEST_F(ContentImportTest, NativeDocumentWithoutAViewer)
{
    CContentFileCreator::SetViewerFactory({});
    CDataImportData item;
    item.AddFileName(P("brief.txt"));
    item.SetTitle("Brief", false);
    EXPECT_FALSE(Import(item));
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"The Document \"Brief\" could not be imported. It is not in the required "
                                        "format."}));
}

}  // namespace
