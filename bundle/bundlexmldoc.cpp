// The bundle XML documents: loading with kinds, DTD lookup and embedding,
// templates, the root operations and the publisher record.
#include "bundle/bundlexmldoc.h"

#include "base/sdlogger.h"
#include "bundle/datafolder.h"
#include "bundle/pexfile.h"
#include "bundle/ziptemp.h"
#include "base/lascii.h"
#include "base/lfiletest.h"
#include "util/guid.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xfile.h"
#include "util/xfilesys.h"
#include "util/xmlcatalog.h"
#include "util/textutil.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {

// A DTD is a few kilobytes; a document's copy is bounded like any file we
// read whole.
constexpr int64_t kMaxDtdBytes = 4 << 20;
// Bounds the source that EmbedDTDInCopy reads whole: 512 MiB. LoadFile applies its own limit,
// g_maxXmlBytes, before that.
constexpr int64_t kMaxDocumentBytes = int64_t{512} << 20;
// How far into a file its DOCTYPE declaration is looked for.
constexpr int64_t kDocTypeScanBytes = 64 << 10;
// A line of the repaired copy is read in pieces of at most this many
// characters (as a 1023-byte line buffer reads them).
constexpr size_t kLinePiece = 1022;

// Shared by both ends of the repair: LoadFile composes a report that starts with this text, and
// HandleReportError searches a report's reason for it. Rewording it changes which parser errors
// set off the repair.
const char kRepairTrigger[] = "Error processing resource";

// One limit for the whole process, read by each outer LoadFile through BundleMaxXmlBytes. A change
// affects the next load, not a document already parsed.
uint32_t g_maxXmlBytes = kBundleMaxXmlBytes;

// Either separator counts as present, so "dtd\" stays as it is while "dtd" becomes "dtd/". An
// empty folder comes back as "/".
std::string WithTrailingSeparator(std::string folder)
{
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\'))
        folder += '/';
    return folder;
}

// Reads at most limit bytes of the file (whole: fails when it is longer);
// 0 or the errno of the failure.
int ReadFileBounded(const std::string& path, int64_t limit, bool whole, std::string& text)
{
    text.clear();
    XFile file;
    // A failure without a system error is reported as EIO, because 0 would tell the caller that
    // the read succeeded.
    if (!file.Open(path, kXFileModeRead))
        return file.GetLastSystemError() ? static_cast<int>(file.GetLastSystemError()) : EIO;
    const int64_t length = file.GetLength();
    if (length < 0)
        return EIO;
    if (length > limit && whole)
        return EFBIG;
    const int64_t wanted = length < limit ? length : limit;
    text.resize(static_cast<size_t>(wanted));
    // Read may deliver less than asked, so the loop goes on from got until the buffer is full. A
    // return of 0 means the file ended before its measured length, which is accepted as a shorter
    // text and not as an error.
    size_t got = 0;
    while (got < text.size()) {
        const int32_t n = file.Read(text.data() + got, static_cast<uint32_t>(text.size() - got));
        if (n < 0)
            return file.GetLastSystemError() ? static_cast<int>(file.GetLastSystemError()) : EIO;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    // Drops the zero bytes that the earlier resize put behind the last byte really read.
    text.resize(got);
    return 0;
}

// Writes the text as the whole file (a new file beside an existing one,
// renamed over it at the close); false, nothing replaced, on any failure.
// A scratch file (one this run reads back from a private folder and
// removes) is not flushed to the disk.
bool WriteFileWhole(const std::string& path, const std::string& text, bool scratch = false)
{
    XFile file;
    if (!file.Open(path, kXFileModeWrite | (scratch ? kXFileScratch : 0)))
        return false;
    // The text goes out in pieces of at most 1 MiB, so each length fits the 32-bit argument of
    // Write: 2.5 MiB becomes 1, 1 and 0.5 MiB. An empty text skips the loop and still creates an
    // empty file.
    size_t done = 0;
    while (done < text.size()) {
        const size_t chunk = std::min<size_t>(text.size() - done, 1u << 20);
        if (!file.Write(text.data() + done, static_cast<uint32_t>(chunk))) {
            // Abandon instead of Close: closing would rename the incomplete new file over the
            // existing one.
            file.Abandon();
            return false;
        }
        done += chunk;
    }
    // The flush comes before Close, so that the data is on the disk when the rename replaces the
    // old file. If it fails, the old file stays.
    if (!scratch && !file.Flush()) {
        file.Abandon();
        return false;
    }
    return file.Close();
}

// Removes a scratch copy. One left behind is a stray file in the document's
// own folder; the load or write it served answers for itself.
void RemoveFile(const std::string& path)
{
    (void)pathfs::Remove(StoredPath(path));  // see above: nothing is lost with it
}

// The DOCTYPE declaration of a document's text up to its internal subset
// or its end ("<!DOCTYPE Bundle SYSTEM "x.dtd""); empty without one.
std::string DocTypeDeclaration(const std::string& text)
{
    // The search is case-sensitive and takes the first match. The callers pass at most the first
    // 64 KiB, so a declaration that starts later counts as absent.
    const size_t at = text.find("<!DOCTYPE");
    if (at == std::string::npos)
        return {};
    // Quoted ids may hold '[' or '>'.
    char quote = 0;
    size_t end = at;
    for (; end < text.size(); ++end) {
        const char c = text[end];
        // Inside quotes only the same quote character ends the text; the other kind is ordinary
        // content, as in "it's.dtd".
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[' || c == '>') {
            break;
        }
    }
    // The stopping '[' or '>' is left out. When neither is met, the result runs to the end of the
    // text that was passed in.
    return text.substr(at, end - at);
}

// The system id of a DOCTYPE declaration: its last quoted text; empty when
// it names none.
std::string SystemIdOf(const std::string& declaration)
{
    // Taking the last quoted text handles both forms: SYSTEM "x.dtd" has one, and PUBLIC "some id"
    // "x.dtd" has two, of which the second is the system id.
    std::string last;
    size_t i = 0;
    while (i < declaration.size()) {
        const char c = declaration[i];
        if (c == '"' || c == '\'') {
            const size_t close = declaration.find(c, i + 1);
            // An unclosed quote ends the scan, and the last complete quoted text, if there was
            // one, is still returned.
            if (close == std::string::npos)
                break;
            last = declaration.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            ++i;
        }
    }
    return last;
}

// The name of a DOCTYPE declaration ("<!DOCTYPE name ...").
std::string DocTypeNameOf(const std::string& declaration)
{
    // Starts behind the nine characters of "<!DOCTYPE" without checking that they are there. A
    // shorter string would make substr throw std::out_of_range, so the caller must make sure that
    // the declaration is not empty; DocTypeDeclaration returns either nothing or at least those
    // nine characters.
    size_t at = std::string_view("<!DOCTYPE").size();
    while (at < declaration.size() && (declaration[at] == ' ' || (declaration[at] >= '\t' && declaration[at] <= '\r')))
        ++at;
    size_t end = at;
    while (end < declaration.size() && declaration[end] != ' ' && !(declaration[end] >= '\t' && declaration[end] <= '\r'))
        ++end;
    return declaration.substr(at, end - at);
}

// A path that ends in a separator gives an empty name, which EmbedDTDInCopy treats as a reason not
// to make a copy.
std::string FileNameOf(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

struct KindEntry {
    const char* name;
    int32_t kind;
};
// Maps the root name in the DOCTYPE to the document kind. Load compares whole names without regard
// to case, so the order of the entries does not matter.
constexpr KindEntry kKinds[] = {
    {"Transcript", kBundleDocTranscript},   {"BinderTranscriptInfo", kBundleDocBinderTranscriptInfo},
    {"ReportResult", kBundleDocReportResult}, {"Issues", kBundleDocIssues},
    {"Transcripts", kBundleDocTranscripts}, {"Bundle", kBundleDocBundle},
    {"BundleIndex", kBundleDocBundleIndex}, {"Summaries", kBundleDocSummaries},
};

struct DtdEntry {
    const char* root;
    const char* file;
};
// Maps a root name to the bare file name of its DTD; GetDocTypeText adds the folder. Several roots
// may share one file.
constexpr DtdEntry kDtds[] = {
    {"BinderTranscriptInfo", "bndr2001_02_12.dtd"},
    {"Transcript", "bndr2001_02_12.dtd"},
    {"ReportResult", "result2002_10_23.dtd"},
    {"Issues", "Issue2001_09_12.dtd"},
    {"Transcripts", "transcript2001_09_12.dtd"},
    {"Bundle", "bundle2003_07_25.dtd"},
    {"BundleIndex", "bundleindex2003_07_25.dtd"},
    {"PublishedBundles", "PublishLog2002_04_17.dtd"},
    {"TranscriptLinkData", "transcriptlinkdata2003_07_25.dtd"},
    {"TranscriptLinkList", "transcriptlinkdata2003_07_25.dtd"},
    {"Summaries", "txSummaries2010_10_11.dtd"},
};

// The DOCTYPE a line of the repaired copy gets, by the first search that
// matches the DOCTYPE line.
struct EmbedEntry {
    // The text looked for in the DOCTYPE line, with case and spaces counting.
    const char* search;
    // The root name handed to GetDocTypeText, which both selects the DTD and is written into the
    // new declaration.
    const char* root;
};
// The spaces around a name keep similar names apart: " Transcript " does not match a line with "
// Transcripts ", nor " Bundle " one with " BundleIndex ". An entry without the closing space also
// matches when the name ends the line.
constexpr EmbedEntry kEmbeds[] = {
    {" Bundle ", "Bundle"},
    {" BundleIndex ", "BundleIndex"},
    {" TranscriptLinkData ", "TranscriptLinkData"},
    {" TranscriptLinkList ", "TranscriptLinkData"},
    {" BinderTranscriptInfo", "BinderTranscriptInfo"},
    {" Transcript ", "Transcript"},
    {" ReportResult ", "ReportResult"},
    {" Issues ", "Issues"},
    {" Transcripts ", "Transcripts"},
    {" PublishedBundles ", "PublishedBundles"},
};

// The placeholder replaced once; the rest of the template and the DOCTYPE
// text are taken literally, never as a format.
std::string Instantiate(const std::string& templateText, size_t at, const std::string& docType)
{
    // The caller passes the position of "%s" as at; the 2 skips those two characters.
    return templateText.substr(0, at) + docType + templateText.substr(at + 2);
}

}  // namespace

// ---------------------------------------------------------------- templates

#define QV_XML_DECL "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n%s\r\n"
// The empty GUID is filled on demand: CPubBundleRootDoc::GetGuid creates one the first time it
// finds none.
#define QV_BUNDLE_ROOT "<Bundle GUID=\"\" Version=\"1\" ShowCoverPage=\"\">\r\n"
// Empty and zero parts all read as 0, which GetDateTime reports as an invalid date until a real
// one is stored.
#define QV_DATE_TEMPLATE "<DateTime Year=\"\" Month=\"\" Day = \"\" Hour=\"0\" Minute=\"0\" Second=\"0\"/>\r\n"

// The nesting Case, then BundleSet, is what CountBundleSetChildren walks, and SetDateTime writes
// only to a DateTime element that already exists. Moving or dropping these elements here disables
// those methods without an error.
const char kNewBundleTemplate[] =
    QV_XML_DECL QV_BUNDLE_ROOT
    "<Rariduvuv>\r\n"
    "<CompanyName></CompanyName>\r\n"
    "<Phone AreaCode=\"\" Prefix=\"\" Number=\"\"/>\r\n"
    "<Fax AreaCode=\"\" Prefix=\"\" Number=\"\"/>\r\n"
    "<Email></Email>\r\n"
    "<SchedulingPage URL=\"\"></SchedulingPage>\r\n"
    "<Client Reference=\"\"></Client>\r\n"
    "</Rariduvuv>\r\n" QV_DATE_TEMPLATE
    "<Case>\r\n"
    "<CaseDescriptor Plaintiff=\"\" Defendant=\"\" Number=\"\" Type=\"\">\r\n"
    "</CaseDescriptor>\r\n"
    "<BundleSet>\r\n"
    "</BundleSet>\r\n"
    "</Case>\r\n"
    "</Bundle>\r\n";

// Same skeleton as kNewBundleTemplate but with no Rariduvuv block and no CaseDescriptor, so code
// that starts from it must not expect to find those elements.
const char kRebuildBundleTemplate[] =
    QV_XML_DECL QV_BUNDLE_ROOT QV_DATE_TEMPLATE
    "<Case>\r\n"
    "<BundleSet>\r\n"
    "</BundleSet>\r\n"
    "</Case>\r\n"
    "</Bundle>\r\n";

namespace {

// CPubBundlePublisher::ToXMLNode fills this in, and its helpers write only to children that exist.
// A new publisher field therefore needs its element here as well, or its value is dropped
// silently.
const char kPublisherTemplate[] =
    QV_XML_DECL
    "<Bundle GUID=\"\" Version=\"0\">\r\n"
    "<Rariduvuv>\r\n"
    "<CompanyName></CompanyName>\r\n"
    "<Address></Address>\r\n"
    "<City></City>\r\n"
    "<State></State>\r\n"
    "<ZipCode></ZipCode>\r\n"
    "<Phone AreaCode=\"\" Prefix=\"\" Number=\"\"/>\r\n"
    "<Fax AreaCode=\"\" Prefix=\"\" Number=\"\"/>\r\n"
    "<Email></Email>\r\n"
    "<SchedulingPage URL=\"\"></SchedulingPage>\r\n"
    "<Client Reference=\"\"></Client>\r\n"
    "<Logo></Logo>\r\n"
    "</Rariduvuv>\r\n"
    "</Bundle>\r\n";

}  // namespace

#undef QV_XML_DECL
#undef QV_BUNDLE_ROOT
#undef QV_DATE_TEMPLATE

// ---------------------------------------------------------------- helpers

int32_t BundleDecimal(const std::string& text)
{
    // Reads leading white space, one optional sign and then digits, and stops at the first other
    // character: " 12ab" gives 12, "-7" gives -7, and an empty or non-numeric text gives 0.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap is one above INT32_MAX so that "-2147483648" still comes out exactly after the
        // negation. Capping at each digit also keeps value * 10 far inside 64 bits, however long
        // the number is.
        if (value > int64_t{INT32_MAX} + 1)
            value = int64_t{INT32_MAX} + 1;
    }
    if (negative)
        value = -value;
    // Out-of-range input saturates: "99999999999" gives INT32_MAX, and the same with a minus sign
    // gives INT32_MIN.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::string CreateNewGuidString()
{
    // The text form of the bundle items is lower case.
    return QVFC::ToAsciiLower(FormatGuid(CreateGuid()));
}

// The first existing folder wins: xmlFolder, then "data" and "html" below the program folder. The
// program folder itself is the last resort and is returned without a check, so callers must still
// test for the file they want.
std::string ChooseDTDFolder(const std::string& programFolder, const std::string& xmlFolder)
{
    if (QVFC::FolderExists(xmlFolder))
        return WithTrailingSeparator(xmlFolder);
    for (const char* sub : {"data", "html"}) {
        const std::string folder = WithTrailingSeparator(programFolder) + sub;
        if (QVFC::FolderExists(folder))
            return WithTrailingSeparator(folder);
    }
    return WithTrailingSeparator(programFolder);
}

// ---------------------------------------------------------------- CBundleXMLDoc

CBundleXMLDoc::CBundleXMLDoc() : XMLDoc(1, false) {}

CBundleXMLDoc::~CBundleXMLDoc() = default;

// Adds the document kind and the refusal of old formats to the base class load. Both depend on the
// root name in the DOCTYPE, which OnDocType records during the parse; the clearing comes first so
// that a previous document's declaration cannot decide for this one.
bool CBundleXMLDoc::Load(const std::string& path, bool preserveWhiteSpace)
{
    SDLOG_DEBUG("CBundleXMLDoc::Load");
    m_strDocType.clear();
    m_strDocTypeText.clear();
    if (!XMLDoc::Load(path, preserveWhiteSpace))
        return false;
    // A repaired copy whose DTD could not be embedded has no DOCTYPE left:
    // the file's own declaration still decides.
    if (m_strDocType.empty() && !m_strDocTypeText.empty())
        m_strDocType = FilterDocTypeName(m_strDocTypeText, DocTypeNameOf(m_strDocTypeText));
    // A document without any DOCTYPE is accepted, and m_nKind keeps the value it had.
    if (m_strDocType.empty())
        return true;
    // FilterDocTypeName puts this marker in place of the real name. The base version returns names
    // unchanged; CPubBundleXMLDoc overrides it to detect the old DTDs. The parse has already
    // succeeded here, yet the caller gets false.
    if (AsciiEqualNoCase(m_strDocType, kDeprecatedDocType)) {
        SDLOG_WARN("Refused document of an old format: " + path);
        return false;
    }
    // A name that is not in the table is no error: the load succeeds and m_nKind is left alone.
    for (const KindEntry& entry : kKinds) {
        if (AsciiEqualNoCase(m_strDocType, entry.name)) {
            m_nKind = entry.kind;
            break;
        }
    }
    return true;
}

bool CBundleXMLDoc::LoadXML(const std::string& text)
{
    // An empty loading path switches the DTD repair off in HandleReportError, since text from
    // memory has no source file to copy.
    m_strLoadingPath.clear();
    m_strDocType.clear();
    // Must be set before the parse, because OnDocType passes it to FilterDocTypeName.
    m_strDocTypeText = DocTypeDeclaration(text.substr(0, static_cast<size_t>(kDocTypeScanBytes)));
    return XMLDoc::LoadXML(text);
}

uint32_t BundleMaxXmlBytes()
{
    return g_maxXmlBytes;
}

// Returns the previous limit, so that a caller can put it back afterwards.
uint32_t SetBundleMaxXmlBytes(uint32_t bytes)
{
    return std::exchange(g_maxXmlBytes, bytes);
}

// Checks the size limits, parses the file, and if a DTD could not be used parses a second time
// from a copy with the DTD embedded. HandleReportError sets m_bReload once such a copy is ready,
// and this method then consumes the copy and resets the flag.
int32_t CBundleXMLDoc::LoadFile(const std::string& path)
{
    // The parse of a repaired copy comes back through here.
    const bool outer = !m_bReload;
    if (outer) {
        m_strRefusal.clear();
        // The parser's memory grows with the text and many times more with
        // its nodes: both are bounded before it starts.
        std::string text;
        // Only a file over the limit is refused here. Any other read failure leaves m_strRefusal
        // empty, and the parse below goes ahead and gives the result.
        const int read = ReadFileBounded(path, BundleMaxXmlBytes(), true, text);
        if (read == EFBIG) {
            m_strRefusal = "The bundle document " + path + " holds more than " + std::to_string(BundleMaxXmlBytes()) +
                           " bytes, the most a bundle document may hold.";
        } else if (read == 0 && CountXmlNodes(text.data(), text.size()) > kPexMaxXmlNodes) {
            m_strRefusal = "The bundle document " + path + " holds more than " + std::to_string(kPexMaxXmlNodes) +
                           " elements and attributes, the most a bundle document may hold.";
        }
        if (!m_strRefusal.empty()) {
            SDLOG_ERROR(m_strRefusal);
            // Returns before the parser has seen the file; m_strRefusal holds the reason in words.
            return kXMLDocFail;
        }
        // Set before the parse because HandleReportError repairs only while a loading path is
        // known. It is cleared again at the end, so that later reports do not start a repair.
        m_strLoadingPath = path;
        text.resize(std::min<size_t>(text.size(), static_cast<size_t>(kDocTypeScanBytes)));
        m_strDocTypeText = DocTypeDeclaration(text);
    }
    int32_t result = XMLDoc::LoadFile(path);
    if (!outer)
        return result;

    // The parser passes over a DTD that the catalog lacks (the document
    // loads without its IDs); such a document gets the repair that an
    // unreadable DTD asks for.
    if (!m_bReload && result >= 0) {
        // Skipped when the parser's own report has already prepared a copy, since m_bReload is
        // then true. The composed report is meant to pass the tests in HandleReportError, which
        // also want ".dtd" in the reason; a system id without it leads to no repair.
        const std::string systemId = SystemIdOf(m_strDocTypeText);
        if (!systemId.empty() && !XMLResolveDefinitionFile(systemId))
            HandleReportError(0, 0, kXMLDocFail, path, std::string(kRepairTrigger) + " '" + systemId + "'.");
    }
    // The result of parsing the copy replaces that of the first parse. m_bReload stays true until
    // the copy has been parsed, so an error in the copy cannot ask for another copy.
    if (m_bReload) {
        const std::string copy = m_strRepairCopy;
        result = XMLDoc::LoadFile(copy);
        RemoveFile(copy);
        m_strRepairCopy.clear();
        m_bReload = false;
    }
    m_strLoadingPath.clear();
    return result;
}

// The parser supplies only the name, so the declaration text comes from m_strDocTypeText. During
// the parse of a repaired copy that is still the original file's declaration, and the old DTD file
// names can be recognised even though the copy no longer mentions them.
void CBundleXMLDoc::OnDocType(const std::string& name)
{
    m_strDocType = FilterDocTypeName(m_strDocTypeText, name);
}

bool CBundleXMLDoc::HandleReportError(int32_t line, int32_t linePos, int32_t errorCode, const std::string& url,
                                      const std::string& reason)
{
    // Repairs only for a file being loaded, only once per load, and only when the reason names a
    // DTD problem. If the copy cannot be made, m_bReload stays false and the first parse's result
    // stands. The base class receives the report in either case.
    if (!m_bReload && !m_strLoadingPath.empty() && reason.find(kRepairTrigger) != std::string::npos &&
        reason.find(".dtd") != std::string::npos)
        m_bReload = EmbedDTDInCopy();
    return XMLDoc::HandleReportError(line, linePos, errorCode, url, reason);
}

// The hook for derived classes: whatever it returns becomes m_strDocType, from which Load decides
// on kind and refusal.
std::string CBundleXMLDoc::FilterDocTypeName(const std::string& /*docTypeText*/, const std::string& name)
{
    return name;
}

// A module path without a slash gives "." and thus the current folder as the program folder.
std::string CBundleXMLDoc::GetDTDFolder()
{
    const std::string module = GetModulePath();
    const size_t slash = module.rfind('/');
    const std::string programFolder = slash == std::string::npos ? "." : module.substr(0, slash);
    return ChooseDTDFolder(programFolder, XMLProgramFolder());
}

// Writes a copy of the document into its temp folder, under the same file name, with the DOCTYPE
// line replaced by one that carries the DTD inside. On success m_strRepairCopy names the copy, and
// LoadFile parses and removes it.
bool CBundleXMLDoc::EmbedDTDInCopy()
{
    const std::string source = m_strLoadingPath.empty() ? GetFileName() : m_strLoadingPath;
    const std::string name = FileNameOf(source);
    // Without a file name or a temp folder there is nowhere to put the copy, so no repair takes
    // place.
    if (name.empty() || GetTempFolderPath().empty())
        return false;
    const std::string copy = GetTempFolderPath() + "/" + name;

    std::string text;
    if (ReadFileBounded(source, kMaxDocumentBytes, true, text) != 0)
        return false;
    std::string out;
    // The extra 4096 bytes only save reallocations; out still grows when the DTD is larger.
    out.reserve(text.size() + 4096);
    bool doctypeMet = false;
    size_t at = 0;
    while (at < text.size()) {
        // One piece: through the line feed, at most kLinePiece characters.
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        // A longer line is handled in several pieces: 2500 characters become 1022, 1022 and 456.
        // Pieces are appended unchanged, so the split does not show in the copy.
        if (end - at > kLinePiece)
            end = at + kLinePiece;
        const std::string_view piece(text.data() + at, end - at);
        at = end;
        // Only the first piece containing DOCTYPE is replaced. The flag makes later ones, for
        // instance in the document's text, pass through untouched.
        if (doctypeMet || piece.find("DOCTYPE") == std::string_view::npos) {
            out.append(piece);
            continue;
        }
        // This piece is not copied. The embedded declaration takes its place, and if no entry
        // matches or GetDocTypeText returns nothing, the copy has no DOCTYPE; Load then falls back
        // on m_strDocTypeText.
        doctypeMet = true;
        for (const EmbedEntry& entry : kEmbeds) {
            if (piece.find(entry.search) != std::string_view::npos) {
                out += GetDocTypeText(entry.root);
                break;
            }
        }
    }
    if (!WriteFileWhole(copy, out)) {
        SDLOG_ERROR("Cannot write the copy of " + source + " with its DTD");
        RemoveFile(copy);
        return false;
    }
    SDLOG_DEBUG("XML file copied from " + source + " to " + copy);
    // Set only after the copy is completely written, since a true result makes LoadFile open this
    // path.
    m_strRepairCopy = copy;
    return true;
}

// Returns a bare file name, matched without regard to case. An unknown root is logged and gives an
// empty string, which GetDocTypeText passes on as an empty declaration.
std::string CBundleXMLDoc::GetDTDFileName(const std::string& rootName) const
{
    for (const DtdEntry& entry : kDtds)
        if (AsciiEqualNoCase(rootName, entry.root))
            return entry.file;
    SDLOG_ERROR("Failed to determine DTD file for " + GetFileName());
    return {};
}

// Puts the whole DTD into the declaration's internal subset, so the parser needs no external file:
// "Bundle" gives "<!DOCTYPE Bundle [", the DTD's text and "]>". Each failure returns an empty
// string, and callers carry on without a DOCTYPE.
std::string CBundleXMLDoc::GetDocTypeText(const std::string& rootName)
{
    const std::string file = GetDTDFileName(rootName);
    if (file.empty())
        return {};
    // GetDTDFolder can be overridden, so a derived class reads the same file name from its own
    // folder.
    const std::string path = StoredPathJoin(GetDTDFolder(), file);
    if (!pathfs::FileExists(StoredPath(path))) {
        SDLOG_ERROR("File not found error. " + path);
        return {};
    }
    std::string dtd;
    if (const int state = ReadFileBounded(path, kMaxDtdBytes, true, dtd); state != 0) {
        SDLOG_ERROR("Failed to read DTD file " + path + " (" + std::to_string(state) + ")");
        return {};
    }
    return "<!DOCTYPE " + rootName + " [\n" + dtd + "\n]>\n";
}

// Fills the DOCTYPE into the first "%s" of the template and loads the result through a temporary
// file. A template without that placeholder is rejected. A DTD that cannot be found does not fail
// the call: the document is then created without a DOCTYPE.
bool CBundleXMLDoc::CreateFromTemplate(const std::string& templateText, const std::string& rootName)
{
    SDLOG_DEBUG("CBundleXMLDoc::CreateFromTemplate");
    if (templateText.empty() || rootName.empty())
        return false;
    const size_t at = templateText.find("%s");
    if (at == std::string::npos)
        return false;
    const std::string text = Instantiate(templateText, at, GetDocTypeText(rootName));
    // The text goes to the document's own folder, never a shared one.
    if (GetTempFolderPath().empty() || !CreateDocument())
        return false;
    const std::string temp = GetTempFolderPath() + "/~temp.xml";
    // Read back at once and removed: it need not reach the disk.
    if (!WriteFileWhole(temp, text, true)) {
        SDLOG_ERROR("Cannot write the template file " + temp);
        RemoveFile(temp);
        return false;
    }
    // Calls LoadFile and not Load, so the limits and the DTD repair apply, but m_nKind is not set
    // and the old-format refusal does not run.
    const int32_t result = LoadFile(temp);
    RemoveFile(temp);
    return result >= 0;
}

// Finds only IDs the parser knows from the DTD, so a document loaded without its DTD can miss an
// element that carries the id. On failure element is set to null.
bool CBundleXMLDoc::FindElementByID(const std::string& id, XMLNodePtr& element) const
{
    element = NodeFromID(id);
    return element != nullptr;
}

// Takes the first child of that name, at index 0, and overwrites child with null when there is
// none.
bool CBundleXMLDoc::FindChild(XMLNodePtr node, const std::string& name, XMLNodePtr& child) const
{
    child = FindChildElement(node, name, 0);
    return child != nullptr;
}

// ---------------------------------------------------------------- CPubBundleXMLDoc

CPubBundleXMLDoc::~CPubBundleXMLDoc() = default;

// An old format needs both the root name and its matching old DTD in the declaration. Bundle with
// "Bundle2001_12_12.DTD" becomes kDeprecatedDocType, which Load refuses, while Bundle with
// "bundle2003_07_25.dtd" keeps its name.
std::string BundleFilterOldFormat(const std::string& docTypeText, const std::string& name)
{
    const std::string lower = QVFC::ToAsciiLower(docTypeText);
    if (AsciiEqualNoCase(name, "Bundle") && lower.find("bundle2001_12_12.dtd") != std::string::npos)
        return kDeprecatedDocType;
    if (AsciiEqualNoCase(name, "BundleIndex") && lower.find("bundleindex2001_12_11.dtd") != std::string::npos)
        return kDeprecatedDocType;
    return name;
}

std::string CPubBundleXMLDoc::FilterDocTypeName(const std::string& docTypeText, const std::string& name)
{
    return BundleFilterOldFormat(docTypeText, name);
}

std::string CPubBundleXMLDoc::GetDTDFolder()
{
    // The data folder comes from below (bundle/datafolder.h): asking for it
    // never makes the bundle manager.
    const std::string& folder = BundleDataFolder();
    // This one file stands for the whole set. The other DTDs are not checked here; GetDocTypeText
    // tests for the one it needs and logs when it is absent.
    if (!folder.empty() && pathfs::FileExists(StoredPath(folder + "\\" + kBundleDtdFile)))
        return folder;
    // Without the data folder's copy, the program's own DTDs: a bundle made
    // now still gets its DOCTYPE and with it its locator IDs.
    return CBundleXMLDoc::GetDTDFolder();
}

// ---------------------------------------------------------------- CPubBundleRootDoc

bool CPubBundleRootDoc::IsBundleLoaded() const { return GetRootElement() != nullptr; }

// Not a plain getter: when the attribute is empty it writes a new GUID into the document, so that
// later calls return the same one. Without a root element the result stays empty.
std::string CPubBundleRootDoc::GetGuid()
{
    std::string guid = GetAttributeValue(GetRootElement(), "GUID");
    if (guid.empty()) {
        SetNewGuid();
        guid = GetAttributeValue(GetRootElement(), "GUID");
    }
    return guid;
}

bool CPubBundleRootDoc::SetNewGuid()
{
    XMLNodePtr root = GetRootElement();
    return root && PutAttributeValue(root, "GUID", CreateNewGuidString());
}

// An empty or non-numeric attribute reads as version 0.
int32_t CPubBundleRootDoc::GetVersion() const { return BundleDecimal(GetAttributeValue(GetRootElement(), "Version")); }

void CPubBundleRootDoc::SetVersion(int32_t version)
{
    if (XMLNodePtr root = GetRootElement())
        PutAttributeValue(root, "Version", std::to_string(version));
}

// Only "TRUE", in any case, counts as true, so the empty attribute of the templates reads as
// false.
bool CPubBundleRootDoc::GetShowCoverPage() const
{
    return AsciiEqualNoCase(GetAttributeValue(GetRootElement(), "ShowCoverPage"), "TRUE");
}

void CPubBundleRootDoc::SetShowCoverPage(bool show)
{
    if (XMLNodePtr root = GetRootElement())
        PutAttributeValue(root, "ShowCoverPage", show ? "TRUE" : "FALSE");
}

COleDateTime CPubBundleRootDoc::GetDateTime() const
{
    COleDateTime date;
    // Marked invalid at once, so that the early return below hands back no date and not a default
    // one.
    date.SetStatus(COleDateTime::invalid);
    XMLNodePtr node = nullptr;
    if (!HasDocument() || !IsBundleLoaded() || !FindChild(GetRootElement(), "DateTime", node))
        return date;
    int32_t parts[6];
    bool any = false;
    const char* names[6] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};
    for (int i = 0; i < 6; ++i) {
        parts[i] = BundleDecimal(GetAttributeValue(node, names[i]));
        any = any || parts[i] != 0;
    }
    // The status is set after SetDateTime, so that the test for a non-zero part decides. With
    // Year, Month and Day empty and the rest "0", all six parts are 0 and the date is invalid.
    date.SetDateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
    // The empty template reads as no date; any number makes it one.
    date.SetStatus(any ? COleDateTime::valid : COleDateTime::invalid);
    return date;
}

// Returns true on each path, including those that store nothing: an invalid date leaves the stored
// one as it was, and a missing DateTime element is not created.
bool CPubBundleRootDoc::SetDateTime(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return true;
    XMLNodePtr node = nullptr;
    if (!FindChild(GetRootElement(), "DateTime", node))
        return true;
    PutAttributeValue(node, "Year", std::to_string(date.GetYear()));
    PutAttributeValue(node, "Month", std::to_string(date.GetMonth()));
    PutAttributeValue(node, "Day", std::to_string(date.GetDay()));
    PutAttributeValue(node, "Hour", std::to_string(date.GetHour()));
    PutAttributeValue(node, "Minute", std::to_string(date.GetMinute()));
    PutAttributeValue(node, "Second", std::to_string(date.GetSecond()));
    return true;
}

// Asks for child 0, 1, 2 and so on until one is missing: with three children, index 3 fails and
// the count is 3. Any missing level above gives 0.
int32_t CPubBundleRootDoc::CountBundleSetChildren(const char* name) const
{
    if (!IsBundleLoaded())
        return 0;
    XMLNodePtr caseNode = nullptr;
    XMLNodePtr set = nullptr;
    if (!FindChild(GetRootElement(), "Case", caseNode) || !FindChild(caseNode, "BundleSet", set))
        return 0;
    int32_t count = 0;
    while (FindChildElement(set, name, count) && count < INT32_MAX)
        ++count;
    return count;
}

int32_t CPubBundleRootDoc::GetTranscriptCount() const { return CountBundleSetChildren("BundleTranscript"); }

int32_t CPubBundleRootDoc::GetPortableExhibitCount() const
{
    return CountBundleSetChildren("BundlePortableExhibit");
}

// Advances the counter past ids already in the document: at 4, with "L-5" and "L-6" taken, it
// returns 7. The counter keeps its place, so consecutive calls give different numbers even before
// the first one is used. The bound on the loop keeps the increment from overflowing.
int32_t CPubBundleRootDoc::NextLocatorId()
{
    while (m_nLocatorCounter < INT32_MAX) {
        ++m_nLocatorCounter;
        if (!NodeFromID("L-" + std::to_string(m_nLocatorCounter)))
            return m_nLocatorCounter;
    }
    return m_nLocatorCounter;
}

// ---------------------------------------------------------------- elements

CBundleXMLElementPtr BuildElementFromTemplate(const std::string& templateText,
                                              std::initializer_list<const char*> path)
{
    // Owns the document until the end. An early return frees it together with its nodes, so node
    // must not outlive doc.
    auto doc = std::make_unique<CPubBundleXMLDoc>();
    if (!doc->CreateFromTemplate(templateText, "Bundle"))
        return nullptr;
    XMLNodePtr node = doc->GetRootElement();
    // Descends one level per name, taking the first matching child each time; an empty path yields
    // the root element.
    for (const char* step : path) {
        node = doc->FindChildElement(node, step, 0);
        if (!node)
            return nullptr;
    }
    // Needed for an empty path, where the loop tests nothing and the root itself may be null.
    if (!node)
        return nullptr;
    // The document moves into the element along with the node, which keeps the node's owner alive
    // as long as the element.
    return std::make_unique<CBundleXMLElement>(std::move(doc), node);
}

// ---------------------------------------------------------------- publisher

namespace {

std::string ChildText(const XMLDoc& doc, XMLNodePtr parent, const char* name)
{
    return doc.GetNodeText(doc.FindChildElement(parent, name, 0));
}

// The prefix comes before the area code: Prefix "1", AreaCode "212" and Number "5550100" give
// "1(212)5550100". An empty area code leaves out the brackets as well.
std::string PhoneText(const XMLDoc& doc, XMLNodePtr parent, const char* name)
{
    XMLNodePtr phone = doc.FindChildElement(parent, name, 0);
    if (!phone)
        return {};
    std::string text = doc.GetAttributeValue(phone, "Prefix");
    const std::string area = doc.GetAttributeValue(phone, "AreaCode");
    if (!area.empty())
        text += "(" + area + ")";
    return text + doc.GetAttributeValue(phone, "Number");
}

// A missing child is skipped without notice, so the template decides which values can be stored.
void SetChildText(XMLDoc& doc, XMLNodePtr parent, const char* name, const std::string& text)
{
    if (XMLNodePtr child = doc.FindChildElement(parent, name, 0))
        doc.SetNodeText(child, text);
}

void SetChildAttribute(XMLDoc& doc, XMLNodePtr parent, const char* name, const char* attribute,
                       const std::string& value)
{
    if (XMLNodePtr child = doc.FindChildElement(parent, name, 0))
        doc.PutAttributeValue(child, attribute, value);
}

}  // namespace

// A null node leaves the fields as they were initialised, so a bundle without this block gives an
// empty publisher.
CPubBundlePublisher::CPubBundlePublisher(const XMLDoc& doc, XMLNodePtr rariduvuv)
{
    if (!rariduvuv)
        return;
    strCompanyName = ChildText(doc, rariduvuv, "CompanyName");
    strAddress = ChildText(doc, rariduvuv, "Address");
    strCity = ChildText(doc, rariduvuv, "City");
    strState = ChildText(doc, rariduvuv, "State");
    strZipCode = ChildText(doc, rariduvuv, "ZipCode");
    strPhone = PhoneText(doc, rariduvuv, "Phone");
    strFax = PhoneText(doc, rariduvuv, "Fax");
    strEmail = ChildText(doc, rariduvuv, "Email");
    strSchedulingPage = doc.GetAttributeValue(doc.FindChildElement(rariduvuv, "SchedulingPage", 0), "URL");
    strLogo = ChildText(doc, rariduvuv, "Logo");
}

// Builds a separate document from kPublisherTemplate and returns its Rariduvuv element together
// with that document. Null means that the template could not be loaded.
CBundleXMLElementPtr CPubBundlePublisher::ToXMLNode() const
{
    CBundleXMLElementPtr element = BuildElementFromTemplate(kPublisherTemplate, {"Rariduvuv"});
    if (!element)
        return nullptr;
    // A reference into the element, valid only while element lives; the edits below therefore show
    // in what is returned.
    XMLDoc& doc = element->GetDocument();
    XMLNodePtr node = element->GetNode();
    SetChildText(doc, node, "CompanyName", strCompanyName);
    SetChildText(doc, node, "Address", strAddress);
    SetChildText(doc, node, "City", strCity);
    SetChildText(doc, node, "State", strState);
    SetChildText(doc, node, "ZipCode", strZipCode);
    SetChildText(doc, node, "Email", strEmail);
    SetChildText(doc, node, "Logo", strLogo);
    // The whole number travels in Number, so it reads back unchanged.
    SetChildAttribute(doc, node, "Phone", "Number", strPhone);
    SetChildAttribute(doc, node, "Fax", "Number", strFax);
    SetChildAttribute(doc, node, "SchedulingPage", "URL", strSchedulingPage);
    return element;
}

