#include "caselib/reports/reporthtmlzip.h"

#include "base/sdlogger.h"
#include "bundle/zipengine.h"
#include "util/pathfs.h"

#include <cerrno>
#include <cstring>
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
    bool answer = count > 0;
    const NativePath folder = NativePath::FromNative(m_strExtractFolder);
    std::vector<uint8_t> block(kBlock);

    for (int32_t i = 0; i < count; ++i) {
        const char* rawName = m_engine->GetEntryName(archive, i);
        const std::string name = rawName != nullptr ? rawName : "";
        const bool page = EndsWithHtml(name);
        if (!page && !IsConfinedName(name)) {
            SDLOG_WARN("Error Extracting Zipped Html File: member name leaves the folder: " + name);
            answer = false;
            continue;
        }
        if (m_engine->OpenEntry(archive, i) == nullptr) {
            SDLOG_WARN("Error Extracting Zipped Html File");
            continue;
        }
        const NativePath target = page ? NativePath::FromNative(m_strHtmlPath) : folder.Below(name);

        platform::fs::FileReplacement file;
        int error = file.Begin(target.native());
        if (error == ENOENT) {
            const std::string targetFolder = FolderOf(target.native());
            if (const int made = pathfs::MakeFolders(NativePath::FromNative(targetFolder)); made != 0) {
                SDLOG_WARN("Unable to create directory " + targetFolder +
                           ". Error from XDirectory: " + std::strerror(made) + ". ");
                (void)m_engine->CloseEntry(archive);
                (void)m_engine->CloseArchive(archive);
                return false;
            }
            error = file.Begin(target.native());
        }
        if (error != 0) {
            SDLOG_WARN("Unable to create file " + target.native() + ". Error from XFile: " + std::strerror(error) +
                       ". ");
            (void)m_engine->CloseEntry(archive);
            (void)m_engine->CloseArchive(archive);
            return false;
        }

        uint64_t total = 0;
        bool written = true;
        for (;;) {
            const uint32_t n = m_engine->ReadEntry(block.data(), kBlock, archive);
            if (n == 0)
                break;
            if (platform::fs::WriteAll(file.Descriptor(), block.data(), n) != 0) {
                written = false;
                break;
            }
            total += n;
        }
        if (total != m_engine->GetEntrySize(archive, i))
            SDLOG_ERROR(std::string("Assert Failed. File: ReportHtmlZipUtil Line: ") + std::to_string(__LINE__) +
                        " Date: " + __DATE__ + " Time: " + __TIME__);
        // A damaged member is not passed off as the report.
        const bool intact = m_engine->CloseEntry(archive) == kZipOk;
        if (!written || !intact) {
            file.Abandon();
            SDLOG_WARN("Error Extracting Zipped Html File: " + name);
            answer = false;
            continue;
        }
        if (const int committed = file.Commit(); committed != 0) {
            SDLOG_WARN("Unable to create file " + target.native() + ". Error from XFile: " +
                       std::strerror(committed) + ". ");
            (void)m_engine->CloseArchive(archive);
            return false;
        }
    }
    (void)m_engine->CloseArchive(archive);
    return answer;
}

std::unique_ptr<CReportHtmlUnZipper> CreateReportHtmlUnZipper(const std::string& zipPath)
{
    return std::unique_ptr<CReportHtmlUnZipper>(new (std::nothrow) CReportHtmlUnZipper(zipPath));
}
