/*
 * Loads XML documents whose DOCTYPE may name a broken or absent definition file, and mends that by
 * parsing a rewritten copy. LoadFile parses, HandleReportError marks failures that lie in a
 * definition, and LoadFile then decides whether RewriteDocType copies the document into the
 * per-user folder for a second parse. One table of document types serves both that decision and
 * the rewritten declaration. Definition texts for inline use take a separate path: a process-wide
 * map of replacements under a mutex, then the installed file.
 */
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
#include <fstream>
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

// found is the type name with a blank on either side, so that a search for Transcript cannot hit
// inside Transcripts; typeName and dtd go into the rewritten declaration. The names differ in one
// row: Exhibits is written as ExhibitList.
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
    // A last line without a line feed still counts, and a blank line holds its line feed, so an
    // empty result means the end of the file or a read error.
    return !line.empty();
}

}  // namespace

CBinderXMLDoc::CBinderXMLDoc() : XMLDoc(3) {}

CBinderXMLDoc::~CBinderXMLDoc() = default;

bool CBinderXMLDoc::CurrentDtdInstalled() const
{
    const std::string name = " " + GetDocTypeName() + " ";
    for (const DocTypeRow& row : kDocTypes) {
        if (name == row.found)
            return XMLResolveDefinitionFile(row.dtd).has_value();
    }
    return false;
}

int32_t CBinderXMLDoc::LoadFile(const std::string& path)
{
    if (m_bRenameOnly)
        return 0;
    // HandleReportError only sets this mark, so it is cleared before each parse; one left from an
    // earlier document would relocate this one.
    m_bDefinitionFailed = false;
    int32_t result = XMLDoc::LoadFile(path);
    if (m_bRelocating)
        return result;
    // A definition that could not be read: a broken one fails the load; a
    // missing one leaves the document loaded without its defaults and IDs,
    // and is worth a copy only where the copy brings the current definition.
    const bool relocate = result < 0 ? m_bDefinitionFailed : !GetMissingDtd().empty() && CurrentDtdInstalled();
    if (!relocate)
        return result;
    // The second parse calls the base class directly and so cannot start another copy. When
    // RewriteDocType fails, the first result stands, which for a merely missing definition is a
    // loaded document.
    m_bRelocating = true;
    if (RewriteDocType())
        result = XMLDoc::LoadFile(GetFileName());
    m_bRelocating = false;
    return result;
}

bool CBinderXMLDoc::HandleReportError(int32_t line, int32_t linePos, int32_t errorCode, const std::string& url,
                                      const std::string& reason)
{
    // The url is compared with the document's own name because an error there lies in the
    // document, even if its name ends in .dtd. The base class still decides the answer.
    if ((reason.find("Error processing resource") != std::string::npos && reason.find(".dtd") != std::string::npos) ||
        (!url.empty() && url != GetFileName() && QVFC::AsciiEndsWithNoCase(url, ".dtd")))
        m_bDefinitionFailed = true;
    return XMLDoc::HandleReportError(line, linePos, errorCode, url, reason);
}

bool CBinderXMLDoc::Load(const std::string& path, bool preserveWhiteSpace)
{
    // Stored before the base call, because a relocation happens inside it and RewriteDocType
    // passes the same choice on.
    m_bPreserveWhiteSpace = preserveWhiteSpace;
    if (!XMLDoc::Load(path, preserveWhiteSpace))
        return false;
    const std::string root = GetNodeName(GetRootElement());
    if (QVFC::AsciiEqualNoCase(root, "Deprecated"))
        return false;
    for (const KindRow& row : kKinds) {
        if (QVFC::AsciiEqualNoCase(root, row.name)) {
            dwDocKind = row.kind;
            break;
        }
    }
    return true;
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
    // Holds the quote character that opened the current string; only the same character closes it,
    // so an apostrophe within double quotes is passed over.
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
        // At '>' the old character is replaced along with the head; at '[' it is kept, with a
        // blank put before it. A head naming Issues and "old.dtd" comes out naming Issues and
        // "Issue2001_09_12.dtd", whatever follows it on the line.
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

// The definition resources: installed files of the program's definition
// folder, by resource number.
struct DtdResourceRow {
    int32_t number;
    const char* file;
};
constexpr DtdResourceRow kDtdResources[] = {
    {503, "result2002_10_23.dtd"},
};
// Far above any definition the program installs; a larger file is not one.
constexpr std::streamsize kMaxDtdResource = 1 << 20;

std::mutex g_dtdResourceMutex;
std::map<int32_t, std::string>& DtdOverrides()
{
    static std::map<int32_t, std::string> overrides;
    return overrides;
}

std::string InstalledDtdResource(int32_t number)
{
    for (const DtdResourceRow& row : kDtdResources) {
        if (row.number != number)
            continue;
        const std::string folder = XMLProgramFolder();
        if (folder.empty())
            return {};
        std::ifstream in(folder + "/" + row.file, std::ios::binary);
        // One byte more than allowed is requested: a file of 1048576 bytes passes, while a longer
        // one yields 1048577 and is refused instead of being cut short. A file that does not open
        // sets only the fail bit, so gcount() is 0 and the result is empty.
        std::string text(static_cast<size_t>(kMaxDtdResource) + 1, '\0');
        in.read(text.data(), kMaxDtdResource + 1);
        if (in.bad() || in.gcount() > kMaxDtdResource)
            return {};
        text.resize(static_cast<size_t>(in.gcount()));
        return text;
    }
    return {};
}

}  // namespace

void CBinderXMLDoc::SetDtdResource(int32_t resourceNumber, const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_dtdResourceMutex);
    if (text.empty())
        DtdOverrides().erase(resourceNumber);
    else
        DtdOverrides()[resourceNumber] = text;
}

std::string CBinderXMLDoc::GetDtdResourceText(int32_t resourceNumber)
{
    {
        // The text is copied out while the lock is held; the installed file is read after the
        // block, so disk access does not hold up other threads.
        std::lock_guard<std::mutex> lock(g_dtdResourceMutex);
        const auto it = DtdOverrides().find(resourceNumber);
        if (it != DtdOverrides().end())
            return it->second;
    }
    return InstalledDtdResource(resourceNumber);
}

std::string CBinderXMLDoc::GetInlineDoctype(const std::string& rootName, int32_t resourceNumber)
{
    const std::string definitions = GetDtdResourceText(resourceNumber);
    if (definitions.empty())
        return {};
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
            // Set even when the line cannot be rewritten: only the first line with DOCTYPE is
            // tried, and the copy then carries it unchanged.
            replaced = true;
            const size_t bodyEnd = line.find_last_not_of("\r\n");
            const size_t bodyLength = bodyEnd == std::string::npos ? 0 : bodyEnd + 1;
            std::string body = line.substr(0, bodyLength);
            if (RewriteDocTypeLine(body))
                line = body + line.substr(bodyLength);
        }
        ok = out.Write(line.data(), static_cast<uint32_t>(line.size()));
    }
    // ReadLine answers false for a read error as it does at the end of the file; without this
    // check a truncated copy would be kept as a good one.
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
    // With the flag set, LoadFile answers 0 without parsing, so the base class only takes over the
    // new name. The qualified call also bypasses this class's Load and its look at the root
    // element.
    const bool renamed = XMLDoc::Load(target, m_bPreserveWhiteSpace);
    m_bRenameOnly = false;
    return renamed && GetFileName() == target;
}
