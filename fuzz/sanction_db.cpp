// Sanction transcript databases through the import's reading: the input is
// the database file (a Jet 4.0 file, as the exports now write, or a SQLite
// file of the form earlier builds wrote; other input is left alone) read
// through the three query sets, then imported by a host that takes the
// text file and stops before the conversion. Seeds: corpus/sanction_db
// (SQLite files the sqlite3 tool made from the schema the tests use, and
// Jet files the Jet writer made with the export's tables, each with NULLs,
// page breaks and odd times).
#include "import/importwizard/core/sanctionimport.h"

#include "fuzz/scratch_file.h"
#include "transcript/stream/auxdata.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

class StopAfterText : public ISanctionImportHost {
public:
    void ShowProgress(int32_t, const std::string&, const std::string&, const std::string&) override {}
    void UpdateProgress(int32_t, const std::string&, const std::string&) override {}
    void CloseProgress() override {}
    void ShowMessage(const std::string&) override {}
    bool PreParseText(const std::string&) override { return false; }
    bool ConvertText(STXImportSource&, int32_t) override { return false; }
    std::string GetWorkingOutputPath() override { return {}; }
};

// The run's own temporary folder for the text file, removed at exit.
struct TextFolder {
    TextFolder() {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            path = std::string(base) + "/fuzz_sanction_db.XXXXXX";
            if (::mkdtemp(path.data())) {
                path += "/";
                return;
            }
        }
        std::abort();
    }
    ~TextFolder() {
        ::unlink((path + "transcript.txt").c_str());
        ::rmdir(path.c_str());
    }
    std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char kMagic[] = "SQLite format 3";
    static const char kJetMagic[] = "\0\1\0\0Standard Jet DB";
    const bool sqlite = size >= sizeof kMagic && std::memcmp(data, kMagic, sizeof kMagic) == 0;
    const bool jet = size >= sizeof kJetMagic && std::memcmp(data, kJetMagic, sizeof kJetMagic) == 0;
    if (!sqlite && !jet)
        return 0;
    static qvfuzz::ScratchFile file("fuzz_sanction_db");
    static TextFolder folder;
    file.Write(data, size);

    {
        CSanctionDB db;
        if (!db.Open(file.Path().c_str()))
            return 0;
        CMetaDataQS info(&db);
        if (info.EnsureOpen() && info.MoveFirst())
            (void)info.GetDate();
        CMpegDataQS videos(&db);
        if (videos.EnsureOpen())
            for (bool more = videos.MoveFirst(); more; more = videos.MoveNext()) {
            }
        CTranscriptDataQS lines(&db);
        if (lines.EnsureOpen() && lines.MoveFirst()) {
            (void)lines.MoveLast();
            (void)lines.GoToRecord(1);
            (void)lines.FindString(CSanctionDB::kMain, kMnTemp, "PG", false);
        }
    }

    CTxImportDataList sources(1);
    sources[0].strSourcePath = file.Path();
    CTXAuxData aux;
    SSanctionImportContext context;
    context.tempFolder = folder.path;
    context.auxData = &aux;
    StopAfterText host;
    (void)ImportSanctionDatabase(sources, context, host);
    return 0;
}
