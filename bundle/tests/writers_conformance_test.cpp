// Every writer of user data through the one conformance suite: a failure at
// each step leaves the original intact and is reported, a link stays a
// link, the mode is kept. A new writer joins with one row in Writers().
#include "bundle/bundleindex.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlepackage.h"
#include "bundle/bundleview.h"
#include "bundle/bundlexmldoc.h"
#include "bundle/coverpageinfo.h"
#include "bundle/pexauxdoc.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "bundle/tests/bundletestutil.h"
#include "bundle/translinks.h"
#include "bundle/zipengine.h"
#include "bundle/ziptemp.h"
#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "foundation/lexception.h"
#include "foundation/linifile.h"
#include "platform/profile/profile.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "testsupport/writerconformance.h"
#include "testsupport/env.h"
#include "transcript/stream/auxdata.h"
#include "transcript/casexml.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txcipher.h"
#include "transcript/themes/rgsobject.h"
#include "picture/imagelib.h"
#include "transcript/themes/stationery.h"
#include "transcript/txpoint.h"
#include "transcript/txwriter.h"
#include "util/xerr.h"
#include "util/xmldoc.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using qvtest::WriterCase;

std::string Sample(const char* name) { return std::string(QV_SAMPLES_DIR) + "/" + name; }

// A text that differs on every call, so a rewrite always changes the file.
std::string Fresh(const std::string& what)
{
    static int n = 0;
    return what + " " + std::to_string(++n);
}

bool SaveXml(const std::string& path)
{
    XMLDoc doc;
    return doc.LoadXML("<doc><v>" + Fresh("value") + "</v></doc>") && doc.SaveAs(path);
}

bool WriteIni(const std::string& path)
{
    try {
        QVFC::LIniFile ini(path.c_str(), false);
        QVFC::LIniSection* section = ini.FindSection("DB");
        if (section == nullptr)
            return false;
        section->SetValue("Host", Fresh("host").c_str());
        ini.Write();
        return true;
    } catch (const QVFC::LFileException&) {
        return false;
    }
}

bool WriteProfile(const std::string& path)
{
    return platform::profile::WritePrivateProfileString("S", "k", Fresh("v").c_str(), path.c_str());
}

bool WriteZip(const std::string& path)
{
    const std::string folder = path.substr(0, path.rfind('/'));
    qvtest::TempDir sources("zipsrc-");
    const std::string a = sources.Path() + "/a.txt";
    const std::string b = sources.Path() + "/b.bin";
    qvtest::WriteText(a, Fresh(std::string(20000, 'a')));
    qvtest::WriteText(b, Fresh(std::string(30000, 'b')));
    const char* paths[] = {a.c_str(), b.c_str()};
    const char* names[] = {"a.txt", "b.bin"};
    ZlibEngineEx engine;
    return engine.CreateArchive(2, paths, names, path.c_str(), 6, nullptr) == kZipOk;
}

// A transcript rewritten from the sample, plain or enciphered.
bool RewriteTranscript(const std::string& path, const std::string& password)
{
    CTXSessionMgr manager;
    CTXSessionMgr* old = SetSessionManager(&manager);
    CTXAuxData aux;
    aux.szTitle.Set(Fresh("Deposition").c_str());
    const bool ok =
        RewriteTranscriptFile(Sample("sample-deposition.ptx"), "", path, password, false, true, 1, aux, 0, "");
    manager.CloseAll();
    SetSessionManager(old);
    return ok;
}

bool WriteEnciphered(const std::string& path)
{
    CEncryptFile file("PW");
    const std::string text = Fresh(std::string(5000, 'e'));
    return file.Open(path, kXFileModeWrite) && file.Write(text.data(), uint32_t(text.size())) && file.Close();
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// A text never written before, of the same length on every call, so that
// each rewrite changes the file and takes the same steps as the one before.
std::string Unique(const std::string& what)
{
    static int n = 0;
    char number[16];
    std::snprintf(number, sizeof number, " %06d", ++n);
    return what + number;
}

// ---- transcripts and case documents

// The smallest program the envelope test takes ("MZ", the second header at
// 64 and "PE" there), as the publisher's viewer would be.
void WriteEnvelopeProgram(const std::string& path)
{
    std::string program(2000, '\x90');
    program[0] = 'M';
    program[1] = 'Z';
    program[24] = 64;
    program[25] = 0;
    program[60] = 64;
    program[61] = 0;
    program.replace(64, 4, std::string("PE\0\0", 4));
    qvtest::WriteText(path, program);
}

// Two envelopes of the protected sample, titled A and B, and what each
// extracts to, beside the extracted copy.
std::string MakeEnvelopes(const std::string& folder)
{
    WriteEnvelopeProgram(folder + "/viewer.bin");
    CTXSessionMgr manager;
    CTXSessionMgr* old = SetSessionManager(&manager);
    for (const char* which : {"A", "B"}) {
        CTXAuxData aux;
        aux.szTitle.Set((std::string("Deposition ") + which).c_str());
        const std::string envelope = folder + "/envelope-" + which + ".exe";
        EXPECT_TRUE(RewriteTranscriptFile(Sample("sample-deposition-protected.ptx"), "SAMPLE", envelope, "SAMPLE",
                                          true, false, 1, aux, 0, folder + "/viewer.bin"))
            << XErrGetCode();
        bool badPassword = false;
        uint32_t auxOffset = 0;
        EXPECT_TRUE(ExtractTranscriptFromEnvelope(folder + "/extracted-" + which + ".ptx", envelope, badPassword,
                                                  auxOffset, "SAMPLE", nullptr, false));
    }
    manager.CloseAll();
    SetSessionManager(old);
    EXPECT_NE(qvtest::ReadText(folder + "/extracted-A.ptx"), qvtest::ReadText(folder + "/extracted-B.ptx"));
    qvtest::WriteText(folder + "/extracted.ptx", qvtest::ReadText(folder + "/extracted-A.ptx"));
    return folder + "/extracted.ptx";
}

// Extracts the envelope that gives the copy other content than it has.
bool ExtractEnvelope(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const char* which = qvtest::ReadText(path) == qvtest::ReadText(folder + "/extracted-A.ptx") ? "B" : "A";
    bool badPassword = false;
    uint32_t auxOffset = 0;
    return ExtractTranscriptFromEnvelope(path, folder + "/envelope-" + which + ".exe", badPassword, auxOffset,
                                         "SAMPLE", nullptr, false);
}

// A case document whose rewritten copy goes to the folder of path (the
// program's per-user definition folder).
class CaseDoc : public CBinderXMLDoc {
public:
    explicit CaseDoc(std::string folder) : m_folder(std::move(folder)) {}
    std::string GetDtdFolder() override { return m_folder + "/"; }

private:
    std::string m_folder;
};

// The document is loaded from a folder of its own under the name of path,
// then copied with its DOCTYPE brought up to date to path.
bool RewriteCaseXml(const std::string& path)
{
    qvtest::TempDir source("casexml-");
    const std::string loaded = source.Path() + path.substr(path.rfind('/'));
    qvtest::WriteText(loaded, "<?xml version=\"1.0\"?>\r\n<!DOCTYPE Transcripts SYSTEM \"old.dtd\">\r\n<Transcripts>" +
                                  Unique("case") + "</Transcripts>\r\n");
    CaseDoc doc(FolderOf(path));
    return doc.Load(loaded) && doc.RewriteDocType();
}

// ---- archives and packages

// An archive of two members; the rebuild replaces the first with new bytes.
std::string MakeRezipArchive(const std::string& folder)
{
    qvtest::TempDir scratch("rezip-");
    const std::string zip = folder + "/e.pex";
    bundletest::MakeArchive(scratch.Path(), zip,
                            {{"auxdata.xml", "<old/>"}, {"page1.tif", std::string(40000, 't')}});
    return zip;
}

bool Rezip(const std::string& path)
{
    qvtest::TempDir sources("rezipsrc-");
    const std::string aux = sources.Path() + "/aux.new";
    qvtest::WriteText(aux, "<aux v=\"" + Unique("new") + "\"/>");
    const char* names[] = {"auxdata.xml"};
    const char* paths[] = {aux.c_str()};
    CZipTempDir scratch(nullptr, nullptr);
    return scratch.Rezip(path.c_str(), 1, names, paths, 0, nullptr);
}

// A bundle's working folder beside the package; each write gives bundle.xml
// new content.
bool WritePtz(const std::string& path)
{
    const std::string work = FolderOf(path) + "/work";
    ::mkdir(work.c_str(), 0700);
    ::mkdir((work + "/Transcripts").c_str(), 0700);
    qvtest::WriteText(work + "/bundle.xml", "<?xml version=\"1.0\"?><Bundle Name=\"" + Unique("b") + "\"/>");
    qvtest::WriteText(work + "/Transcripts/T1.PTX", std::string(30000, 'x'));
    return CWriterPTZ::WritePackage(path, work) == kPtzWritten;
}

// Page images in a folder beside the package.
std::vector<std::string> PexSources(const std::string& folder)
{
    const std::string sources = folder + "/pages";
    ::mkdir(sources.c_str(), 0700);
    std::vector<std::string> images;
    for (const char* name : {"a.tif", "b.tif"}) {
        images.push_back(sources + "/" + name);
        if (!qvtest::Exists(images.back()))
            qvtest::WriteText(images.back(), std::string(30000, name[0]));
    }
    return images;
}

// The factory builds the first package (it never builds over a file); the
// writer builds it again, as a rebuild of the exhibit does.
std::string MakePex(const std::string& folder)
{
    CPexAuxData aux;
    aux.GUID = "0A1B2C3D-0000-1111-2222-333344445555";
    aux.Name = "Exhibit";
    const std::vector<std::string> images = PexSources(folder);
    EXPECT_EQ(CPEXFileFactory::ConstructImagePEXFile(folder + "/x.pex", &images, &aux, 1, {}), kPexBuildOk);
    return folder + "/x.pex";
}

bool BuildPex(const std::string& path)
{
    const std::vector<std::string> images = PexSources(FolderOf(path));
    CPexAuxData aux;
    aux.GUID = "0A1B2C3D-0000-1111-2222-333344445555";
    aux.Name = Unique("Exhibit");
    CAddFilePEX second({}, "b.tif", images[1]);
    CAddFilePEX page({}, "a.tif", images[0]);
    page.Next = &second;
    CWriterPEX writer;
    return writer.BuildPackage(path, &aux, &page, nullptr, nullptr, nullptr);
}

// An exhibit's aux data changed and saved as a copy onto path, from a
// source package beside it.
bool SavePexCopy(const std::string& path)
{
    const std::string folder = FolderOf(path);
    if (!qvtest::Exists(folder + "/source.pex")) {
        EXPECT_TRUE(BuildPex(folder + "/source.pex"));
    }
    CPexAuxData aux;
    try {
        if (!CPEXFileFactory::OpenPEXFile(folder + "/source.pex")->ReadAuxData(&aux, kPexGroupAll))
            return false;
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        return false;
    }
    aux.Name = Unique("Copy");
    return CPEXFileFactory::SavePEXCopy(folder + "/source.pex", path, &aux, {});
}

bool WriteAuxDocument(const std::string& path)
{
    CPexAuxData aux;
    aux.GUID = "0A1B2C3D-0000-1111-2222-333344445555";
    aux.Name = Unique("Exhibit");
    aux.Description = std::string(20000, 'd');
    return CWriterExXml::WriteFile(aux, path);
}

// ---- bundles

constexpr char kConformanceGuidA[] = "0a000000-0000-4000-8000-00000000000a";

CPubBundleTranscript Transcript(const std::string& name)
{
    CPubBundleTranscript record;
    record.strGuid = kConformanceGuidA;
    record.nPID = 0;
    record.strName = name;
    record.strType = "Deposition";
    record.strPath = std::string(".\\Transcripts\\") + kConformanceGuidA + ".ptx";
    record.strPathType = "RELATIVE";
    return record;
}

// The manager's open bundle with one transcript, saved into a package in
// the folder; its data folder lies below.
std::string MakeManagerPackage(const std::string& folder)
{
    const std::string data = folder + "/data";
    ::mkdir(data.c_str(), 0700);
    qvtest::WriteText(data + "/BlankLogo.gif", "GIF89a");
    CBundleManager* manager = CBundleManager::GetInstance();
    manager->SetWorkingFolderPath(data);
    const std::string work = manager->GetWorkingFolder();
    CPubBundleTranscript record = Transcript("Smith");
    EXPECT_TRUE(manager->GetCurrentBundle()->AddTranscript(record));
    qvtest::WriteText(work + "/Transcripts/" + kConformanceGuidA + ".ptx", std::string(30000, 't'));
    manager->GetCurrentBundle()->SetPTZFileName(folder + "/case.ptz");
    EXPECT_TRUE(manager->SaveCurrentBundle(false));
    return folder + "/case.ptz";
}

// A change to the bundle, then the save into the package at path (the
// index has a row of its own).
bool SaveManagerBundle(const std::string& path)
{
    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = manager->GetCurrentBundle();
    bundle->SetPTZFileName(path);
    return bundle->UpdateTranscript(Transcript(Unique("Smith"))) && manager->SaveCurrentBundle(false);
}

const char kConformanceBundleXml[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE Bundle SYSTEM \"bundle2003_07_25.dtd\">\n"
    "<Bundle GUID=\"g\" Version=\"5\" ShowCoverPage=\"TRUE\">\n"
    "<DateTime Year=\"2024\" Month=\"3\" Day=\"9\" Hour=\"14\" Minute=\"5\" Second=\"6\"/>\n"
    "<Case><BundleSet>\n"
    "<BundleTranscript GUID=\"t1\"><Locator ID=\"L-1\"><Path Type=\"RELATIVE\">a.ptx</Path></Locator></BundleTranscript>\n"
    "<BundlePortableExhibit GUID=\"e1\"/>\n"
    "</BundleSet></Case>\n"
    "</Bundle>\n";

std::string MakeBundleXml(const std::string& folder)
{
    qvtest::WriteText(folder + "/bundle.xml", kConformanceBundleXml);
    return folder + "/bundle.xml";
}

int NextVersion()
{
    static int version = 10;
    return ++version;
}

// The bundle document loaded, changed and saved to its own name.
bool SaveBundleXml(const std::string& path)
{
    CPubBundleRootDoc doc;
    if (!doc.Load(path))
        return false;
    doc.SetVersion(NextVersion());
    return doc.Save();
}

// A new bundle given its document path, as the manager does, with one
// transcript; a change to the transcript writes bundle.xml at once.
std::string MakeOpenBundle(const std::string& folder)
{
    CPubBundle bundle;
    EXPECT_TRUE(bundle.SetDocumentPath(folder + "/bundle.xml"));
    CPubBundleTranscript record = Transcript("Smith");
    EXPECT_TRUE(bundle.AddTranscript(record));
    return folder + "/bundle.xml";
}

bool UpdateOpenBundle(const std::string& path)
{
    CPubBundle bundle(path);
    return bundle.IsLoaded() && bundle.UpdateTranscript(Transcript(Unique("Smith")));
}

// The view saves a modified bundle when it goes; a failure is reported in
// the error state.
bool SaveBundleView(const std::string& path)
{
    {
        CBundle bundle(path, false);
        if (!bundle.IsLoaded())
            return false;
        bundle.SetVersion(NextVersion());
        bundle.SetModified(true);
        // Only what the save reports counts (a failed close after the load
        // is reported too, and harms nothing).
        XErrClear();
    }
    return !XErrGetHandler()->IsErrorSet();
}

// The bundle manager's steps: read the index, add or update the entry. A
// failed save is reported in the error state, not in the result. When the
// index object cannot build its empty template (a scratch file of its own)
// that is reported too; the row then writes nothing, as the save would not
// depend on it.
bool AddToIndex(const std::string& path)
{
    XErrClear();
    CPubBundleIndex index;
    if (XErrGetHandler()->IsErrorSet())
        return false;
    index.SetFileName(path);
    index.ReadIndex();
    CPubBundleIndexItem item;
    item.strGuid = kConformanceGuidA;
    item.strTitle = Unique("Smith v Jones");
    item.strPath = "/cases/smith.ptz";
    item.strPathType = "FULL";
    return index.AddIndexItem(item) && !XErrGetHandler()->IsErrorSet();
}

// The first index is made by the writer too (reading the missing file
// reports, but makes an empty index).
std::string MakeIndex(const std::string& folder)
{
    AddToIndex(folder + "/" + kBundleIndexFileName);
    return folder + "/" + kBundleIndexFileName;
}

std::string MakeLinks(const std::string& folder)
{
    CTranscriptLinks set;
    set.SetGuid(kConformanceGuidA);
    for (uint32_t line = 1; line <= 20; ++line) {
        CTranscriptLink link;
        link.SetExhibitId("aaaaaaaa-0000-0000-0000-000000000001");
        link.SetAction("Referenced");
        link.SetStartPoint(CTranscriptPoint(1, line, 0));
        link.SetEndPoint(CTranscriptPoint(1, line, 4));
        EXPECT_TRUE(set.AddLink(link));
    }
    CTranscriptLinkList list;
    EXPECT_TRUE(list.AddLinks(set));
    EXPECT_TRUE(list.SaveAs(folder + "/links.xml"));
    return folder + "/links.xml";
}

// The first link's action changed in place, then the document saved.
bool SaveLinks(const std::string& path)
{
    CTranscriptLinkList list(path);
    XMLNodePtr transcript = list.FindChildElement(list.GetRootElement(), "Transcript");
    XMLNodePtr element = transcript ? list.FindChildElement(transcript, "TranscriptLink") : nullptr;
    if (!list.IsValid() || !element)
        return false;
    CTranscriptLink link(list, element);
    link.SetAction(Unique("Referenced"));
    return list.Save();
}

// The cover-page file has one name in the manager's data folder, which is
// the folder of the file here; the bundle is the manager's open one. (A link
// can only lead to that name from elsewhere, so the suite's link passes
// untouched.)
bool WriteCoverPageInfo(const std::string&)
{
    CPubBundle* bundle = CBundleManager::GetInstance()->GetCurrentBundle();
    CPubBundlePublisher publisher = bundle->GetPublisher();
    publisher.strCompanyName = Unique("Smith & Jones");
    bundle->SetPublisher(publisher, false);
    CCoverPageInfoFile file;
    return file.Write(bundle);
}

// The first write makes the bundle too, so that every rewrite takes the
// same steps.
std::string MakeCoverPageInfo(const std::string& folder)
{
    CBundleManager::GetInstance()->SetWorkingFolderPath(folder);
    qvtest::WriteText(folder + "/" + kCoverPageInfoFile, "<CompanyInfo/>");
    EXPECT_TRUE(WriteCoverPageInfo({}));
    return folder + "/" + kCoverPageInfoFile;
}

// ---- theme documents

bool WriteThemeDocument(const std::string& path)
{
    CRtfRgsObject coverPage;
    coverPage.SetText("{\\rtf1 " + Unique(std::string(20000, 'c')) + "}");
    return coverPage.WriteToFile(path);
}

bool WriteStationery(const std::string& path)
{
    CStationery stationery;
    const std::string rtf = "{\\rtf1 " + Unique(std::string(20000, 's')) + "}";
    stationery.SetRtf(rtf.data(), uint32_t(rtf.size()), 1);
    return stationery.WriteToFile(path);
}

bool WritePictureStationery(const std::string& path)
{
    // A picture whose first pixel changes on every write.
    const uint32_t width = 64;
    const uint32_t height = 64;
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 0x80);
    const std::string mark = Unique("p");
    for (size_t i = 0; i < mark.size() && i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(mark[i]);
    TXGlobalHandle dib = DIBFromRGBARaster(width, height, rgba.data(), rgba.size());
    if (!dib)
        return false;
    CStationery stationery;
    stationery.SetPicture(dib.get(), int32_t(width), int32_t(height), 1);
    return stationery.WriteToFile(path);
}

bool WriteDibFile(const std::string& path)
{
    std::vector<uint8_t> rgba(32 * 32 * 4, 0x40);
    const std::string mark = Unique("d");
    std::copy_n(mark.begin(), std::min(mark.size(), rgba.size()), rgba.begin());
    TXGlobalHandle dib = DIBFromRGBARaster(32, 32, rgba.data(), rgba.size());
    return dib && SaveDIBFile(dib.get(), path);
}

// Makes the file with the writer's own first write.
std::function<std::string(const std::string&)> MadeBy(std::function<bool(const std::string&)> writer,
                                                        std::string name)
{
    return [writer, name](const std::string& folder) {
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(writer(path)) << "the first write failed";
        return path;
    };
}

std::vector<WriterCase> Writers()
{
    return {
        {"XMLDoc", MadeBy(SaveXml, "doc.xml"), SaveXml},
        {"INI file",
         [](const std::string& folder) {
             qvtest::WriteText(folder + "/settings.ini", "[DB]\r\nHost = none\r\n");
             return folder + "/settings.ini";
         },
         WriteIni},
        {"profile file", MadeBy(WriteProfile, "profile.ini"), WriteProfile},
        {"zip archive", MadeBy(WriteZip, "archive.zip"), WriteZip},
        {"transcript rewrite", MadeBy([](const std::string& p) { return RewriteTranscript(p, ""); }, "t.ptx"),
         [](const std::string& p) { return RewriteTranscript(p, ""); }},
        {"enciphered transcript", MadeBy([](const std::string& p) { return RewriteTranscript(p, "pw"); }, "e.ptx"),
         [](const std::string& p) { return RewriteTranscript(p, "pw"); }},
        {"enciphered output", MadeBy(WriteEnciphered, "out.bin"), WriteEnciphered},
        {"envelope extraction", MakeEnvelopes, ExtractEnvelope},
        {"case XML", MadeBy(RewriteCaseXml, "Case Doc.xml"), RewriteCaseXml},
        {"zip rezip", MakeRezipArchive, Rezip},
        {"ptz package", MadeBy(WritePtz, "b.ptz"), WritePtz},
        {"pex package", MakePex, BuildPex},
        {"pex copy", MadeBy(SavePexCopy, "copy.pex"), SavePexCopy},
        {"aux data document", MadeBy(WriteAuxDocument, "auxdata.xml"), WriteAuxDocument},
        {"bundle manager save", MakeManagerPackage, SaveManagerBundle},
        {"bundle XML", MakeBundleXml, SaveBundleXml},
        {"open bundle", MakeOpenBundle, UpdateOpenBundle},
        {"bundle view", MakeBundleXml, SaveBundleView},
        {"bundle index", MakeIndex, AddToIndex},
        {"transcript links", MakeLinks, SaveLinks},
        {"cover-page information", MakeCoverPageInfo, WriteCoverPageInfo, {kCoverPageInfoBackup}},
        {"theme document", MadeBy(WriteThemeDocument, "Cover.rtf"), WriteThemeDocument},
        {"stationery", MadeBy(WriteStationery, "Stationery.rtf"), WriteStationery},
        {"picture stationery", MadeBy(WritePictureStationery, "Stationery.bmp"), WritePictureStationery},
        {"bitmap file", MadeBy(WriteDibFile, "picture.bmp"), WriteDibFile},
    };
}

// Each row runs with temporary folders, a registry, a settings root, a DTD
// folder and a data home of its own, and without a bundle manager left over.
class WriterConformance : public ::testing::TestWithParam<WriterCase> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_env.Path().empty());
        ASSERT_EQ(::mkdir(m_tmp.c_str(), 0700), 0);
        SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\ConformanceTest"));
        XErrClear();
    }
    void TearDown() override
    {
        CBundleManager::DeleteInstance();
        SetSettingsRootKeyPath(std::nullopt);
    }

    qvtest::TempDir m_env{"conformance-env-"};
    const std::string m_tmp = m_env.Path() + "/tmp";
    bundletest::XmlEnvironment m_xml{m_env.Path() + "/data-home"};
    qvtest::ScopedEnv m_tmpdir{"TMPDIR", m_tmp.c_str()};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", (m_env.Path() + "/registry").c_str()};
};

TEST_P(WriterConformance, FailuresKeepTheOriginalLinksAndMode) { qvtest::RunWriterConformance(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Writers, WriterConformance, ::testing::ValuesIn(Writers()),
                         [](const ::testing::TestParamInfo<WriterCase>& info) {
                             std::string name;
                             for (const char c : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
