// A word list made in the test: letter headings and words with word-wheel
// rows, handed out as the word index's list does (one reused reference
// object), and the list order of the word index (words beginning with a
// letter first, case-insensitively, then the rest byte by byte).
#pragma once

#include "search/ui/wiwordlist.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wifixture {

// A transcript occurrence: page 0 in the row, the point in the last two
// values.
inline SWordWheelRow TxRow(uint32_t page, uint32_t line, uint32_t column = 0)
{
    const uint32_t point = (page << 16) | (line << 8) | column;
    return SWordWheelRow{1, 7, point, point, 0};
}

// A document occurrence on page (text range tag in the fourth value).
inline SWordWheelRow DocRow(uint16_t page, uint32_t offset = 0)
{
    return SWordWheelRow{1, 7, offset, 0xFFFF0000u, page};
}

class CFixtureWordList : public IWIWordList {
public:
    CFixtureWordList() = default;
    ~CFixtureWordList() override
    {
        for (Word& word : m_words)
            delete word.word;
    }
    CFixtureWordList(const CFixtureWordList&) = delete;
    CFixtureWordList& operator=(const CFixtureWordList&) = delete;

    void AddHeading(char letter)
    {
        CWordListEntry entry;
        entry.dwKind = WORDLIST_HEADING;
        entry.dwLetter = static_cast<uint8_t>(letter);
        m_entries.push_back(entry);
    }
    // A reference given as nullopt is one the list hands out without a
    // row (not valid).
    CConcordedWord* AddWord(const std::string& text, std::vector<std::optional<SWordWheelRow>> rows)
    {
        auto* word = new CConcordedWord(nullptr, text.c_str(), static_cast<uint32_t>(rows.size()));
        m_words.push_back(Word{word, std::move(rows)});
        CWordListEntry entry;
        entry.dwKind = WORDLIST_WORD;
        entry.pWord = word;
        m_entries.push_back(entry);
        return word;
    }
    // Words given by text alone, each with one reference, with the heading
    // of each new first letter before it.
    void AddWords(const std::vector<std::string>& texts)
    {
        char last = 0;
        uint32_t page = 1;
        for (const std::string& text : texts) {
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
            if (letter != last)
                AddHeading(letter);
            last = letter;
            AddWord(text, {TxRow(page++, 3)});
        }
    }

    uint32_t GetEntryCount() override { return static_cast<uint32_t>(m_entries.size()); }
    const CWordListEntry* GetEntry(uint32_t position) override
    {
        return position < m_entries.size() ? &m_entries[position] : nullptr;
    }
    int Compare(const char* a, const char* b) override
    {
        const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
        const bool la = letter(a[0]);
        const bool lb = letter(b[0]);
        if (la && lb)
            return strcasecmp(a, b);
        if (la != lb)
            return la ? -1 : 1;
        return std::strcmp(a, b);
    }
    const SWIReference* GetReference(CConcordedWord* word, uint32_t index) override
    {
        for (Word& w : m_words) {
            if (w.word != word)
                continue;
            if (index >= w.rows.size())
                return nullptr;
            m_reference = SWIReference{};
            m_reference.row = w.rows[index] ? &*w.rows[index] : nullptr;
            if (m_reference.row != nullptr)
                m_reference.point = m_reference.row->position;
            return &m_reference;
        }
        return nullptr;
    }

    void Truncate(size_t entries) { m_entries.resize(entries); }

private:
    struct Word {
        CConcordedWord* word;
        std::vector<std::optional<SWordWheelRow>> rows;
    };
    std::vector<CWordListEntry> m_entries;
    std::vector<Word> m_words;
    SWIReference m_reference;
};

}  // namespace wifixture
