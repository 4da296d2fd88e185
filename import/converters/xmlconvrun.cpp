/*
 * Keeps the state of one running XML conversion: the page writer, the log, the progress display
 * and the lookups by name and ID into the loaded document. A derived run calls OpenOutput, then
 * BeginProgress, then UpdateProgress and WritePage as it goes; CloseOutput ends a good run and
 * AbandonOutput a failed one. The open flags record what still needs closing, so the closing calls
 * may be repeated and the destructor can release what an early return left behind.
 */
#include "import/converters/xmlconvrun.h"

#include "transcript/txpage.h"
#include "util/xerr.h"

#include <libxml/tree.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

CXmlConversionRun::CXmlConversionRun(const SXmlRunSetup& setup) : m(setup) {}

CXmlConversionRun::~CXmlConversionRun()
{
    EndProgress();
    if (m_writerOpen)
        m_writer.Abandon();
    if (m_logOpen)
        (void)m_log.Close();  // nothing is written into the run's log, and a destructor has no one to tell
}

uint32_t CXmlConversionRun::TodayPacked()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions: 5 March 2024 gives 2024 <<
    // 16 | 3 << 8 | 5, which is 0x07E80305.
    return uint32_t(local.tm_year + 1900) << 16 | uint32_t(local.tm_mon + 1) << 8 | uint32_t(local.tm_mday);
}

int32_t CXmlConversionRun::ReadDecimal(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        value = value * 10 + (*text - '0');
        // Past the 32-bit range the value is pinned at 2147483648, so a digit string of any length
        // cannot overflow the 64-bit sum. The pin is one above INT32_MAX, so "-99999999999" still
        // ends as exactly INT32_MIN.
        if (value > INT32_MAX)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool CXmlConversionRun::IsNamed(XMLNodePtr node, const char* name)
{
    // An element in a default namespace has a null prefix and matches; one with a prefix does not,
    // even when its local name is the same.
    return node != nullptr && node->type == XML_ELEMENT_NODE && (node->ns == nullptr || node->ns->prefix == nullptr) &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

int32_t CXmlConversionRun::AttrInt(XMLNodePtr node, const char* name) const
{
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return 0;
    for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next) {
        if ((attr->ns != nullptr && attr->ns->prefix != nullptr) ||
            std::strcmp(reinterpret_cast<const char*>(attr->name), name) != 0)
            continue;
        // A plain value: its digits are the same bytes in any encoding.
        if (attr->children != nullptr && attr->children->next == nullptr && attr->children->type == XML_TEXT_NODE)
            return ReadDecimal(reinterpret_cast<const char*>(attr->children->content));
        // Reached when the value is empty or is not a single text node, as with an entity
        // reference inside it.
        return ReadDecimal(GetAttributeValue(node, name));
    }
    return 0;
}

XMLNodePtr CXmlConversionRun::FindNamedChild(XMLNodePtr node, const char* name) const
{
    if (node == nullptr)
        return nullptr;
    for (XMLNodePtr child = node->children; child != nullptr; child = child->next)
        if (IsNamed(child, name))
            return child;
    return nullptr;
}

XMLNodePtr CXmlConversionRun::FindById(const std::string& id)
{
    if (XMLNodePtr found = NodeFromID(id))
        return found;
    // Built once and then kept, so the document tree must not change after the first lookup that
    // gets here.
    if (!m_ids) {
        m_ids = std::make_unique<std::unordered_map<std::string, XMLNodePtr>>();
        XMLNodePtr node = GetRootElement();
        // Document order, first ID wins; an iterative walk (deep documents
        // must not exhaust the stack).
        while (node != nullptr) {
            if (node->type == XML_ELEMENT_NODE && HasAttribute(node, "ID"))
                m_ids->emplace(GetAttributeValue(node, "ID"), node);
            if (node->children != nullptr && node->type == XML_ELEMENT_NODE) {
                node = node->children;
                continue;
            }
            // Climbs to the nearest ancestor with a next sibling. The root's parent is the
            // document node, not an element, which ends the walk.
            while (node != nullptr && node->next == nullptr)
                node = node->parent != nullptr && node->parent->type == XML_ELEMENT_NODE ? node->parent : nullptr;
            if (node != nullptr)
                node = node->next;
        }
    }
    const auto it = m_ids->find(id);
    return it == m_ids->end() ? nullptr : it->second;
}

bool CXmlConversionRun::OpenOutput()
{
    if (!m_writer.Create(m.output))
        return false;
    m_writerOpen = true;
    if (m.log && !m_logOpen) {
        XErrClear();
        if (m_log.Open(m.logFile, kXFileReadWrite | kXFileShareExclusive) ||
            m_log.Open(m.logFile, kXFileReadWrite | kXFileShareExclusive | kXFileCreate)) {
            (void)m_log.Seek(0, 2);  // nothing is written into the log, so where it stands does not matter
            m_logOpen = true;
        } else {
            // A log that cannot be had never stops the conversion.
            if (m.wizard != nullptr)
                XErrShowMessage();
            XErrClear();
            // Turned off for the rest of the run, so another OpenOutput does not try the log
            // again.
            m.log = false;
        }
    }
    return true;
}

bool CXmlConversionRun::CloseOutput()
{
    if (m_logOpen) {
        (void)m_log.Close();  // nothing is written into the log; the writer's Finish answers for the output
        m_logOpen = false;
    }
    if (!m_writerOpen)
        return true;
    // Cleared before Finish, so a failed Finish is not followed by an Abandon from AbandonOutput
    // or the destructor.
    m_writerOpen = false;
    return m_writer.Finish();
}

void CXmlConversionRun::AbandonOutput()
{
    if (m_logOpen) {
        (void)m_log.Close();  // nothing is written into the log, and the output is abandoned
        m_logOpen = false;
    }
    if (m_writerOpen) {
        m_writer.Abandon();
        m_writerOpen = false;
    }
}

bool CXmlConversionRun::BeginProgress(int32_t pageCount)
{
    if (m.progress == nullptr || m_progressShown)
        return true;
    m_pageCountForBar = pageCount < 0 ? 0 : pageCount;
    if (!m.progress->Begin(m.wizard, m.source, m_firstPageNumber, m_linesPerPage, m_pageCountForBar)) {
        XErrReport("XERR_OUTOFMEMORY");
        return false;
    }
    // Set before the first Update, so that a cancel at that point still leaves EndProgress a
    // display to close.
    m_progressShown = true;
    if (!m.progress->Update(m_firstPageNumber, 1, 1, 0))
        m_cancelled = true;
    return !m_cancelled;
}

bool CXmlConversionRun::UpdateProgress(int32_t pageIndex, int32_t line, int32_t pageNumber)
{
    if (!m_progressShown)
        return !m_cancelled;
    const int32_t position = pageIndex > m_pageCountForBar ? m_pageCountForBar : pageIndex;
    if (!m.progress->Update(pageNumber, line == 0 ? 1 : line, m_pagesWritten, position))
        m_cancelled = true;
    return !m_cancelled;
}

void CXmlConversionRun::EndProgress()
{
    if (!m_progressShown)
        return;
    // the run is over: a cancel now has nothing left to stop
    (void)m.progress->Update(m_firstPageNumber, 1, m_pagesWritten, m_pageCountForBar);
    m.progress->End();
    m_progressShown = false;
}

bool CXmlConversionRun::WritePage(CTranscriptPage& page)
{
    if (!m_writer.Writer().WritePage(page))
        return false;
    // Counts only pages the writer took; CBinderXmlRun::ReadPage uses the count as the next page's
    // index.
    ++m_pagesWritten;
    return true;
}

void CXmlConversionRun::Refuse(const char* fmt, const std::string& a1, const std::string& a2)
{
    XErrSetError(kXmlParseErrorCode, fmt, a1.c_str(), a2.c_str());
}
