// The portable exhibit package: building image and native-document
// exhibits (members, page types, results), opening them through the
// factory (exceptions), the open file's cache and member access, updates
// and copies (with a failing disk), and hostile packages.
#include "bundle/pexfile.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "bundle/tests/bundletestutil.h"
#include "platform/fs/faultfs.h"
#include "testsupport/tool.h"
#include "util/xfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace bundletest;

// The member names of an archive, in order, as the engine reads them.
std::vector<std::string> MemberNames(const std::string& zip)
{
    std::vector<std::string> names;
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(zip.c_str(), "r");
    if (!archive)
        return names;
    for (int32_t i = 0; i < engine.GetEntryCount(archive); ++i)
        names.emplace_back(engine.GetEntryName(archive, i));
    (void)engine.CloseArchive(archive);  // the archive was only read
    return names;
}

// The error text of a CSDException* thrown by the call, or "" when none.
template <typename F>
std::string ThrownText(F&& call, int* type = nullptr)
{
    try {
        call();
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        const std::string text = e->GetError();
        if (type)
            *type = e->GetType();
        return text;
    }
    return {};
}

// A stand-in for the OCR text document that bundle building writes: the
// package only carries it as a whole XML document.
constexpr const char* kOcrDouble = "<?xml version=\"1.0\"?>\n<OCR><Page Number=\"1\">Exhibit text</Page></OCR>\n";

class PexFile : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return m_dir.Path() + "/" + name; }
    // A file with recognisable content.
    std::string Source(const std::string& name, const std::string& content = {})
    {
        WriteText(P(name), content.empty() ? "bytes of " + name : content);
        return P(name);
    }
    // An image exhibit of the three images a.TIF, b.tiff and c.jb2.
    std::string BuildThree(CPexAuxData& aux, const std::string& name = "three.pex")
    {
        aux.GUID = "0A1B2C3D-0000-1111-2222-333344445555";
        aux.Name = "Three pages";
        const std::vector<std::string> images{Source("a.TIF"), Source("b.tiff"), Source("c.jb2")};
        EXPECT_EQ(CPEXFileFactory::ConstructImagePEXFile(P(name), &images, &aux, 9, {}), kPexBuildOk);
        return P(name);
    }
    // An archive of (member, content) pairs.
    std::string Archive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members)
    {
        std::vector<std::string> sources;
        std::vector<const char*> srcs, names;
        for (size_t i = 0; i < members.size(); ++i)
            sources.push_back(Source("member" + std::to_string(i) + ".src", members[i].second));
        for (size_t i = 0; i < members.size(); ++i) {
            srcs.push_back(sources[i].c_str());
            names.push_back(members[i].first.c_str());
        }
        ZlibEngineEx engine;
        EXPECT_EQ(engine.CreateArchive(int32_t(members.size()), srcs.data(), names.data(), P(name).c_str(), 6, nullptr),
                  kZipOk);
        return P(name);
    }

    qvtest::TempDir m_dir{"qvpex-"};
};

}  // namespace

// Three images: members auxdata.xml, p0.TIF, p1.tiff, p2.jb2 (the sources'
// own extensions), types TIF, TIF, JBIG2, numbers 1-3, one page each; the
// page bytes come back whole; unzip agrees on the archive.
TEST_F(PexFile, BuildImageExhibit)
{
    CPexAuxData aux;
    const std::string pex = BuildThree(aux);
    EXPECT_EQ(MemberNames(pex), (std::vector<std::string>{"auxdata.xml", "p0.TIF", "p1.tiff", "p2.jb2"}));
    // The caller's model now holds the page list written, with its index.
    ASSERT_EQ(aux.Pages.size(), 3u);
    EXPECT_EQ(aux.TotalPages, 3u);
    EXPECT_EQ(aux.FindPageOfIndex(2), aux.Pages[2].get());

    auto file = CPEXFileFactory::OpenImagePEXFile(pex);
    EXPECT_EQ(file->GetGUID(), aux.GUID);
    EXPECT_EQ(file->GetName(), "Three pages");
    EXPECT_EQ(file->GetPageCount(), 3u);
    CPexAuxData read;
    ASSERT_TRUE(file->ReadAuxData(&read, kPexGroupAll));
    const char* types[] = {"TIF", "TIF", "JBIG2"};
    const char* originals[] = {"a.TIF", "b.tiff", "c.jb2"};
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.Pages[i]->Type, types[i]);
        EXPECT_EQ(read.Pages[i]->Number, i + 1);
        EXPECT_EQ(read.Pages[i]->Pages, 1u);
        EXPECT_EQ(read.Pages[i]->Original, originals[i]);
        EXPECT_EQ(read.Pages[i]->File.ID.size(), 36u);
        void* block = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(file->GetFile(i, &block, &size));
        EXPECT_EQ(std::string(static_cast<char*>(block), size), std::string("bytes of ") + originals[i]);
        std::free(block);
    }
    // The raw document is the writer's text for the model built.
    void* raw = nullptr;
    uint32_t rawSize = 0;
    ASSERT_TRUE(file->ReadAuxDataToBuffer(&raw, &rawSize));
    EXPECT_EQ(std::string(static_cast<char*>(raw), rawSize), CWriterExXml::ToText(aux));
    std::free(raw);

    if (!qvtest::ToolAvailable("unzip") || !qvtest::ToolAvailable("zipinfo"))
        GTEST_SKIP() << "unzip or zipinfo missing";
    EXPECT_TRUE(qvtest::RunTool({"unzip", "-tq", pex}));
    const auto listing = qvtest::RunToolText({"zipinfo", pex});
    ASSERT_TRUE(listing);
    size_t deflated = 0;
    for (size_t at = listing->find(" def"); at != std::string::npos; at = listing->find(" def", at + 1))
        ++deflated;
    EXPECT_EQ(deflated, 4u) << *listing;
    EXPECT_EQ(qvtest::RunToolText({"unzip", "-p", pex, "p2.jb2"}), std::optional<std::string>("bytes of c.jb2"));
}

// One multi-page image keeps its page count; the page count of the package
// counts entries, not the pages inside them; an index at the count fails.
TEST_F(PexFile, SingleMultiPageImage)
{
    CPexAuxData aux;
    ASSERT_EQ(CPEXFileFactory::ConstructImagePEXFileFromFile(P("one.pex"), Source("scan.jpeg"), &aux, 12, {}),
              kPexBuildOk);
    auto file = CPEXFileFactory::OpenPEXFile(P("one.pex"));
    EXPECT_EQ(file->GetPageCount(), 1u);
    CPexAuxData read;
    ASSERT_TRUE(file->ReadAuxData(&read, kPexGroupProperties | kPexGroupPages));
    EXPECT_EQ(read.Pages[0]->Pages, 12u);
    EXPECT_EQ(read.Pages[0]->Type, "IMAGE");
    EXPECT_EQ(read.TotalPages, 12u);
    std::string path;
    EXPECT_FALSE(file->GetFile(1u, path));
    EXPECT_TRUE(file->GetFile(0u, path));
    EXPECT_EQ(ReadText(path), "bytes of scan.jpeg");
    // Handed out again from the extraction folder.
    std::string again;
    EXPECT_TRUE(file->GetFile(again));
    EXPECT_EQ(again, path);
    // The extracted files go with the reader.
    (void)file->Close();  // the package was only read
    EXPECT_FALSE(Exists(path));
}

TEST(PexPageType, ByEnding)
{
    const struct {
        const char* name;
        const char* type;
    } rows[] = {{"x.pdf", "PDF"},   {"x.TIFF", "TIF"}, {"x.tif", "TIF"}, {"x.JB2", "JBIG2"}, {"x.jpg", "JPEG"},
                {"x.png", "PNG"},   {"scan.jpeg", "IMAGE"}, {"x.jbig2", "IMAGE"}, {"noext", "IMAGE"}};
    for (const auto& row : rows)
        EXPECT_EQ(PexPageTypeOf(row.name), row.type) << row.name;
}

// Results of the builders: missing arguments, an existing file kept, a
// folder at the path passing that test and then failing to be written.
TEST_F(PexFile, BuildResults)
{
    CPexAuxData aux;
    const std::vector<std::string> none;
    const std::vector<std::string> one{Source("a.png")};
    EXPECT_EQ(CPEXFileFactory::ConstructImagePEXFile(P("x.pex"), nullptr, &aux, 1, {}), kPexBuildMissingArgument);
    EXPECT_EQ(CPEXFileFactory::ConstructImagePEXFile(P("x.pex"), &one, nullptr, 1, {}), kPexBuildMissingArgument);
    EXPECT_EQ(CPEXFileFactory::ConstructImagePEXFile(P("x.pex"), &none, &aux, 1, {}), kPexBuildMissingArgument);
    EXPECT_EQ(CPEXFileFactory::ConstructStellantPEXFile(P("x.pex"), Source("n.doc"), 1, nullptr, {}, {}),
              kPexBuildMissingArgument);

    WriteText(P("taken.pex"), "keep me");
    EXPECT_EQ(CPEXFileFactory::ConstructImagePEXFile(P("taken.pex"), &one, &aux, 1, {}), kPexBuildFileExists);
    EXPECT_EQ(CPEXFileFactory::ConstructStellantPEXFile(P("taken.pex"), Source("n.doc"), 1, &aux, {}, {}),
              kPexBuildFileExists);
    EXPECT_EQ(ReadText(P("taken.pex")), "keep me");

    ASSERT_EQ(::mkdir(P("folder.pex").c_str(), 0700), 0);
    EXPECT_EQ(CPEXFileFactory::ConstructImagePEXFile(P("folder.pex"), &one, &aux, 1, {}), kPexBuildWriteFailed);
    // A missing image file fails the write as well.
    const std::vector<std::string> missing{P("nothere.tif")};
    EXPECT_EQ(CPEXFileFactory::ConstructImagePEXFile(P("m.pex"), &missing, &aux, 1, {}), kPexBuildWriteFailed);
    EXPECT_FALSE(Exists(P("m.pex")));
    // Folders of the package path are made.
    EXPECT_EQ(CPEXFileFactory::ConstructImagePEXFile(P("new/sub/x.pex"), &one, &aux, 1, {}), kPexBuildOk);
}

// The factory's exceptions: a missing file, a file that is no package, and
// the wrong kind of exhibit, each with its text and type.
TEST_F(PexFile, OpenFailuresThrow)
{
    int type = -1;
    EXPECT_EQ(ThrownText([&] { CPEXFileFactory::OpenPEXFile(P("none.pex")); }, &type),
              "Could not find PEX file '" + P("none.pex") + "'.");
    EXPECT_EQ(type, 2);
    Source("junk.pex", "not a zip archive at all");
    EXPECT_EQ(ThrownText([&] { CPEXFileFactory::OpenPEXFile(P("junk.pex")); }, &type),
              "Could not open PEX file '" + P("junk.pex") + "'.");
    EXPECT_EQ(type, 2);
    // A zip archive without auxdata.xml is no exhibit.
    const std::string plain = Archive("plain.pex", {{"p0.tif", "x"}});
    EXPECT_EQ(ThrownText([&] { CPEXFileFactory::OpenPEXFile(plain); }), "Could not open PEX file '" + plain + "'.");

    CPexAuxData aux;
    const std::string image = BuildThree(aux);
    EXPECT_EQ(ThrownText([&] { CPEXFileFactory::OpenTextPEXFile(image); }, &type),
              "Could not open PEX file '" + image + "'. It did not contain an valid text file.");
    EXPECT_EQ(type, 1);
    CPexAuxData textAux;
    ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(P("text.pex"), Source("brief.docx"), 4, &textAux, {}, {}),
              kPexBuildOk);
    EXPECT_EQ(ThrownText([&] { CPEXFileFactory::OpenImagePEXFile(P("text.pex")); }, &type),
              "Could not open PEX file '" + P("text.pex") + "'. It did not contain an image.");
    EXPECT_EQ(type, 1);

    FILE* stream = std::fopen(P("text.pex").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(ThrownText([&] { CPEXFileFactory::OpenImagePEXFileFromStream(stream); }),
              "Could not open PEX file with input handle. It did not contain an image.");
    std::fclose(stream);
}

// A member named AUXDATA.XML is the aux data document all the same.
TEST_F(PexFile, AuxDataNameCaseIgnored)
{
    CPexAuxData aux;
    aux.Name = "upper";
    ASSERT_TRUE(CWriterExXml::WriteFile(aux, P("doc.xml")));
    const std::string pex = Archive("upper.pex", {{"AUXDATA.XML", ReadText(P("doc.xml"))}});
    auto file = CPEXFileFactory::OpenPEXFile(pex);
    EXPECT_EQ(file->GetName(), "upper");
    EXPECT_EQ(file->GetPageCount(), 0u);
    std::string path;
    EXPECT_FALSE(file->GetFile(path));
}

// A native-document exhibit: one TEXT page, OCR and PageML members in
// their places, each readable.
TEST_F(PexFile, NativeDocumentExhibit)
{
    CPexAuxData aux;
    aux.DataType = kPexDataTypePleading;
    ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(P("doc.pex"), Source("brief.docx"), 7, &aux,
                                                        Source("pageml.xml", "<PageML/>"), Source("ocr.xml", kOcrDouble)),
              kPexBuildOk);
    EXPECT_EQ(MemberNames(P("doc.pex")),
              (std::vector<std::string>{"auxdata.xml", "p0.docx", "OCR.xml", "PAGEML.xml"}));
    auto file = CPEXFileFactory::OpenTextPEXFile(P("doc.pex"));
    EXPECT_FALSE(file->IsImage());
    EXPECT_EQ(file->GetDataType(), kPexDataTypePleading);
    CPexAuxData read;
    ASSERT_TRUE(file->ReadAuxData(&read, kPexGroupAll));
    ASSERT_EQ(read.Pages.size(), 1u);
    EXPECT_EQ(read.Pages[0]->Type, "TEXT");
    EXPECT_EQ(read.Pages[0]->Pages, 7u);
    EXPECT_TRUE(read.HasOcr);
    EXPECT_EQ(read.OcrFile.FileName, "OCR.xml");
    EXPECT_FALSE(read.HasPageML);  // never read back

    std::unique_ptr<CZipXmlDoc> ocr(file->GetOcr());
    ASSERT_TRUE(ocr);
    EXPECT_EQ(ocr->GetNodeName(ocr->GetRootElement()), "OCR");
    std::unique_ptr<CZipXmlDoc> pageML(file->GetPageML());
    ASSERT_TRUE(pageML);
    EXPECT_EQ(pageML->GetNodeName(pageML->GetRootElement()), "PageML");
    std::string path;
    ASSERT_TRUE(file->GetOcrFile(path));
    EXPECT_EQ(ReadText(path), kOcrDouble);
    ASSERT_TRUE(file->GetPageMLFile(path));
    ASSERT_TRUE(file->GetPageFile(read.Pages[0].get(), path));
    EXPECT_EQ(ReadText(path), "bytes of brief.docx");
    EXPECT_FALSE(file->GetPageFile(nullptr, path));
    EXPECT_FALSE(file->GetAttachmentFile(nullptr, path));
}

// Properties are read once; pages need a second read unless they came
// first. Seen from outside: the package removed after closing.
TEST_F(PexFile, CacheReadsOnlyWhatIsMissing)
{
    CPexAuxData aux;
    const std::string pex = BuildThree(aux);
    {
        auto file = CPEXFileFactory::OpenPEXFile(pex);
        EXPECT_EQ(file->GetPageCount(), 3u);
        (void)file->Close();  // the package was only read
        ASSERT_EQ(::rename(pex.c_str(), P("away.pex").c_str()), 0);
        EXPECT_EQ(file->GetGUID(), aux.GUID);  // from the cache
        EXPECT_EQ(file->GetCachedGroups(), kPexGroupProperties | kPexGroupPages);
        CPexAuxData copy;
        EXPECT_TRUE(file->ReadAuxData(&copy, kPexGroupProperties | kPexGroupPages));
        EXPECT_EQ(copy.Pages.size(), 3u);
        // Properties alone from a larger cache: only they are copied.
        CPexAuxData props;
        props.Comments = "mine";
        EXPECT_TRUE(file->ReadAuxData(&props, kPexGroupProperties));
        EXPECT_EQ(props.Name, "Three pages");
        EXPECT_EQ(props.Comments, "mine");
        EXPECT_TRUE(props.Pages.empty());
        EXPECT_FALSE(file->ReadAuxData(&copy, kPexGroupAll));  // needs the package
        EXPECT_FALSE(file->ReadAuxData(nullptr, kPexGroupAll));
        ASSERT_EQ(::rename(P("away.pex").c_str(), pex.c_str()), 0);
    }
    {
        auto file = CPEXFileFactory::OpenPEXFile(pex);
        EXPECT_EQ(file->GetGUID(), aux.GUID);
        (void)file->Close();  // the package was only read
        ASSERT_EQ(::rename(pex.c_str(), P("away.pex").c_str()), 0);
        EXPECT_EQ(file->GetPageCount(), 0u);  // had to read again, and could not
        EXPECT_EQ(file->GetName(), "Three pages");
        // Asking for exactly the cached groups copies the cache whole.
        CPexAuxData whole;
        whole.Comments = "mine";
        EXPECT_TRUE(file->ReadAuxData(&whole, kPexGroupProperties));
        EXPECT_EQ(whole.Name, "Three pages");
        EXPECT_EQ(whole.Comments, "");
    }
}

// Inserting OCR where there is one replaces it at its place; every other
// member stays where it was.
TEST_F(PexFile, InsertOcrReplacesInPlace)
{
    CPexAuxData aux;
    const std::vector<std::string> images{Source("a.png")};
    ASSERT_EQ(CPEXFileFactory::ConstructImagePEXFile(P("o.pex"), &images, &aux, 1, Source("old.xml", "<OCR>old</OCR>")),
              kPexBuildOk);
    ASSERT_EQ(MemberNames(P("o.pex")), (std::vector<std::string>{"auxdata.xml", "p0.png", "OCR.xml"}));
    CAddFilePEX entry({}, {}, Source("new.xml", "<OCR>new</OCR>"));
    CWriterPEX writer;
    ASSERT_TRUE(writer.InsertOcr(P("o.pex"), &aux, &entry));
    EXPECT_EQ(entry.ID.size(), 36u);
    EXPECT_EQ(MemberNames(P("o.pex")), (std::vector<std::string>{"auxdata.xml", "p0.png", "OCR.xml"}));
    auto file = CPEXFileFactory::OpenPEXFile(P("o.pex"));
    std::string path;
    ASSERT_TRUE(file->GetOcrFile(path));
    EXPECT_EQ(ReadText(path), "<OCR>new</OCR>");
    CPexAuxData read;
    ASSERT_TRUE(file->ReadAuxData(&read, kPexGroupAll));
    EXPECT_EQ(read.OcrFile.ID, entry.ID);
    EXPECT_FALSE(writer.InsertOcr(P("o.pex"), &aux, nullptr));

    // PageML is added at the end.
    CAddFilePEX pageML({}, {}, Source("pm.xml", "<PageML/>"));
    ASSERT_TRUE(writer.InsertPageML(P("o.pex"), &aux, &pageML));
    EXPECT_EQ(MemberNames(P("o.pex")), (std::vector<std::string>{"auxdata.xml", "p0.png", "OCR.xml", "PAGEML.xml"}));
}

// A save-as copy carries the new aux data and the OCR file; the source is
// untouched.
TEST_F(PexFile, SaveCopy)
{
    CPexAuxData aux;
    const std::string pex = BuildThree(aux);
    const std::string before = ReadText(pex);
    CPexAuxData changed(aux);
    changed.Name = "Renamed";
    ASSERT_TRUE(CPEXFileFactory::SavePEXCopy(pex, P("copy.pex"), &changed, Source("o.xml", kOcrDouble)));
    EXPECT_EQ(ReadText(pex), before);
    auto file = CPEXFileFactory::OpenPEXFile(P("copy.pex"));
    EXPECT_EQ(file->GetName(), "Renamed");
    EXPECT_EQ(file->GetPageCount(), 3u);
    std::string path;
    EXPECT_TRUE(file->GetOcrFile(path));
    // A missing OCR file is logged and does not fail the copy.
    EXPECT_TRUE(CPEXFileFactory::SavePEXCopy(pex, P("copy2.pex"), &changed, P("no-ocr.xml")));
    EXPECT_FALSE(CPEXFileFactory::SavePEXCopy(P("none.pex"), P("copy3.pex"), &changed, {}));
}

// Writes that fail midway: the package at the path (a build over it, an
// update of it, a copy onto it) stays as it was, and the failure is
// answered.
TEST_F(PexFile, FailedWritesKeepThePackage)
{
    CPexAuxData aux;
    const std::string pex = BuildThree(aux);
    const std::string before = ReadText(pex);
    CPexAuxData changed(aux);
    changed.Name = "Changed";
    // Enough content for the writes of archive and copy to come in pieces.
    std::string big;
    for (int i = 0; i < 20000; ++i)
        big += std::to_string(i * 7919) + " ";
    const std::string bigImage = Source("big.tif", big);
    CWriterPEX writer;
    {
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t position, size_t) {
            return op == platform::fs::Op::Write && position > 0 ? ENOSPC : 0;
        });
        EXPECT_FALSE(writer.ReplaceAuxData(pex, &changed));
        EXPECT_EQ(ReadText(pex), before);
        CAddFilePEX page({}, "big.tif", bigImage);
        EXPECT_FALSE(writer.BuildPackage(pex, &changed, &page, nullptr, nullptr, nullptr));
        EXPECT_EQ(ReadText(pex), before);
        EXPECT_FALSE(CPEXFileFactory::SavePEXCopy(pex, pex, &changed, {}));
        EXPECT_EQ(ReadText(pex), before);
    }
    {
        // Only the last step, putting the finished copy in place, fails.
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t, size_t) {
            return op == platform::fs::Op::Rename ? EIO : 0;
        });
        EXPECT_FALSE(CPEXFileFactory::SavePEXCopy(pex, pex, &changed, {}));
        EXPECT_EQ(ReadText(pex), before);
    }
    EXPECT_TRUE(writer.ReplaceAuxData(pex, &changed));
    EXPECT_EQ(CPEXFileFactory::OpenPEXFile(pex)->GetName(), "Changed");
}

// A package opened over a stream reads the same and, once closed, does not
// go looking for a file named like its marker path.
TEST_F(PexFile, OpenFromStream)
{
    CPexAuxData aux;
    const std::string pex = BuildThree(aux);
    FILE* stream = std::fopen(pex.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    {
        auto file = CPEXFileFactory::OpenImagePEXFileFromStream(stream);
        EXPECT_EQ(file->GetPath(), kPexOpenedWithHandle);
        EXPECT_EQ(file->GetPageCount(), 3u);
        std::string path;
        EXPECT_TRUE(file->GetFile(1u, path));
        EXPECT_EQ(ReadText(path), "bytes of b.tiff");
        (void)file->Close();  // the package was only read
        const auto cwd = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.Path());
        ASSERT_EQ(::symlink(pex.c_str(), kPexOpenedWithHandle), 0);
        EXPECT_FALSE(file->Open());
        std::filesystem::current_path(cwd);
    }
    std::fclose(stream);
}

// Member names from a hostile package: a page whose member would land
// outside the extraction folder is refused, and a page naming a member the
// archive lacks is not looked for anywhere else.
TEST_F(PexFile, HostileMemberNames)
{
    CPexAuxData aux;
    for (const char* name : {"../escape.tif", "/tmp/abs.tif", "missing.tif"}) {
        auto page = std::make_unique<CPexAuxDataPage>();
        page->File = CPexAuxDataFile("X", name);
        aux.Pages.push_back(std::move(page));
    }
    ASSERT_TRUE(CWriterExXml::WriteFile(aux, P("doc.xml")));
    ASSERT_EQ(::mkdir(P("work").c_str(), 0700), 0);
    Source("missing.tif", "outside the archive");
    const std::string pex =
        Archive("hostile.pex", {{"auxdata.xml", ReadText(P("doc.xml"))}, {"../escape.tif", "e"}, {"/tmp/abs.tif", "a"}});
    auto file = CPEXFileFactory::OpenPEXFile(pex);
    ASSERT_EQ(file->GetPageCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        std::string path;
        EXPECT_FALSE(file->GetFile(i, path)) << i;
    }
    void* block = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(file->GetFile(2u, &block, &size));
    EXPECT_EQ(block, nullptr);
    EXPECT_FALSE(Exists(qvtest::TempRoot() + "/escape.tif"));
    EXPECT_FALSE(Exists(m_dir.Path() + "/../escape.tif"));
    EXPECT_FALSE(Exists("/tmp/abs.tif"));
}

// Member names the builder makes: a page's extension comes from its file's
// own name (a dot in a folder name is none), and an attachment whose name
// would reach outside an extraction folder is not written.
TEST_F(PexFile, BuilderMemberNames)
{
    ASSERT_EQ(::mkdir(P("scans.v2").c_str(), 0700), 0);
    CAddFilePEX page({}, "scan", Source("scans.v2/scan"));
    CAddFilePEX second({}, "b.PNG", Source("b.PNG"));
    page.Next = &second;
    CPexAuxData aux;
    CWriterPEX writer;
    ASSERT_TRUE(writer.BuildPackage(P("n.pex"), &aux, &page, nullptr, nullptr, nullptr));
    EXPECT_EQ(MemberNames(P("n.pex")), (std::vector<std::string>{"auxdata.xml", "p0", "p1.PNG"}));
    EXPECT_EQ(aux.Pages[1]->Type, "PNG");

    CAddFilePEX attachment({}, "../notes.txt", Source("notes.txt"));
    EXPECT_FALSE(writer.BuildPackage(P("bad.pex"), &aux, &page, nullptr, &attachment, nullptr));
    EXPECT_FALSE(Exists(P("bad.pex")));
    CAddFilePEX fine({}, "notes.txt", P("notes.txt"));
    ASSERT_TRUE(writer.BuildPackage(P("att.pex"), &aux, &page, nullptr, &fine, nullptr));
    auto file = CPEXFileFactory::OpenPEXFile(P("att.pex"));
    CPexAuxData read;
    ASSERT_TRUE(file->ReadAuxData(&read, kPexGroupAll));
    ASSERT_EQ(read.Attachments.size(), 1u);
    std::string path;
    ASSERT_TRUE(file->GetAttachmentFile(read.Attachments[0].get(), path));
    EXPECT_EQ(ReadText(path), "bytes of notes.txt");
}

// The reader opens once; before that, and for an archive without aux data,
// it answers nothing.
TEST_F(PexFile, ReaderOpensOnce)
{
    CPexAuxData aux;
    const std::string pex = BuildThree(aux);
    CReaderPEX reader;
    CPexAuxData read;
    EXPECT_FALSE(reader.ReadAuxData(&read, kPexGroupAll));
    std::string path;
    EXPECT_FALSE(reader.ExtractOcr(path));
    EXPECT_FALSE(reader.Open(""));
    ASSERT_TRUE(reader.Open(pex));
    EXPECT_FALSE(reader.Open(pex));
    EXPECT_TRUE(reader.ReadAuxData(&read, kPexGroupProperties));
    EXPECT_EQ(read.Name, "Three pages");
    EXPECT_FALSE(reader.ExtractOcr(path));  // this one has none
    EXPECT_EQ(reader.LoadOcrDocument(), nullptr);

    CReaderPEX other;
    EXPECT_FALSE(other.Open(Archive("noaux.pex", {{"p0.tif", "x"}})));
    EXPECT_FALSE(other.IsOpen());
}

// An OCR document whose text would make more nodes than the bound is
// refused before it is parsed (a small package could otherwise make the
// parser take gigabytes); one within the bound loads.
TEST_F(PexFile, XmlMembersPastTheNodeBoundAreRefused)
{
    CPexAuxData aux;
    const Members built = ReadArchive(BuildThree(aux));
    ASSERT_FALSE(built.empty());
    std::string many = "<OCR>";
    many.reserve(4 * kPexMaxXmlNodes + 16);
    for (uint64_t i = 0; i < kPexMaxXmlNodes; ++i)
        many += "<a/>";
    many += "</OCR>";
    for (const auto& [ocr, loads] : {std::pair<std::string, bool>{kOcrDouble, true}, {many, false}}) {
        SCOPED_TRACE(loads ? "within the bound" : "one node past it");
        const std::string pex = Archive("ocr.pex", {built[0], {kPexOcrMember, ocr}});
        CReaderPEX reader;
        ASSERT_TRUE(reader.Open(pex));
        std::unique_ptr<CZipXmlDoc> doc(reader.LoadOcrDocument());
        EXPECT_EQ(doc != nullptr, loads);
    }
}

// A document that did not load is not loaded again while the package is
// open: later queries answer at once, without reading the member.
TEST_F(PexFile, FailedDocumentIsNotTriedAgain)
{
    const std::string pex = Archive("broken.pex", {{"auxdata.xml", "<AuxData><Properties>"}, {"p0.tif", "x"}});
    auto file = CPEXFileFactory::OpenPEXFile(pex);
    platform::fs::FaultyFileSystem fs;
    auto temporaries = [&] {
        size_t n = 0;
        for (const platform::fs::Call& call : fs.Calls())
            n += call.op == platform::fs::Op::Create && call.path.find("zipxml") != std::string::npos;
        return n;
    };
    EXPECT_EQ(file->GetGUID(), "");
    EXPECT_EQ(temporaries(), 1u);  // the member went to the parser once
    fs.ClearCalls();
    EXPECT_EQ(file->GetGUID(), "");
    EXPECT_EQ(file->GetPageCount(), 0u);
    std::unique_ptr<CZipXmlDoc> ocr(file->GetOcr());
    EXPECT_EQ(ocr, nullptr);
    EXPECT_EQ(temporaries(), 0u);
    // Opened afresh, the package is read again.
    (void)file->Close();  // the package was only read
    EXPECT_EQ(file->GetGUID(), "");
    EXPECT_EQ(temporaries(), 1u);
}
