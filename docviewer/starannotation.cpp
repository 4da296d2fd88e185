#include "docviewer/starannotation.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "docviewer/vtdetail_p.h"
#include "base/lascii.h"
#include "foundation/lxmlescape.h"
#include "platform/codepage/codepage.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xmldoc.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

CStarAnnotation::CStarAnnotation(uint32_t startPos, uint32_t endPos, int32_t user, int32_t data,
                                 const std::string& linkText)
    : m_nStartPos(startPos), m_nEndPos(endPos), m_nUser(user), m_nData(data), m_text(CleanLinkText(linkText))
{
}

CStarAnnotation::~CStarAnnotation()
{
    m_nStartPos = m_nEndPos = 0;
    m_nUser = m_nData = 0;
}

CStarAnnotation& CStarAnnotation::Assign(const CStarAnnotation& other)
{
    m_nStartPos = other.GetStartPos();
    m_nEndPos = other.GetEndPos();
    m_nUser = other.GetUser();
    m_nData = other.GetData();
    m_text = other.GetText();
    return *this;
}

bool CStarAnnotation::IsEqual(const CStarAnnotation& other) const
{
    return m_nStartPos == other.GetStartPos() && m_nEndPos == other.GetEndPos() && m_nUser == other.GetUser() &&
           m_nData == other.GetData() && m_text == other.GetText();
}

bool CStarAnnotation::IsStarLink(const std::string& linkText)
{
    return linkText.compare(0, std::strlen(kLinkPrefix), kLinkPrefix) == 0;
}

std::string CStarAnnotation::CleanLinkText(const std::string& linkText)
{
    const size_t prefix = std::strlen(kLinkPrefix);
    std::string text = linkText.size() > prefix ? linkText.substr(prefix) : std::string();
    for (char& c : text)
        if (c == '+')
            c = ' ';
    static constexpr const char kCiteAs[] = "(Cite as:";
    for (size_t at = text.find(kCiteAs); at != std::string::npos; at = text.find(kCiteAs, at + 1))
        text.replace(at, sizeof kCiteAs - 1, " ");
    text = vtdetail::TrimWhite(text);
    if (!text.empty() && text.back() == ')')
        text.pop_back();
    return vtdetail::TrimWhite(text);
}

bool AddStarAnnotation(CStarAnnotationList& list, uint32_t startPos, uint32_t endPos, int32_t user, int32_t data,
                       const std::string& linkText)
{
    if (!CStarAnnotation::IsStarLink(linkText))
        return false;
    list.push_back(std::make_unique<CStarAnnotation>(startPos, endPos, user, data, linkText));
    return true;
}

// ------------------------------------------------------------ XML file

namespace {

void LogOpenFailure(const std::string& path, int error, int line)
{
    if (SDLoggingAtLevel(3))
        SDLogPPError(SDLocatedText("Failed to open file stream for " + path + " GetLastError() = " +
                                       std::to_string(error),
                                   __FILE__, line, "bool CStarAnnotationXMLFile::Save(const std::string&, const "
                                                   "CStarAnnotationList&)"));
}

}  // namespace

std::string CStarAnnotationXMLFile::Format(const CStarAnnotationList& annotations)
{
    std::string text = "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n<StarAnnotations>\r\n";
    for (const auto& a : annotations) {
        text += vtdetail::Format("  <StarAnnot StartPos=\"%d\" EndPos=\"%d\" User=\"%d\" Data=\"%d\">",
                                 static_cast<int32_t>(a->GetStartPos()), static_cast<int32_t>(a->GetEndPos()),
                                 a->GetUser(), a->GetData());
        QVFC::AppendXmlEscaped(text, a->GetText(), QVFC::XmlEscapeRules{});
        text += "</StarAnnot>\r\n";
    }
    text += "</StarAnnotations>\r\n";
    return text;
}

bool CStarAnnotationXMLFile::Save(const std::string& path, const CStarAnnotationList& annotations)
{
    namespace fs = platform::fs;
    const pathfs::FilePath native{StoredPath(path)};
    // Its callers make the file first; a missing one is their failure, not
    // a file to create.
    const int fd = pathfs::Open(native, O_RDWR, 0);
    if (fd < 0) {
        LogOpenFailure(path, errno, __LINE__);
        return false;
    }
    (void)fs::Current().Close(fd);  // opened only to see that the file is there; nothing was written through it
    // Written whole beside the old file and renamed over it: a shorter list
    // leaves no old bytes behind, and a failure leaves the old file.
    const std::string text = Format(annotations);
    if (const int e = pathfs::ReplaceFileContents(native, text.data(), text.size()); e != 0) {
        LogOpenFailure(path, e, __LINE__);
        return false;
    }
    return true;
}

bool CStarAnnotationXMLFile::Load(const std::string& path, CStarAnnotationList& annotations)
{
    SDLogPPDebug("bool CStarAnnotationXMLFile::Load(const std::string&, CStarAnnotationList&)");
    XMLDoc doc;
    if (!doc.Load(path)) {
        SDLOG_ERROR("Failed to open XML file " + path);
        return false;
    }
    try {
        for (XMLNodePtr node : doc.GetChildNodes(doc.GetRootElement())) {
            if (!QVFC::AsciiEqualNoCase(doc.GetNodeName(node), "StarAnnot"))
                continue;
            auto annotation = std::make_unique<CStarAnnotation>();
            annotation->SetStartPos(vtdetail::CrtDecimalU32(doc.GetAttributeValue(node, "StartPos")));
            annotation->SetEndPos(vtdetail::CrtDecimalU32(doc.GetAttributeValue(node, "EndPos")));
            annotation->SetUser(vtdetail::CrtDecimal(doc.GetAttributeValue(node, "User")));
            annotation->SetData(vtdetail::CrtDecimal(doc.GetAttributeValue(node, "Data")));
            annotation->SetText(doc.GetNodeText(node));
            annotations.push_back(std::move(annotation));
        }
    } catch (CSDException* caught) {
        ReportSDException(TakeException(caught).release(), nullptr, true);
        return false;
    }
    return true;
}
