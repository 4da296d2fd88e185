#include "transcript/exhibitlist.h"

#include "util/nativepath.h"
#include "util/pathfs.h"

#include <cstring>

namespace pqvc {

CAbstractQVFileParser::~CAbstractQVFileParser()
{
    (void)CAbstractQVFileParser::Close();  // a destructor has no one to tell
}

bool CAbstractQVFileParser::Open(const std::string& path)
{
    (void)Close();  // whatever was open is let go first
    m_pLine = std::make_unique<char[]>(kLineRoom);
    m_pLine[0] = '\0';
    m_pFile = pathfs::OpenStream(StoredPath(path), "rb");
    return m_pFile != nullptr;
}

bool CAbstractQVFileParser::Close()
{
    m_pLine.reset();
    if (!m_pFile)
        return false;
    std::fclose(m_pFile);
    m_pFile = nullptr;
    return true;
}

void CAbstractQVFileParser::Rewind()
{
    if (m_pFile)
        std::rewind(m_pFile);
}

const char* CAbstractQVFileParser::ReadLine()
{
    if (!m_pFile || !m_pLine)
        return nullptr;
    int c = std::fgetc(m_pFile);
    if (c == EOF)
        return nullptr;
    size_t n = 0;
    while (c != EOF && c != '\n' && c != '\r') {
        // Only the first kLineRoom - 1 characters of a line count; the rest
        // of an overlong line is dropped rather than read as a line of its
        // own.
        if (n + 1 < kLineRoom)
            m_pLine[n++] = static_cast<char>(c);
        c = std::fgetc(m_pFile);
    }
    if (c == '\r') {
        const int next = std::fgetc(m_pFile);
        if (next != '\n' && next != EOF)
            std::ungetc(next, m_pFile);
    }
    m_pLine[n] = '\0';
    return m_pLine.get();
}

std::string ExhibitLineValue(const char* line)
{
    const char* eq = std::strchr(line, '=');
    return eq ? std::string(eq + 1) : std::string();
}

namespace {

// Whether a value taken from the list stays inside the package folder when
// joined to it.
bool StaysInsideFolder(const std::string& value)
{
    if (value.size() >= 2 && value[1] == ':')
        return false;  // a drive
    if (value.size() >= 2 && (value[0] == '\\' || value[0] == '/') &&
        (value[1] == '\\' || value[1] == '/'))
        return false;  // a share or a doubled root
    if (!value.empty() && value[0] == '/')
        return false;  // a native absolute path
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = value.size();
        if (value.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

int CExhibitQVFileParser::SetFile(const char* line)
{
    m_writtenFile = ExhibitLineValue(line);
    m_fullPath.clear();
    if (!m_writtenFile.empty() && StaysInsideFolder(m_writtenFile)) {
        XFileName full(m_packageFolder);
        full.AppendPath(m_writtenFile);
        m_fullPath = full.GetFullPath();
    }
    return 0;
}

int CExhibitQVFileParser::ParseLine(const char* line)
{
    if (!line || line[0] != '\\')
        return 0;
    switch (line[1]) {
    case 'p':
        return SetFile(line);
    case 'r':
        m_reference = ExhibitLineValue(line);
        return 0;
    case '{':
        m_bInEntry = true;
        return 0;
    case '}':
        if (m_bInEntry && IsEntryComplete()) {
            const int status = OnEntry();
            if (status != 0)
                return status;
        }
        m_bInEntry = false;
        return 0;
    default:
        return 0;
    }
}

int CExhibitQVFileParser::Parse(const std::string& path)
{
    if (!Open(path))
        return kNotOpened;
    Rewind();
    int result = 0;
    while (const char* line = ReadLine()) {
        const int status = ParseLine(line);
        if (status == 0)
            continue;
        switch (status) {
        case 2: result = 7; break;
        case 3: result = 6; break;
        case 4: result = 5; break;
        case 5: result = 4; break;
        default: result = 1; break;
        }
        break;
    }
    (void)Close();  // the list was only read
    return result;
}

}  // namespace pqvc
