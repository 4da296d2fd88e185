#include "caselib/reports/reporthtmlzip.h"

#include "base/sdlogger.h"
#include "bundle/zipengine.h"
#include "util/nativepath.h"
#include "util/pathfs.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kBlock = 4096;

// A member name that stays below the extraction folder: relative, no drive,
// no "..", no empty name.
bool IsConfinedName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = name.find_first_of("/\\", start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string::npos)
            return !part.empty();
        start = end + 1;
    }
    return true;
}

bool EndsWithHtml(const std::string& name)
{
    const size_t dot = name.rfind('.');
    const size_t sep = name.find_last_of("/\\");
    return dot != std::string::npos && (sep == std::string::npos || dot > sep) && name.substr(dot) == ".html";
}

std::string FolderOf(const std::string& path)
{
    const size_t sep = path.find_last_of('/');
    return sep == std::string::npos ? std::string("./") : path.substr(0, sep + 1);
}

}  // namespace

CReportHtmlZipBase::CReportHtmlZipBase(const std::string& zipPath)
    : m_engine(std::make_unique<ZlibEngineEx>()), m_strZipPath(zipPath)
{
}

CReportHtmlZipBase::~CReportHtmlZipBase() = default;

namespace {

std::string MiB(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// One extraction's files: written beside their targets and put in place
// together at the end, so that a report refused halfway changes nothing.
class Extraction {
public:
    Extraction(ZlibEngineEx& engine, ZipArchive* archive, const std::string& folder, const std::string& page)
        : m_engine(engine), m_archive(archive), m_folder(folder), m_page(page)
    {
    }
    ~Extraction()
    {
        if (!m_done) {
            m_files.Abandon();
            // Folders made for files never put in place go again, deepest
            // first (a folder someone filled meanwhile stays).
            for (auto it = m_madeFolders.rbegin(); it != m_madeFolders.rend(); ++it)
                (void)platform::fs::Current().RemoveFolder(it->c_str());  // best effort: only empty ones go
        }
        (void)m_engine.CloseArchive(m_archive);  // the archive was only read
    }

    // The declared sizes against the bounds, before anything is inflated.
    bool WithinBounds(int32_t count)
    {
        if (count > CReportHtmlUnZipper::kMaxMembers) {
            SDLOG_WARN("Error Extracting Zipped Html File: the report holds " + std::to_string(count) +
                       " files, more than the " + std::to_string(CReportHtmlUnZipper::kMaxMembers) + " a report may");
            return false;
        }
        uint64_t total = 0;
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t size = m_engine.GetEntrySize(m_archive, i);
            if (size > CReportHtmlUnZipper::kMaxMemberBytes) {
                SDLOG_WARN(std::string("Error Extracting Zipped Html File: ") + Name(i) + " holds " + MiB(size) +
                           ", more than the " + MiB(CReportHtmlUnZipper::kMaxMemberBytes) + " a file of a report may");
                return false;
            }
            total += size;
        }
        if (total > CReportHtmlUnZipper::kMaxTotalBytes) {
            SDLOG_WARN("Error Extracting Zipped Html File: the report holds " + MiB(total) + ", more than the " +
                       MiB(CReportHtmlUnZipper::kMaxTotalBytes) + " a report may");
            return false;
        }
        return true;
    }

    // The folder the files go below, made when missing.
    bool MakeFolder()
    {
        struct stat st;
        if (platform::fs::Current().Stat(m_folder.c_str(), &st) == 0)
            return true;
        if (const int made = pathfs::MakeFolders(NativePath::FromNative(m_folder)); made != 0) {
            SDLOG_WARN("Unable to create directory " + m_folder + ". Error from XDirectory: " + std::strerror(made) +
                       ". ");
            return false;
        }
        m_madeFolders.push_back(m_folder);
        return true;
    }

    enum class Outcome { Written, PassedOver, Skipped, Failed };

    // Writes member index beside its target. PassedOver: a member that does
    // not open, left out without changing the answer; Skipped (the answer
    // becomes false, the rest go on): a name that leaves the folder or a
    // damaged member; Failed (stop, nothing is put in place): a file that
    // cannot be made or written, or bytes past the bounds.
    Outcome Member(int32_t index)
    {
        const std::string name = Name(index);
        const bool page = EndsWithHtml(name);
        if (!page && !IsConfinedName(name)) {
            SDLOG_WARN("Error Extracting Zipped Html File: member name leaves the folder: " + name);
            return Outcome::Skipped;
        }
        if (m_engine.OpenEntry(m_archive, index) == nullptr) {
            SDLOG_WARN("Error Extracting Zipped Html File");
            return Outcome::PassedOver;
        }
        std::string target = m_page;
        if (!page) {
            if (!MakeFoldersOf(name)) {
                (void)m_engine.CloseEntry(m_archive);  // the member was only read
                return Outcome::Failed;
            }
            target = Listing().Resolve(name);
        }
        if (const int error = m_files.Begin(target); error != 0) {
            SDLOG_WARN("Unable to create file " + target + ". Error from XFile: " + std::strerror(error) + ". ");
            (void)m_engine.CloseEntry(m_archive);  // the member was only read
            return Outcome::Failed;
        }
        uint64_t total = 0;
        for (;;) {
            const uint32_t n = m_engine.ReadEntry(m_block, kBlock, m_archive);
            if (n == 0)
                break;
            total += n;
            m_written += n;
            // The engine gives no more than the declared sizes checked
            // above; counted all the same, as the bytes reach the disk.
            if (total > CReportHtmlUnZipper::kMaxMemberBytes || m_written > CReportHtmlUnZipper::kMaxTotalBytes) {
                SDLOG_WARN("Error Extracting Zipped Html File: " + name + " inflates past the bounds of a report");
                (void)m_engine.CloseEntry(m_archive);  // the member was only read
                return Outcome::Failed;
            }
            if (const int error = platform::fs::WriteAll(m_files.Descriptor(), m_block, n); error != 0) {
                SDLOG_WARN("Unable to create file " + target + ". Error from XFile: " + std::strerror(error) + ". ");
                (void)m_engine.CloseEntry(m_archive);  // the member was only read
                return Outcome::Failed;
            }
        }
        if (total != m_engine.GetEntrySize(m_archive, index))
            SDLOG_ERROR(std::string("Assert Failed. File: ReportHtmlZipUtil Line: ") + std::to_string(__LINE__) +
                        " Date: " + __DATE__ + " Time: " + __TIME__);
        // A damaged member is not passed off as the report.
        if (m_engine.CloseEntry(m_archive) != kZipOk) {
            m_files.Drop();
            SDLOG_WARN("Error Extracting Zipped Html File: " + name);
            return Outcome::Skipped;
        }
        if (const int error = m_files.End(); error != 0) {
            SDLOG_WARN("Unable to create file " + target + ". Error from XFile: " + std::strerror(error) + ". ");
            return Outcome::Failed;
        }
        if (!page)
            Listing().NoteAdded(target);  // a later name differing in case writes the same file
        return Outcome::Written;
    }

    // Puts every file written in place.
    bool Commit()
    {
        if (const int error = m_files.Commit(); error != 0) {
            SDLOG_WARN("Unable to create file " + m_page + ". Error from XFile: " + std::strerror(error) + ". ");
            return false;
        }
        m_done = true;
        return true;
    }

private:
    std::string Name(int32_t index) const
    {
        const char* raw = m_engine.GetEntryName(m_archive, index);
        return raw != nullptr ? raw : "";
    }

    // The names of the folder, read once and kept up to date with what this
    // extraction makes, so that each member costs no reading of the folder.
    NativePathListingCache& Listing()
    {
        if (!m_listing)
            m_listing = std::make_unique<NativePathListingCache>(NativePath::FromNative(m_folder), false);
        return *m_listing;
    }

    // Each folder inside a member name, made when the folder holds no name
    // that matches it.
    bool MakeFoldersOf(const std::string& name)
    {
        for (size_t sep = name.find_first_of("/\\"); sep != std::string::npos; sep = name.find_first_of("/\\", sep + 1)) {
            bool known = false;
            const std::string folder = Listing().Resolve(std::string_view(name).substr(0, sep), &known);
            if (known)
                continue;
            if (platform::fs::Current().MakeFolder(folder.c_str(), 0777) == 0) {
                Listing().NoteAdded(folder, true);
                m_madeFolders.push_back(folder);
            } else if (errno == EEXIST) {
                Listing().NoteAdded(folder);  // made by another meanwhile: read when needed
            } else {
                SDLOG_WARN("Unable to create directory " + folder + ". Error from XDirectory: " + std::strerror(errno) +
                           ". ");
                return false;
            }
        }
        return true;
    }

    ZlibEngineEx& m_engine;
    ZipArchive* m_archive;
    const std::string m_folder;
    const std::string m_page;
    std::unique_ptr<NativePathListingCache> m_listing;
    platform::fs::FileReplacementSet m_files;
    std::vector<std::string> m_madeFolders;
    uint64_t m_written = 0;
    bool m_done = false;
    uint8_t m_block[kBlock];
};

}  // namespace

bool CReportHtmlUnZipper::ExtractZipToClientHTMLPath(const std::string& htmlPath)
{
    if (!m_strExtractFolder.empty())
        return true;
    m_strExtractFolder = FolderOf(htmlPath);
    m_strHtmlPath = htmlPath;

    ZipArchive* archive = m_engine->OpenArchive(m_strZipPath.c_str(), "r");
    if (archive == nullptr)
        return false;
    const int32_t count = m_engine->GetEntryCount(archive);
    auto job = std::make_unique<Extraction>(*m_engine, archive, m_strExtractFolder, m_strHtmlPath);
    if (count <= 0 || !job->WithinBounds(count) || !job->MakeFolder())
        return false;

    // The page goes in place last, so that a report that fails to go in
    // place whole keeps the page the user had.
    std::vector<int32_t> order;
    order.reserve(size_t(count));
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < count; ++i) {
            const char* name = m_engine->GetEntryName(archive, i);
            if (EndsWithHtml(name != nullptr ? name : "") == (pass == 1))
                order.push_back(i);
        }
    bool answer = true;
    for (const int32_t i : order) {
        switch (job->Member(i)) {
        case Extraction::Outcome::Written:
        case Extraction::Outcome::PassedOver: break;
        case Extraction::Outcome::Skipped: answer = false; break;
        case Extraction::Outcome::Failed: return false;
        }
    }
    return job->Commit() && answer;
}

std::unique_ptr<CReportHtmlUnZipper> CreateReportHtmlUnZipper(const std::string& zipPath)
{
    return std::unique_ptr<CReportHtmlUnZipper>(new (std::nothrow) CReportHtmlUnZipper(zipPath));
}
