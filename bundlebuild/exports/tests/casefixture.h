// What the case export tests share: an open bundle with transcripts of
// testimony, their video synchronisation documents and link documents, an
// image exhibit (TIFF pages) and a native one (a text document), the
// registry in the test's folder, and a recorder of the progress reports
// that can ask to cancel.
#pragma once

#include "base/caughtexception.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/exports/caseexport.h"
#include "bundlebuild/saveas.h"
#include "image/tests/imagetestkit.h"
#include "platform/fs/fs.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/jetpages.h"
#include "testsupport/tool.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txwriter.h"
#include "util/settings.h"
#include "views/tests/bundletranscripts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace caseexporttest {

inline constexpr const char* kTx = "5d7c1e2a-3b4f-4a6d-8e9f-0a1b2c3d4e5f";
inline constexpr const char* kTx2 = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";
inline constexpr const char* kImageExhibit = "1b2c3d4e-5f60-4718-9a0b-c1d2e3f40516";
inline constexpr const char* kNativeExhibit = "2c3d4e5f-6071-4829-8b1c-d2e3f4051627";
// A title with quotes and SQL's own characters, stored as it is.
inline constexpr const char* kAwkwardName = "O'Brien \"Jr\"; DROP TABLE Main; -- & <Co>";

// One video source of a synchronisation document: (page index, line
// index, Off) per point; the last point is repeated as the end marker.
struct VideoSourceSpec {
    std::string source;
    std::string label;
    std::vector<std::array<uint32_t, 3>> points;
};

inline std::string OffsetId(uint32_t page, uint32_t line, const char* end)
{
    char id[64];
    std::snprintf(id, sizeof id, "Off-Line%03u-%s", page * 100 + line, end);
    return id;
}

// The BinderTranscriptInfo document with a layout of pages x 25 lines.
inline std::string VideoDocument(const std::string& guid, uint32_t pages, const std::vector<VideoSourceSpec>& sources)
{
    std::string xml = "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n<BinderTranscriptInfo>\r\n"
                      "<StructureEntries/><Issues/><Annotations/>\r\n<Transcript><Head><GUID>" +
                      guid + "</GUID></Head><Body><Layout>\r\n";
    for (uint32_t p = 0; p < pages; ++p) {
        xml += "<Page ID=\"Page" + std::to_string(p) + "\" Number=\"" + std::to_string(p + 1) + "\">";
        for (uint32_t l = 0; l < 25; ++l) {
            char id[32];
            std::snprintf(id, sizeof id, "Line%u%02u", p, l);
            xml += std::string("<Line ID=\"") + id + "\"/>";
        }
        xml += "</Page>\r\n";
    }
    xml += "</Layout><Text/></Body></Transcript>\r\n<VideoEx><VideoSources>\r\n";
    int n = 0;
    for (const VideoSourceSpec& source : sources) {
        char id[16];
        std::snprintf(id, sizeof id, "vs%03d", n++);
        const auto& first = source.points.front();
        const auto& last = source.points.back();
        xml += std::string("<VideoSource ID=\"") + id + "\" Type=\"file\" Format=\"Mpeg2\" Source=\"" + source.source +
               "\"><MediaLabel>" + source.label + "</MediaLabel><Offsets StartID=\"" +
               OffsetId(first[0], first[1], "0") + "\" EndID=\"" + OffsetId(last[0], last[1], "end") + "\">";
        for (const auto& point : source.points)
            xml += "<Offset ID=\"" + OffsetId(point[0], point[1], "0") + "\" Off=\"" + std::to_string(point[2]) +
                   "\"/>";
        xml += "<Offset ID=\"" + OffsetId(last[0], last[1], "end") + "\" Off=\"" + std::to_string(last[2]) +
               "\"/></Offsets></VideoSource>\r\n";
    }
    xml += "</VideoSources></VideoEx>\r\n</BinderTranscriptInfo>\r\n";
    return xml;
}

// Writes the pages as a transcript file at path (a lump file in tmp).
inline bool WriteTranscriptPages(const std::string& tmp, const std::string& path,
                                 std::vector<std::unique_ptr<CTranscriptPage>> pages, CTXAuxData& aux)
{
    const std::string lumps = tmp + "/pages.tmp";
    {
        CTXWriteFile writer;
        if (!writer.Create(lumps))
            return false;
        for (auto& page : pages)
            if (!writer.WritePage(*page))
                return false;
    }
    const bool written = WriteFinalFile(lumps, path, false, 1, aux, 0, "", false);
    std::remove(lumps.c_str());
    return written;
}

// Keeps the messages an export shows, for as long as it lives.
class MessageLog : public ISaveAsPrompts {
public:
    MessageLog() : m_before(SetSaveAsPrompts(this)) {}
    ~MessageLog() override { SetSaveAsPrompts(m_before); }
    bool ChooseSavePath(const CSaveFileRequest&, CSaveFileChoice&) override { return false; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::unique_ptr<ISaveAsProgress> CreateProgress() override { return nullptr; }
    std::vector<std::string> messages;

private:
    ISaveAsPrompts* m_before;
};

// Records the progress reports; cancels at the first report whose status
// contains cancelAt.
struct ProgressLog {
    struct Report {
        std::string title;
        std::string status;
        int32_t percent;
    };
    std::vector<Report> reports;
    std::string cancelAt;

    static int Callback(const char* title, const char* status, int32_t percent, void* context)
    {
        auto* log = static_cast<ProgressLog*>(context);
        log->reports.push_back({title, status, percent});
        return !log->cancelAt.empty() && std::string(status).find(log->cancelAt) != std::string::npos;
    }
};

class CaseExportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        SetSettingsRootKeyPath(std::string(kMainProgramSettingsRoot));
        for (const char* folder : {"data", "tmp", "out", "media"})
            ASSERT_EQ(mkdir(P(folder).c_str(), 0700), 0);
        m_manager = CBundleManager::GetInstance();
        ASSERT_NE(m_manager, nullptr);
        m_manager->SetWorkingFolderPath(P("data"));
        m_folder = m_manager->GetWorkingFolder();
        ASSERT_FALSE(m_folder.empty());
        qvtest::WriteText(P("brief.txt"), "The brief.");
        CCaseDescriptor descriptor = Bundle().GetCaseDescriptor();
        descriptor.strCaseName = "Smith v. Jones";
        ASSERT_TRUE(Bundle().SetCaseDescriptor(descriptor));
    }
    void TearDown() override
    {
        CBundleManager::DeleteInstance();
        SetSettingsRootKeyPath(std::nullopt);
    }

    std::string P(const std::string& name) const { return m_dir.Path() + "/" + name; }
    std::string Out(const std::string& name) const { return P("out/" + name); }
    CPubBundle& Bundle() { return *m_manager->GetCurrentBundle(); }

    // Three pages of testimony, witness Ann Smith.
    void AddTranscript(const std::string& guid, const std::string& name, int32_t pid, bool media)
    {
        CTXAuxData aux;
        aux.szWitnessFirst.Set("Ann");
        aux.szWitnessLast.Set("Smith");
        aux.szCompany.Set("Court Reporters & Co");
        ASSERT_TRUE(qvtest::WriteTestimonyTranscript(P("tmp"), m_manager->GetTranscriptsFolder() + guid + ".ptx", aux));
        CPubBundleTranscript record = qvtest::BundleTranscriptRecord(guid, name, media);
        record.nPID = pid;
        record.date = COleDateTime(2010, 3, 7, 0, 0, 0);
        ASSERT_TRUE(Bundle().AddTranscript(record));
    }

    // Two sources: the first with points on page 1 lines 1, 3 and 4 (at 0,
    // 5 and 3 723.5 seconds) ending at 3 730 seconds, the second on page 2
    // lines 1 and 2 (at 0 and 5 seconds) ending at 30 seconds.
    void WriteVideo(const std::string& guid)
    {
        qvtest::WriteText(m_manager->GetVideoFolder() + guid + ".xml",
                          VideoDocument(guid, 3,
                                        {{P("media/tape1.mpg"), "DISC1", {{0, 0, 0}, {0, 2, 5000}, {0, 3, 3723500},
                                                                          {0, 4, 3730000}}},
                                         {"D:\\depo\\tape2.mpg", "", {{1, 0, 0}, {1, 1, 5000}, {1, 2, 30000}}}}));
        qvtest::WriteText(P("media/tape1.mpg"), "video one");
    }

    // The transcript's links: two to the image exhibit, one to the native.
    void WriteLinks(const std::string& guid)
    {
        auto link = [](const char* exhibit, int line, const char* title) {
            const std::string l = std::to_string(line);
            return std::string("<TranscriptLink ExhibitID=\"") + exhibit +
                   "\" Action=\"\"><StartPoint Page=\"0\" Line=\"" + l + "\" Pos=\"0\"/><EndPoint Page=\"0\" Line=\"" +
                   l + "\" Pos=\"8\"/><Title>" + title + "</Title></TranscriptLink>";
        };
        qvtest::WriteText(m_manager->GetLinksFolder() + guid + ".xml",
                          std::string("<?xml version=\"1.0\"?><TranscriptLinkData><Transcript GUID=\"") + guid +
                              "\">" + link(kImageExhibit, 1, "first") + link(kNativeExhibit, 2, "second") +
                              link(kImageExhibit, 3, "third") + "</Transcript></TranscriptLinkData>");
    }

    void AddRecord(const std::string& guid, const std::string& title)
    {
        CPubBundleExhibit exhibit;
        exhibit.strGuid = guid;
        exhibit.strExhibitTitle = title;
        CPubBundleLocator locator;
        locator.strPath = "\\Exhibits\\" + guid + ".pex";
        locator.strPathType = "RELATIVE";
        locator.strImageType = "PEX";
        exhibit.AddLocator(locator);
        ASSERT_TRUE(Bundle().AddExhibit(exhibit));
    }

    // An image exhibit of that many TIFF pages.
    void AddImageExhibit(const std::string& guid, const std::string& name, int pages)
    {
        const std::string tiff = P("tmp/" + guid + ".tif");
        imagetest::WriteBilevelTiff(tiff, 64, 48, pages, 0);
        CAddFilePEX file("", guid + ".tif", tiff, uint32_t(pages));
        CPexAuxData aux;
        aux.GUID = guid;
        aux.Name = name;
        aux.Description = "Photographs of the site";
        aux.ExhibitNumber = "PX-" + name.substr(name.size() - 1);
        aux.IsImage = true;
        CWriterPEX writer;
        ASSERT_TRUE(writer.BuildPackage(m_manager->GetExhibitsFolder() + guid + ".pex", &aux, &file, nullptr, nullptr,
                                        nullptr));
        AddRecord(guid, name);
    }

    // A text exhibit whose native document is the brief.
    void AddNativeExhibit(const std::string& guid, const std::string& name)
    {
        CPexAuxData aux;
        aux.GUID = guid;
        aux.Name = name;
        aux.Type = "Letter";
        ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(m_manager->GetExhibitsFolder() + guid + ".pex",
                                                            P("brief.txt"), 1, &aux, {}, {}),
                  kPexBuildOk);
        AddRecord(guid, name);
    }

    // The bundle most tests export: one transcript with video and links,
    // an image and a native exhibit.
    void MakeBundle(const std::string& name = kAwkwardName)
    {
        AddTranscript(kTx, name, 7, true);
        WriteVideo(kTx);
        AddImageExhibit(kImageExhibit, "Photo 1", 2);
        AddNativeExhibit(kNativeExhibit, "Brief");
        WriteLinks(kTx);
    }

    // sqlite3's answer to a query, rows separated by line feeds and
    // columns by "|".
    // A query's answer in sqlite3's list form. A Jet file is first copied
    // table by table into a SQLite file by mdbtools (mdb-schema and
    // mdb-export), so the checks read it with outside tools only.
    static std::string Sql(const std::string& database, const std::string& query)
    {
        std::string file = database;
        std::optional<qvtest::TempFile> copy;
        if (qvtest::jetpages::IsJetFile(database)) {
            copy.emplace("jetcopy-");
            file = copy->Path();
            EXPECT_TRUE(qvtest::jetpages::CopyJetToSqlite(database, file)) << database;
        }
        const auto out = qvtest::RunToolText({"sqlite3", "-readonly", file, query});
        EXPECT_TRUE(out.has_value()) << query;
        std::string text = out.value_or("");
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    // The names in a folder, sorted.
    static std::vector<std::string> Names(const std::string& folder)
    {
        std::vector<std::string> names;
        if (platform::fs::Current().ListFolder(folder.c_str(), names) != 0)
            return {};
        std::sort(names.begin(), names.end());
        return names;
    }

    qvtest::TempDir m_dir{"caseexport-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path()};
    CBundleManager* m_manager = nullptr;
    std::string m_folder;
};

// Runs an export, answering its exception (null when it succeeded); the
// caller owns it.
inline CaughtException<CCaseExportException> RunExport(const std::function<void()>& run)
{
    try {
        run();
    } catch (CCaseExportException* caught) {
        return TakeException(caught);
    }
    return nullptr;
}

}  // namespace caseexporttest
