// The word index's stand-in: the process-wide manager with its noise
// words, and the search client of a transcript (kind 1), which finds a
// term in the transcript's lines into an in-memory result table.
//
// Threads: the user-interface thread. Failures are results.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CTXFile;

class CSimpleWordIndexManager {
public:
    // Made on first use.
    static CSimpleWordIndexManager* GetInstance();
    static void DestroyInstance();
    static bool HasInstance();

    // One word a line (CR LF or LF, blanks around a word dropped, empty
    // lines skipped); replaces the list. Answers the number of words.
    size_t LoadNoiseWords(const std::string& text);
    // Compared without regard to case (Windows-1252).
    bool IsNoiseWord(const std::string& word) const;
    size_t NoiseWordCount() const { return m_noise.size(); }

private:
    std::set<std::string> m_noise;  // upper case
};

// A row of a result table: seven 32-bit fields. For a transcript the first
// field carries the hit's packed transcript point.
struct SResultSetRow {
    int32_t nField[7] = {};
};
static_assert(sizeof(SResultSetRow) == 28);

// The result table: rows kept in memory (the index's mapped file is not
// needed for a search made here).
template <class Row>
class TLookupTable {
public:
    size_t GetRowCount() const { return m_rows.size(); }
    // False past the last row.
    bool Seek(size_t row)
    {
        if (row >= m_rows.size())
            return false;
        m_nCurrent = row;
        return true;
    }
    const Row& Current() const { return m_rows.at(m_nCurrent); }
    void Append(const Row& row) { m_rows.push_back(row); }
    void Clear()
    {
        m_rows.clear();
        m_nCurrent = 0;
    }

private:
    std::vector<Row> m_rows;
    size_t m_nCurrent = 0;
};

enum ESCResult : int32_t {
    kSCSuccess = 0,
    kSCNoTerm = 1,
    kSCCannotOpen = 2,
    kSCAllNoiseWords = 24,
};

class CSearchSD {
public:
    virtual ~CSearchSD() = default;
    virtual int32_t Search(const std::string& term, TLookupTable<SResultSetRow>& results, int32_t, int32_t) = 0;
};

// Finds every place where the term's text stands in the transcript, with
// the transcript view's matcher (views/txfind.h): without regard to case
// (Windows-1252), across row ends, the term searched whole however long.
// Rows carry the match's start, CTranscriptPoint(page index, line,
// column), in field 0, in reading order.
int32_t SearchTranscript(CTXFile& file, const std::string& term, TLookupTable<SResultSetRow>& results);

class CSimpleSearchClientUser {
public:
    // Kind 1: a transcript, item is its path (opened through the session
    // manager while a search runs). Other kinds have no index here: none.
    static std::shared_ptr<CSearchSD> GetSearchClientForItem(const std::string& item, int kind);
};
