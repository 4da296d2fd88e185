// The noise words: frequent words that a document's word wheel leaves out
// and a query drops outside phrases. One word a line, read from a file
// (by default "noise-words.txt" in the application's common documents
// folder) or from the program's text resource.
//
// Words are compared exactly, byte by byte: no case folding, no trimming.
// Index and query words are folded to lower case (ASCII only) before they
// are looked up, so the list's words are expected in lower case.
//
// Threads: one thread at a time per list (the engine's lock guards its
// list; a build keeps its own).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

class NoiseWordList {
public:
    using WordSet = std::set<std::string, std::less<>>;

    // The file LoadFromFile reads (empty: the default file).
    void SetFileName(const std::string& name) { m_strFileName = name; }
    const std::string& GetFileName() const { return m_strFileName; }
    // The common documents folder followed by "noise-words.txt".
    static std::string GetDefaultFileName();

    // Adds the words of the file (the default one when no name is set) to
    // words; the set is not cleared first. A missing file is made empty.
    // Lines end with CR, LF or both; empty lines are skipped; a last line
    // without a line break is not taken. False, with words as they were,
    // when the file can neither be read nor made.
    bool LoadFromFile(WordSet& words);
    // The words of a loaded text resource, up to its first zero byte,
    // replacing the list's: a CR ends a word (an LF right after it is
    // skipped; a lone LF is part of the word); an empty line ends the list;
    // a last word without a CR is not taken; a word keeps its first 255
    // bytes. The list counts as read.
    bool LoadFromResource(std::string_view resource);
    // The list, read from its file on first use; null when that failed
    // (tried again on the next call).
    NoiseWordList* GetLoaded();
    // A copy of the other list's words; the list counts as read.
    void CopyFrom(const NoiseWordList& other);
    bool Contains(std::string_view word) const { return m_words.find(word) != m_words.end(); }
    void Clear() { m_words.clear(); }
    // Adds one word as it stands (an empty one is not a word).
    void Insert(std::string_view word)
    {
        if (!word.empty())
            m_words.emplace(word);
    }

    const WordSet& Words() const { return m_words; }
    // 0 not yet read (or the last read failed), 1 read.
    int32_t GetLoadState() const { return m_nLoadState; }

    // The longest word a resource line gives.
    static constexpr size_t kMaxResourceWord = 255;

private:
    WordSet m_words;
    std::string m_strFileName;
    int32_t m_nLoadState = 0;
};
