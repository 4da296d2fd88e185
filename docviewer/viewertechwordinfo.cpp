/*
 * Returns the text, the word or the word with its context at a document offset, out of the parsed
 * word list. OpenOffsetXML has to succeed first; otherwise Check raises. GetLineWords does the
 * searching: it joins the entries around an offset and reports where the first one starts.
 * GetText, GetWord and GetWordWithContext call it and index the joined text by their offset minus
 * that start.
 */
#include "docviewer/viewertechwordinfo.h"

#include "base/sdexception.h"
#include "docviewer/vtdetail_p.h"

#include <algorithm>

namespace {

constexpr const char* kGetWordClosed = "Call to GetWord made when word information is not available or open.";
constexpr const char* kGetWordWithContextClosed =
    "Call to GetWordWithContext made when word information is not available or open.";
constexpr const char* kGetLineWordsClosed =
    "Call to GetLineWords made when word information is not available or open.";

// The C runtime's classification in its default locale: bytes above 0x7F
// are neither.
bool IsSpace(char c)
{
    // The range covers tab, line feed, vertical tab, form feed and carriage return. Bytes above
    // 0x7F fail both tests whether char is signed or not.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

[[noreturn]] void Raise(const std::string& text, const char* file, int line)
{
    ThrowSDExceptionFn(kSDErrorInvalidData, text.c_str(), nullptr, file, static_cast<unsigned long>(line), true);
}

}  // namespace

bool CViewerTechWordInfo::OpenOffsetXML(const std::string& xmlPath, IViewerTechPageInfo* pageInfo, bool deleteFile)
{
    // Checked before anything is assigned, so a null argument leaves an already open word list as
    // it was.
    if (!pageInfo) {
        VT_LOG_ERRORF("CViewerTechWordInfoParser unable to open xml file.");
        return false;
    }
    m_pPageInfo = pageInfo;
    const bool opened = CViewerTechWordInfoParser::Open(xmlPath, deleteFile);
    // Worked out again after each load because the binary searches in GetLineWords are valid only
    // on ascending offsets. Equal offsets still count as ascending.
    m_bAscending = std::is_sorted(m_words.begin(), m_words.end(),
                                  [](const SViewerTechWord& a, const SViewerTechWord& b) { return a.offset < b.offset; });
    return opened;
}

bool CViewerTechWordInfo::Open(std::string /*xmlPath*/, bool /*deleteFile*/)
{
    // This form brings no page information, without which Check would raise, so it refuses;
    // OpenOffsetXML is the way in.
    return false;
}

void CViewerTechWordInfo::Close()
{
    CViewerTechWordInfoParser::Close();
    m_pPageInfo = nullptr;
}

void CViewerTechWordInfo::Check(const char* text) const
{
    if (!m_bOpen || !m_pPageInfo)
        ThrowSDExceptionFn(kSDErrorInvalidData, text, nullptr, __FILE__, __LINE__, true);
}

void CViewerTechWordInfo::GetLineWords(uint32_t start, uint32_t end, uint32_t& lineStart, std::string& words,
                                       uint32_t startIndex, bool lineBreaks)
{
    SDLOG_DEBUG("void CViewerTechWordInfo::GetLineWords(uint32_t, uint32_t, uint32_t&, std::string&, uint32_t, bool)");
    // Cleared before the check, so that the caller's string is empty also when the check raises.
    words.clear();
    Check(kGetLineWordsClosed);

    const size_t n = m_words.size();
    // For an empty list these two values make the test below reject any start, so the n - 1
    // further down cannot wrap. The end is summed in 64 bits because an offset near the 32-bit
    // limit plus its text length could overflow. The position just behind the last character is
    // still accepted.
    const uint32_t first = n ? m_words.front().offset : 0xFFFFFFFFu;
    const uint64_t lastEnd = n ? uint64_t{m_words.back().offset} + m_words.back().text.size() : 0;
    // lineStart is not set on this path. The callers here start it at 0, so an offset above 0
    // exceeds the empty text and makes them raise, while offset 0 gives an empty result.
    if (start < first || start > lastEnd) {
        VT_LOG_ERRORF("CViewerTechWordInfo::GetLineWords unable to location dwStart.");
        return;
    }

    // The first entry at or after start (from startIndex on), and the
    // offset of the one before it (0 when none was passed).
    size_t i = startIndex;
    uint32_t previous = 0;
    if (m_bAscending) {
        if (i < n) {
            const auto it = std::lower_bound(m_words.begin() + static_cast<ptrdiff_t>(i), m_words.end(), start,
                                             [](const SViewerTechWord& w, uint32_t s) { return w.offset < s; });
            const size_t found = static_cast<size_t>(it - m_words.begin());
            if (found > i)
                previous = m_words[found - 1].offset;
            i = found;
        }
    } else {
        while (i < n && m_words[i].offset < start) {
            previous = m_words[i].offset;
            ++i;
        }
    }
    // A start behind the last entry's offset runs past the list and is brought back to the last
    // entry. With entries at 0, 10 and 20 and start 25, i becomes 2 and previous is 20, so the
    // step below moves on to 1 and the text begins at 10. Callers must therefore use lineStart and
    // not assume the nearest entry.
    if (i >= n)
        i = n - 1;
    // start usually lies inside the entry before.
    if (i != 0 && start > previous && m_words[i].offset != start)
        --i;

    lineStart = m_words[i].offset;

    // Every entry from i on that starts at or before end.
    size_t last = i + 1;
    // Entry i is taken whatever end is. An entry starting exactly at end is included: with entries
    // at 0, 6 and 12, i at 0 and end 12, last becomes 3.
    if (m_bAscending) {
        last = static_cast<size_t>(std::upper_bound(m_words.begin() + static_cast<ptrdiff_t>(last), m_words.end(), end,
                                                    [](uint32_t e, const SViewerTechWord& w) { return e < w.offset; }) -
                                   m_words.begin());
    } else {
        while (last < n && m_words[last].offset <= end)
            ++last;
    }

    for (size_t k = i; k < last; ++k) {
        for (const char c : m_words[k].text)
            if (c != kFillerChar)
                words += c;
        if (lineBreaks)
            words += '\n';
    }
    if (SDLoggingAtLevel(0))
        SDLogPPDebugF("CViewerTechWordInfo::GetLineWords complete dwLineStartOffset (%d) czWords (%s)",
                      static_cast<int>(lineStart), words.c_str());
}

void CViewerTechWordInfo::GetText(uint32_t start, uint32_t end, std::string& text, uint32_t startIndex,
                                  bool lineBreaks, bool clean)
{
    Check(kGetWordClosed);
    uint32_t lineStart = 0;
    std::string words;
    GetLineWords(start, end, lineStart, words, startIndex, lineBreaks);
    const uint32_t idx = start - lineStart;
    // An index equal to the size passes and gives empty text. If startIndex lies so far on that
    // lineStart is above start, the unsigned difference wraps to a huge value and is raised here
    // as well.
    if (idx > words.size())
        Raise(vtdetail::Format("Call to GetText failed: Unable to find test at position %d. (%s)",
                               static_cast<int>(start), words.c_str()),
              __FILE__, __LINE__);
    // Here end is exclusive, unlike in GetLineWords. For start 12, end 20, lineStart 10 and 15
    // characters collected, idx is 2 and the length is the smaller of 8 and 13.
    const size_t length = std::min<size_t>(end - start, words.size() - idx);
    text = words.substr(idx, length);
    if (clean) {
        for (char& c : text) {
            // The cast matters where char is signed: the byte 0xA0 would be negative and match no
            // label. Each replacement is one byte for one, so the length does not change.
            switch (static_cast<unsigned char>(c)) {
            case '\n':
            case '\r':
            case 0xA0:
                c = ' ';
                break;
            case 0x93:
                c = '"';
                break;
            case 0x91:
                c = '\'';
                break;
            default:
                break;
            }
        }
    }
}

// Reads from idx to the first white space after a letter or digit. Other characters wait in
// pending and join the word only when a letter or digit follows: "don't, x" gives "don't", without
// the comma. Characters before the first letter or digit, blanks included, are kept, so the result
// is an unbroken piece of words starting at idx. Without any letter or digit it is empty.
std::string CViewerTechWordInfo::ScanWord(const std::string& words, size_t idx)
{
    std::string word;
    std::string pending;
    for (size_t k = idx; k < words.size(); ++k) {
        const char c = words[k];
        if (!word.empty() && IsSpace(c))
            break;
        if (IsAlnum(c)) {
            word += pending;
            pending.clear();
            word += c;
        } else {
            pending += c;
        }
    }
    return word;
}

void CViewerTechWordInfo::GetWord(uint32_t offset, std::string& word)
{
    GetWord(offset, uint32_t{1}, word);
}

void CViewerTechWordInfo::GetWord(uint32_t offset, uint32_t length, std::string& word)
{
    Check(kGetWordClosed);
    uint32_t lineStart = 0;
    std::string words;
    // The length only decides how many entries are collected; it does not cut the word. The scan
    // starts at the offset itself, so an offset three characters into "contract" gives "tract".
    GetLineWords(offset, offset + length, lineStart, words, 0, false);
    const uint32_t idx = offset - lineStart;
    if (idx > words.size())
        Raise(vtdetail::Format("Call to GetWord failed: Unable to find word at position %d. (%s)",
                               static_cast<int>(offset), words.c_str()),
              __FILE__, __LINE__);
    word = ScanWord(words, idx);
}

void CViewerTechWordInfo::GetWord(uint32_t offset, const std::string& text, std::string& word)
{
    // Only the size of text is used; its characters are not compared with the document.
    GetWord(offset, static_cast<uint32_t>(text.size()), word);
}

void CViewerTechWordInfo::GetWordWithContext(uint32_t offset, uint32_t contextCount, std::string& before,
                                             std::string& word, std::string& after)
{
    Check(kGetWordWithContextClosed);
    uint32_t lineStart = 0;
    std::string words;
    // The context can come only from the entries collected here, so near their edges it holds less
    // than contextCount asks for.
    GetLineWords(offset, offset + 1, lineStart, words, 0, false);
    const uint32_t idx = offset - lineStart;
    if (idx > words.size())
        Raise(vtdetail::Format("Call to GetWordWithContext failed: Unable to find word at position %d. (%s)",
                               static_cast<int>(offset), words.c_str()),
              __FILE__, __LINE__);
    word = ScanWord(words, idx);

    // White space counts once something is collected, and is collected too.
    uint32_t spaces = 0;
    // The part before the word may use up half the count; the part after goes on with the same
    // counter and gets whatever is left. For "one two three four five" at "three" with a count of
    // 2, before is " two " and after is " four ": the blank next to the word is collected but not
    // counted.
    const uint32_t half = contextCount / 2;
    std::string collected;
    if (offset > lineStart && idx > 1) {
        // Testing k before lowering it visits idx - 1 down to 0 and ends there, which a plain
        // unsigned countdown would not. The characters are gathered backwards and reversed below.
        for (size_t k = idx; k-- > 0 && spaces < half;) {
            const char c = words[k];
            if (IsSpace(c) && !collected.empty())
                ++spaces;
            collected += c;
        }
    }
    before.assign(collected.rbegin(), collected.rend());

    collected.clear();
    // Starting at idx plus the word's size is right because ScanWord keeps every character from
    // idx up to the word's end.
    for (size_t k = idx + word.size(); k < words.size() && spaces < contextCount; ++k) {
        const char c = words[k];
        if (IsSpace(c) && !collected.empty())
            ++spaces;
        collected += c;
    }
    after = collected;
}
