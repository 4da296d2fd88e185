/*
 * Cuts a document's body into short lines that remember their page and character offsets. Open
 * takes the page XML and the word-offset XML out of the package and OpenFiles loads them;
 * ParseParagraphs needs both open. It splits the paragraphs into chunks of at most 80 characters,
 * which StoreLine saves, without the stripped character if so constructed. FindLine and GetLine
 * then answer by index, and ParagraphLine::OffsetOf leads from a character of a stored line back
 * to the document.
 */
#include "docviewer/viewertechlines.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/pexfile.h"
#include "docviewer/vtdetail_p.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace {

constexpr size_t kLineLength = 80;
constexpr char kStrippedChar = '\x06';

uint32_t Clamp32(uint64_t value)
{
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

}  // namespace

// Adds the characters stripped at or before the index. Example: "ab", two stripped characters and
// "cd" from offset 100 are stored as "abcd" with removed {(2, 2)}; index 1 gives 101 and index 2
// gives 100 + 2 + 2 = 104. The early break relies on removed being in ascending order, as
// StoreLine builds it.
uint32_t ParagraphLine::OffsetOf(size_t index) const
{
    uint64_t offset = uint64_t{firstOffset} + index;
    for (const auto& [at, count] : removed) {
        if (at > index)
            break;
        offset += count;
    }
    return Clamp32(offset);
}

CViewerTechLines::CViewerTechLines(bool strip) : m_bStrip(strip)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
}

CViewerTechLines::~CViewerTechLines()
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    Close();
}

bool CViewerTechLines::Open(const std::string& path)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    Close();
    m_path = path;
    std::unique_ptr<CPEXFile> pex;
    try {
        pex = CPEXFileFactory::OpenTextPEXFile(path);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPDebug(e->GetDevString());
    }
    std::string pageXml, wordXml;
    if (pex == nullptr || !pex->GetPageMLFile(pageXml) || !pex->GetOcrFile(wordXml))
        return false;
    // Both files are read whole before the package (and its extraction
    // folder) goes.
    const bool opened = OpenFiles(pageXml, wordXml, path);
    m_path = path;
    return opened;
}

// The page information comes first because the word information is opened against it. A failure
// can leave the page information open and the path set; Close clears both.
bool CViewerTechLines::OpenFiles(const std::string& pageXmlPath, const std::string& wordXmlPath,
                                 const std::string& path)
{
    Close();
    m_path = path;
    if (!m_pageInfo.Open(pageXmlPath, false)) {
        SDLogPPErrorF("Unable to open %s.", pageXmlPath.c_str());
        return false;
    }
    m_entryOfOrdinal.clear();
    const std::vector<SPageInfoEntry>& entries = m_pageInfo.GetEntries();
    // emplace keeps the first entry when an ordinal occurs twice.
    for (size_t i = 0; i < entries.size(); ++i)
        m_entryOfOrdinal.emplace(entries[i].ordinal, i);
    bool words = false;
    try {
        words = m_wordInfo.OpenOffsetXML(wordXmlPath, &m_pageInfo, false);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPDebug(e->GetDevString());
    }
    if (!words) {
        SDLogPPErrorF("Unable to open %s.", wordXmlPath.c_str());
        return false;
    }
    return true;
}

void CViewerTechLines::Close()
{
    // Closed before the page information, which it was given a pointer to when it was opened.
    if (m_wordInfo.IsOpen())
        m_wordInfo.Close();
    if (m_pageInfo.IsOpen())
        m_pageInfo.Close();
    m_path.clear();
}

const SPageInfoEntry* CViewerTechLines::EntryOf(uint16_t ordinal) const
{
    const auto it = m_entryOfOrdinal.find(ordinal);
    return it == m_entryOfOrdinal.end() ? nullptr : &m_pageInfo.GetEntries()[it->second];
}

// The offsets span the raw text, stripped characters included. Each run of them becomes one entry
// in removed: its position in the shortened text and its length.
void CViewerTechLines::StoreLine(std::string_view text, uint64_t first, uint64_t last, uint16_t page)
{
    ParagraphLine line;
    line.firstOffset = Clamp32(first);
    line.lastOffset = Clamp32(last);
    line.page = page;
    if (m_bStrip && text.find(kStrippedChar) != std::string_view::npos) {
        line.text.reserve(text.size());
        for (const char c : text) {
            if (c != kStrippedChar) {
                line.text += c;
                continue;
            }
            const auto at = static_cast<uint32_t>(line.text.size());
            if (!line.removed.empty() && line.removed.back().first == at)
                ++line.removed.back().second;
            else
                line.removed.emplace_back(at, 1);
        }
    } else {
        line.text.assign(text);
    }
    m_ParagraphLines.push_back(std::move(line));
}

// A paragraph reaches up to the next one's offset, the last one up to endOffset. One that begins
// before startOffset is skipped whole, and the first that begins after endOffset ends the loop,
// which relies on ascending offsets.
bool CViewerTechLines::ParseParagraphs(uint32_t startOffset, uint32_t endOffset)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    if (!IsOpen()) {
        SDLogPPError("The Page.xml or OCR.xml file has not been opened.  Unable to parse paragraphs.");
        return false;
    }
    const CViewerTechWordList paragraphs = m_wordInfo.GetWordList();
    uint32_t highest = 0;
    // Notes the index of the next line to be stored when a higher page first appears, even if that
    // chunk lies outside the body and is not stored. The entry added after the loop marks the end
    // of the highest page.
    auto notePage = [&](uint16_t page) {
        if (page > highest) {
            highest = page;
            m_pageMap[page] = m_ParagraphLines.size();
        }
    };

    for (size_t i = 0; i < paragraphs.size(); ++i) {
        const uint32_t s = paragraphs[i].offset;
        const uint32_t e = i + 1 < paragraphs.size() ? paragraphs[i + 1].offset : endOffset;
        if (e < s)
            continue;
        if (s > endOffset)
            break;
        if (s < startOffset || startOffset >= e)
            continue;
        const std::string_view text = e != s ? std::string_view(paragraphs[i].text) : std::string_view();

        // Kept in 64 bits so that adding lengths near the top of the 32-bit range cannot wrap;
        // Clamp32 narrows it for look-ups.
        uint64_t at = s;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t length = std::min(kLineLength, text.size() - pos);
            const uint16_t page = m_pageInfo.GetPage(Clamp32(at));
            if (page != m_pageInfo.GetPage(Clamp32(at + length - 1))) {
                // Ends on its page's last offset; a page whose last offset
                // lies before the chunk (gaps, overlaps) still lets it take
                // one character.
                if (const SPageInfoEntry* entry = EntryOf(page)) {
                    // Example: at 100 on a page ending at 120 leaves 21 characters. The fallback
                    // of 1 keeps the length above zero, without which the loop would not advance.
                    const uint64_t toPageEnd = entry->lastOffset >= at ? entry->lastOffset - at + 1 : 1;
                    length = static_cast<size_t>(std::min<uint64_t>(length, toPageEnd));
                }
            }
            // Only a full chunk is cut back to its last blank, which stays with the line: a blank
            // at index 75 gives 76 characters. Without a blank the word is split at 80.
            if (length == kLineLength) {
                const size_t blank = text.substr(pos, length).rfind(' ');
                if (blank != std::string_view::npos)
                    length = blank + 1;
            }
            const bool inBody = m_pageInfo.IsOffsetInBody(Clamp32(at));
            notePage(page);
            if (inBody)
                StoreLine(text.substr(pos, length), at, at + length - 1, page);
            pos += length;
            at += length;
            if (at > endOffset)
                break;
        }
        // Offsets the text does not fill become one "\n" line: "Hello" at 0 with the next
        // paragraph at 6 gives a line for 0 to 4 and a "\n" at 5.
        if (at < e) {
            const auto next = static_cast<uint32_t>(at);
            if (m_pageInfo.IsOffsetInBody(next)) {
                const uint16_t page = m_pageInfo.GetPage(next);
                notePage(page);
                StoreLine("\n", next, next, page);
            }
        }
    }
    m_pageMap[highest + 1] = m_ParagraphLines.size();
    SDLogPPDebugF("%d lines have been parsed from file %s.", static_cast<int>(m_ParagraphLines.size()),
                  m_path.c_str());
    SDLogPPDebugF("%d pages have been identified from %s.", static_cast<int>(m_pageMap.size()), m_path.c_str());
    return true;
}

ParagraphLine CViewerTechLines::GetLine(size_t index) const
{
    if (const ParagraphLine* line = FindLine(index))
        return *line;
    VT_LOG_DEBUGF("The requested line index is larger than m_ParagraphLines.size().");
    ThrowSDExceptionFn(kSDErrorInvalidData, "Unable to return the requested line line.", nullptr, "ViewerTechLines",
                       __LINE__, false);
}

// The pointer leads into the vector, so it holds only until lines are added; GetLine hands out a
// copy and throws where this answers null.
const ParagraphLine* CViewerTechLines::FindLine(size_t index) const
{
    return index < m_ParagraphLines.size() ? &m_ParagraphLines[index] : nullptr;
}
