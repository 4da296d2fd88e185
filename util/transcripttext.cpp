#include "util/transcripttext.h"

#include "base/lascii.h"
#include "util/ripemd160.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMaxLineText = 255;

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string NormalisePhrase(std::string_view phrase, bool caseInsensitive)
{
    std::string out;
    bool pendingSpace = false;
    for (char c : phrase) {
        if (IsWhite(c)) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace)
            out += ' ';
        pendingSpace = false;
        out += caseInsensitive ? QVFC::AsciiLower(c) : c;
    }
    return out;
}

// A page held for reading, given back however the scope is left.
class PageHold {
public:
    PageHold(ITranscriptTextSource& source, int32_t page) : m_source(source), m_page(page)
    {
        m_held = source.AcquirePage(page);
    }
    PageHold(const PageHold&) = delete;
    PageHold& operator=(const PageHold&) = delete;
    ~PageHold()
    {
        if (m_held)
            m_source.ReleasePage(m_page);
    }
    bool Held() const { return m_held; }

private:
    ITranscriptTextSource& m_source;
    int32_t m_page;
    bool m_held = false;
};

}  // namespace

bool ComputeTranscriptTextDigest(ITranscriptTextSource& transcript, uint8_t digest[kTranscriptTextDigestSize])
{
    Ripemd160Stream stream;
    const int32_t pages = transcript.GetPageCount();
    for (int32_t page = 0; page < pages; ++page) {
        PageHold hold(transcript, page);
        if (!hold.Held())
            return false;
        const int32_t lines = transcript.GetLineCount(page);
        for (int32_t line = 0; line < lines; ++line) {
            std::string text = transcript.GetLineText(page, line);
            if (text.size() > kMaxLineText)
                text.resize(kMaxLineText);
            // Only the text counts, not how it was laid out in spaces.
            std::string_view rest(text);
            for (;;) {
                const size_t feed = rest.find('\n');
                std::string_view segment = rest.substr(0, feed);
                while (!segment.empty() && segment.front() == ' ')
                    segment.remove_prefix(1);
                while (!segment.empty() && segment.back() == ' ')
                    segment.remove_suffix(1);
                stream.Add(segment);
                stream.Add(" ", 1);
                if (feed == std::string_view::npos)
                    break;
                rest.remove_prefix(feed + 1);
            }
        }
    }
    stream.Finish(digest);
    return true;
}

CPhraseMatcher::CPhraseMatcher(std::string_view phrase, bool caseInsensitive, const char* extraWordChars)
    : m_phrase(NormalisePhrase(phrase, caseInsensitive)),
      m_caseInsensitive(caseInsensitive),
      m_extraWordChars(extraWordChars ? extraWordChars : "")
{
}

bool CPhraseMatcher::IsWordChar(char c) const
{
    return IsAsciiAlnum(c) || (c != 0 && m_extraWordChars.find(c) != std::string::npos);
}

char CPhraseMatcher::Normalise(char c) const
{
    if (IsWhite(c))
        return ' ';
    return m_caseInsensitive ? QVFC::AsciiLower(c) : c;
}

bool CPhraseMatcher::Step(char raw, uint32_t page, uint32_t line, uint32_t column)
{
    if (m_phrase.empty())
        return false;
    const char c = Normalise(raw);
    const bool word = IsWordChar(c);
    const uint32_t point = PackTranscriptPoint(page, line, column);
    bool reported = false;

    // Every partial match goes on by itself, so that a failed one never
    // hides one that started inside it ("a a b" in "a a a b").
    size_t kept = 0;
    for (size_t i = 0; i < m_candidates.size(); ++i) {
        Candidate cand = m_candidates[i];
        if (cand.complete) {
            // A word character here means the phrase was the start of a
            // longer word.
            if (!word && !reported) {
                m_match = {cand.start, point};
                reported = true;
            }
            continue;
        }
        if (c == ' ' && m_phrase[cand.matched - 1] == ' ') {
            m_candidates[kept++] = cand;  // a further blank of a run
            continue;
        }
        if (c != m_phrase[cand.matched])
            continue;
        ++cand.matched;
        cand.complete = cand.matched == m_phrase.size();
        m_candidates[kept++] = cand;
    }
    m_candidates.resize(kept);
    if (reported)
        m_candidates.clear();  // occurrences do not overlap

    // A phrase starts only at the start of a word.
    if (!m_previousWasWord && c == m_phrase[0])
        m_candidates.push_back({point, 1, m_phrase.size() == 1});
    m_previousWasWord = word;
    return reported;
}

bool FindPhraseInTranscript(const char* phrase, ITranscriptTextSource* transcript,
                            std::vector<TranscriptTextRange>& ranges, bool caseInsensitive,
                            const char* extraWordChars)
{
    if (!transcript)
        return false;
    CPhraseMatcher matcher(phrase ? phrase : "", caseInsensitive, extraWordChars);
    const int32_t pages = transcript->GetPageCount();
    for (int32_t page = 0; page < pages; ++page) {
        PageHold hold(*transcript, page);
        if (!hold.Held())
            continue;
        const int32_t lines = transcript->GetLineCount(page);
        for (int32_t line = 0; line < lines; ++line) {
            std::string text = transcript->GetLineText(page, line);
            // A phrase may run on to the next line, and one at the end of
            // the line must be closed by a non-word character.
            if (!text.empty() && text.back() != ' ')
                text += ' ';
            for (size_t column = 0; column < text.size(); ++column)
                if (matcher.Step(text[column], static_cast<uint32_t>(page), static_cast<uint32_t>(line + 1),
                                 static_cast<uint32_t>(column)))
                    ranges.push_back(matcher.GetMatch());
        }
    }
    return true;
}

uint32_t ParseOffLineTag(std::string& tag)
{
    tag.erase(0, std::min<size_t>(8, tag.size()));
    const long number = std::atol(tag.c_str());
    return PackTranscriptPoint(static_cast<uint32_t>(number / 100), static_cast<uint32_t>(number % 100), 0);
}
