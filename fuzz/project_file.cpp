// Feeds arbitrary bytes as a local case's project file (".dir" XML) to
// CQVProjectFile::Load, in a folder of the target's own that holds the data
// directory "Case.dir"; the file's errors throw the library's exception. A
// file that loads is saved beside it and loaded again, and must come back
// with the same data directory, flags, version and data source.
#include "repository/manager/projectfile.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The folder, made on first use and removed at exit.
class Folder {
public:
    Folder()
    {
        for (const char* parent : {"/dev/shm", "/tmp"}) {
            std::string name = std::string(parent) + "/fuzz_project_file.XXXXXX";
            if (::mkdtemp(name.data())) {
                m_path = name;
                std::filesystem::create_directory(m_path + "/Case.dir");
                return;
            }
        }
        std::abort();
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

bool IsAscii(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// What a save must keep. Texts outside ASCII are left out: the XML layer
// takes a Windows-1252 text that happens to be well-formed UTF-8 as UTF-8.
std::string Describe(NGRepos::CQVProjectFile& file)
{
    std::string text = file.GetDataDirectory() + "|" + std::to_string(file.GetVersion()) + "|" +
                       (file.IsSecure() ? "secure" : "open");
    for (const std::string* part : {&file.GetCaseName(), &file.GetClientMatter(), &file.GetComments(),
                                    &file.GetRepositoryUID(), &file.GetCaseUID()})
        text += "|" + (IsAscii(*part) ? *part : std::string("?"));
    // A date the fields do not make is written as none, and none reads as 0.
    if (file.GetDateCreated().GetStatus() == COleDateTime::valid && file.GetDateCreated().GetDate() != 0.0)
        text += "|" + std::to_string(file.GetDateCreated().GetDate());
    auto* source = dynamic_cast<NGRepos::CQVDataSqlServer*>(file.GetDataSource());
    if (!source)
        std::abort();
    text += std::string("|") + (source->IsLocal() ? "local" : "server") + "|" +
            (IsAscii(source->GetServer()) ? source->GetServer() : "?");
    // A local version 1 file keeps no catalog: the database beside it is meant.
    if (!(source->IsLocal() && file.GetVersion() == 1) && IsAscii(source->GetCatalog()))
        text += "|" + source->GetCatalog();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Folder folder;
    const std::string path = folder.Path() + "/Case.qvp";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            std::abort();
    }
    NGRepos::CQVProjectFile file;
    try {
        file.Load(path);
    } catch (CSDException* caught) {
        TakeException(caught);
        return 0;
    }
    const std::string copy = folder.Path() + "/Copy.qvp";
    NGRepos::CQVProjectFile again;
    try {
        if (!file.Save(copy, true))
            return 0;
        again.Load(copy);
    } catch (CSDException* caught) {
        TakeException(caught);
        std::abort();
    }
    if (Describe(again) != Describe(file))
        std::abort();
    return 0;
}
