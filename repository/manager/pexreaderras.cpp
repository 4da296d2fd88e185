/*
 * Serves the members of one package from its folder on disk and asks the client for those that are
 * not there yet. Open or OpenStream has to come first: they take the folder, the content
 * identifier and the data type from the path, and without an identifier Fetch refuses every
 * member. The page, attachment, OCR and auxiliary data reads all go through Fetch, which leaves
 * the member as a file in the folder and reports its path.
 */
#include "repository/manager/pexreaderras.h"

#include "repository/manager/rasclient.h"

#include "base/sdlogger.h"
#include "util/xmldoc.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace NGRepos {

namespace {

std::string LowerName(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Up to and without the last separator; empty without one.
std::string FolderOf(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string LastComponent(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The name is appended to the package folder, so a separator or ".." could lead out of it, and a
// null would cut the path short. ".." is refused anywhere, even in "a..b.xml".
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos &&
           name.find("..") == std::string::npos;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

CPEXReaderRAS::CPEXReaderRAS(std::shared_ptr<CRASClient> client) : m_client(std::move(client)) {}

CPEXReaderRAS::~CPEXReaderRAS() = default;

bool CPEXReaderRAS::Open(const std::string& path)
{
    // Example: "/data/Exhibits/AB12/x.pex" gives the folder "/data/Exhibits/AB12", the identifier
    // "AB12" and data type 12. Another parent folder name leaves m_dataType as it was. The disk is
    // not touched.
    m_packageFolder = FolderOf(path);
    m_contentId = LastComponent(m_packageFolder);
    const std::string kind = LowerName(LastComponent(FolderOf(m_packageFolder)));
    if (kind == "exhibits")
        m_dataType = 12;
    else if (kind == "pleadings")
        m_dataType = 19;
    else if (kind == "research")
        m_dataType = 20;
    else if (kind == "outlines")
        m_dataType = 30;
    return true;
}

bool CPEXReaderRAS::OpenStream(FILE* stream)
{
    char text[261] = {};
    // At most 260 of the 261 zeroed bytes are read, so strlen below finds a terminator.
    const size_t n = stream ? std::fread(text, 1, 260, stream) : 0;
    if (n < 1) {
        SDLogPPErrorF("Failed to read file path from file %s", "(pointer file)");
        return false;
    }
    return Open(std::string(text, std::strlen(text)));
}

bool CPEXReaderRAS::Fetch(const std::string& member, std::string& path)
{
    if (!IsPlainFileName(member) || m_contentId.empty()) {
        SDLogPPErrorF("A package member name was refused: %zu characters", member.size());
        return false;
    }
    path = m_packageFolder + "/" + member;
    // Must come before the existence test, which would otherwise accept the old copy.
    if (m_bRefetch)
        (void)::unlink(path.c_str());  // a copy that cannot be removed is used as it is
    if (IsRegularFile(path))
        return true;
    if (!m_client || !m_client->GetPexFile(m_dataType, SRASContentId{m_dataType, m_contentId}, member, path, 0, false))
        return false;
    // A server that claims the member is unchanged has written nothing.
    return IsRegularFile(path);
}

bool CPEXReaderRAS::ReadPageToBuffer(const CPexAuxDataPage* page, void** buffer, uint32_t* size)
{
    std::string path;
    if (!page || !buffer || !size || !Fetch(page->File.FileName, path))
        return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        SDLogPPErrorF("Failed to create file %s. Error = %d", path.c_str(), errno);
        return false;
    }
    struct stat st{};
    // The size is handed back in 32 bits, so a file of 4294967296 bytes or more is refused.
    if (::fstat(fileno(file), &st) != 0 || st.st_size < 0 || uint64_t(st.st_size) > UINT32_MAX) {
        SDLogPPErrorF("Failed to allocate memory for PEX sub-file (requested %lld bytes)",
                      static_cast<long long>(st.st_size));
        std::fclose(file);
        return false;
    }
    const size_t length = size_t(st.st_size);
    // malloc(0) may return null, which would look like a failure; an empty member thus succeeds
    // with a block and size 0. The caller gets the block and has to release it with free.
    void* block = std::malloc(length ? length : 1);
    if (!block) {
        SDLogPPErrorF("Failed to allocate memory for PEX sub-file (requested %lld bytes)",
                      static_cast<long long>(length));
        std::fclose(file);
        return false;
    }
    const size_t read = std::fread(block, 1, length, file);
    std::fclose(file);
    // A short read frees the block and leaves the caller's buffer and size unset.
    if (read != length) {
        SDLogPPErrorF("Failed to create file %s. Error = %d", path.c_str(), EIO);
        std::free(block);
        return false;
    }
    *buffer = block;
    *size = uint32_t(length);
    return true;
}

bool CPEXReaderRAS::ExtractPage(const CPexAuxDataPage* page, std::string& path)
{
    return page && Fetch(page->File.FileName, path);
}

bool CPEXReaderRAS::ReadAuxData(CPexAuxData* auxData, uint32_t groups)
{
    std::string path;
    if (!auxData || !Fetch("AuxData.xml", path))
        return false;
    XMLDoc doc(3);
    if (!doc.Load(path)) {
        SDLogPPErrorF("Failed to read open XML file %s", path.c_str());
        return false;
    }
    return ParseAuxData(doc, groups, *auxData);
}

bool CPEXReaderRAS::ExtractAttachment(const CPexAuxDataFile* file, std::string& path)
{
    // An attachment is a member like a page: answering without its file
    // would leave the caller an empty path.
    return file && Fetch(file->FileName, path);
}

bool CPEXReaderRAS::ExtractOcr(std::string& path) { return Fetch("OCR.xml", path); }

bool CPEXReaderRAS::ExtractPageML(std::string& path) { return Fetch("PAGEML.xml", path); }

bool CPEXReaderRAS::ReadAuxDataToBuffer(void**, uint32_t*)
{
    SDLOG_UNIMPLEMENTED();
    return false;
}

// The readers share the factory's client.
std::unique_ptr<IPEXReader> CPEXReaderFactoryRAS::CreateReader() { return std::make_unique<CPEXReaderRAS>(m_client); }

}  // namespace NGRepos
