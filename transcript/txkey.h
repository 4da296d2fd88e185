// A transcript password as a cipher key and a check block take it: the text
// upper-cased once, byte by byte with the Windows-1252 table. A key is made
// where a password comes in (the prompt, a stored record, a caller's text)
// and handed down as it is; the session manager, the file object and its
// reader take keys, so nothing below upper-cases again.
//
// Length: the prompt limits what is typed to kTranscriptPasswordMaxLength
// characters, the length the check block holds. A longer text (from data)
// is kept whole, so it never opens a check block.
#pragma once

#include <cstddef>
#include <string>

// The longest password the prompt takes (the check block's 16 bytes).
inline constexpr int kTranscriptPasswordMaxLength = 16;

class CTranscriptKey {
public:
    CTranscriptKey() = default;
    // From a password in any case. Implicit, so a caller's text becomes a
    // key once, where it is handed in.
    CTranscriptKey(const std::string& text);
    CTranscriptKey(const char* text) : CTranscriptKey(std::string(text != nullptr ? text : "")) {}

    // The upper-cased text (the key bytes).
    const std::string& Upper() const { return m_upper; }
    bool Empty() const { return m_upper.empty(); }

private:
    std::string m_upper;
};
