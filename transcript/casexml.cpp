#include "transcript/casexml.h"

#include "base/lascii.h"
#include "base/lfiletest.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xfile.h"
#include "util/xfilename.h"
#include "util/xmlcatalog.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>

namespace {

struct KindRow {
    const char* name;
    uint32_t kind;
};

constexpr KindRow kKinds[] = {
    {"Transcript", kBinderDocTranscript},   {"BinderTranscriptInfo", kBinderDocTranscriptInfo},
    {"ReportResult", kBinderDocReportResult}, {"Issues", kBinderDocIssues},
    {"Transcripts", kBinderDocTranscripts}, {"Bundle", kBinderDocBundle},
    {"BundleIndex", kBinderDocBundleIndex}, {"Exhibits", kBinderDocExhibits},
    {"Summaries", kBinderDocSummaries},
};

struct DocTypeRow {
    const char* found;
    const char* typeName;
    const char* dtd;
};

// Tested in this order: " Transcript " must not be taken for
// " BinderTranscriptInfo ", nor " Bundle " for " BundleIndex ".
constexpr DocTypeRow kDocTypes[] = {
    {" BinderTranscriptInfo ", "BinderTranscriptInfo", "bndr2001_02_12.dtd"},
    {" Transcript ", "Transcript", "trnx2001_02_12.dtd"},
    {" ReportResult ", "ReportResult", "result2002_10_23.dtd"},
    {" Issues ", "Issues", "Issue2001_09_12.dtd"},
    {" Transcripts ", "Transcripts", "transcript2001_09_12.dtd"},
    {" BundleIndex ", "BundleIndex", "bundle2003_07_25.dtd"},
    {" Bundle ", "Bundle", "bundle2003_07_25.dtd"},
    {" Exhibits ", "ExhibitList", "exhibitlist2002_08_13.dtd"},
};

// Reads one line with its line end; false at the end of the file.
bool ReadLine(std::FILE* f, std::string& line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    return !line.empty();
}

}  // namespace

CBinderXMLDoc::CBinderXMLDoc() : XMLDoc(3) {}

CBinderXMLDoc::~CBinderXMLDoc() = default;

void CBinderXMLDoc::OnDocType(const std::string& name)
{
    if (QVFC::AsciiEqualNoCase(name, "Deprecated")) {
        m_bDeprecated = true;
        return;
    }
    for (const KindRow& row : kKinds) {
        if (QVFC::AsciiEqualNoCase(name, row.name)) {
            dwDocKind = row.kind;
            return;
        }
    }
}

int32_t CBinderXMLDoc::LoadFile(const std::string& path)
{
    if (m_bRenameOnly)
        return 0;
    return XMLDoc::LoadFile(path);
}

bool CBinderXMLDoc::Load(const std::string& path, bool preserveWhiteSpace)
{
    m_bDeprecated = false;
    m_bPreserveWhiteSpace = preserveWhiteSpace;
    if (!XMLDoc::Load(path, preserveWhiteSpace))
        return false;
    return !m_bDeprecated;
}

std::string CBinderXMLDoc::GetDtdFolder()
{
    return XMLUserFolder() + "/";
}

bool CBinderXMLDoc::RewriteDocTypeLine(std::string& line)
{
    const size_t start = line.find("<!DOCTYPE");
    if (start == std::string::npos)
        return false;
    // The declaration's head runs to its closing '>' or to the '[' of an
    // internal subset, whichever comes first outside quotes. Replacing just
    // that keeps a document written on one line, and a subset, intact.
    size_t end = start + 9;
    char quote = 0;
    for (; end < line.size(); ++end) {
        const char c = line[end];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>' || c == '[') {
            break;
        }
    }
    if (end >= line.size())
        return false;  // the declaration goes on past this line
    const std::string head = line.substr(start, end - start);
    for (const DocTypeRow& row : kDocTypes) {
        if (head.find(row.found) == std::string::npos)
            continue;
        std::string current = std::string("<!DOCTYPE ") + row.typeName + " SYSTEM \"" + row.dtd + "\"";
        if (line[end] == '>') {
            current += '>';
            ++end;
        } else {
            current += ' ';
        }
        line.replace(start, end - start, current);
        return true;
    }
    return false;
}

namespace {

std::mutex g_dtdResourceMutex;
std::map<int32_t, std::string>& DtdResources()
{
    static std::map<int32_t, std::string> resources;
    return resources;
}

}  // namespace

void CBinderXMLDoc::SetDtdResource(int32_t resourceNumber, const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_dtdResourceMutex);
    if (text.empty())
        DtdResources().erase(resourceNumber);
    else
        DtdResources()[resourceNumber] = text;
}

std::string CBinderXMLDoc::GetInlineDoctype(const std::string& rootName, int32_t resourceNumber)
{
    std::string definitions;
    {
        std::lock_guard<std::mutex> lock(g_dtdResourceMutex);
        const auto it = DtdResources().find(resourceNumber);
        if (it == DtdResources().end())
            return {};
        definitions = it->second;
    }
    return "<!DOCTYPE " + rootName + " [\n" + definitions + "]>\n";
}

bool CBinderXMLDoc::RewriteDocType()
{
    const std::string source = GetFileName();
    const std::string name = XFileName(source).GetFileName();
    const std::string folder = GetDtdFolder();
    if (source.empty() || name.empty() || folder.empty())
        return false;
    const std::string target = folder + name;
    // Owner only: the folder is per user.
    if (pathfs::MakeFolders(StoredPath(folder.substr(0, folder.size() - 1)), 0700) != 0)
        return false;

    std::FILE* in = pathfs::OpenStream(StoredPath(source), "rb");
    if (!in)
        return false;
    XFile out;
    if (!out.Open(target, kXFileModeWrite)) {
        std::fclose(in);
        return false;
    }

    bool ok = true;
    bool replaced = false;
    std::string line;
    while (ok && ReadLine(in, line)) {
        if (!replaced && line.find("DOCTYPE") != std::string::npos) {
            replaced = true;
            const size_t bodyEnd = line.find_last_not_of("\r\n");
            const size_t bodyLength = bodyEnd == std::string::npos ? 0 : bodyEnd + 1;
            std::string body = line.substr(0, bodyLength);
            if (RewriteDocTypeLine(body))
                line = body + line.substr(bodyLength);
        }
        ok = out.Write(line.data(), static_cast<uint32_t>(line.size()));
    }
    if (std::ferror(in))
        ok = false;
    std::fclose(in);
    if (!ok) {
        out.Abandon();
        return false;
    }
    if (!out.Close())
        return false;

    // The copy holds the same document: only the remembered name moves.
    m_bRenameOnly = true;
    const bool renamed = XMLDoc::Load(target, m_bPreserveWhiteSpace);
    m_bRenameOnly = false;
    return renamed && GetFileName() == target;
}
