// The transcript video XML as the player reads it: the video sources of a
// transcript with, per source, the media offset of each transcript line,
// and the offset cursor that follows the video through them.
//
// Offsets are found by their "ID" attribute, the first in document order:
// two sources over the same lines carry the same offset IDs, so the DTD
// does not declare them as IDs. Line elements ("Line000") are DTD IDs.
// Siblings and children are elements only (white space and comments are
// passed over). Numbers are read as the C run-time reads them: leading
// digits, 0 when there are none.
//
// Nodes belong to the document and are valid until it is loaded again or
// destroyed. Threads: one document, one thread. Nothing throws except
// std::bad_alloc.
#pragma once

#include "util/xmldoc.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace cinaro {

// "Off-Line" with the page index and the zero-based line index in two
// digits, then "-0": Off-Line1203-0 for page 12, index 3.
std::string MakeOffsetID(int32_t pageIndex, int32_t lineIndex);
// The page index and the one-based line on it that an offset ID names
// (the number after "Line": page = n / 100, line = n % 100 + 1); false
// when the ID holds no "Line".
bool ParseOffsetLine(const std::string& id, int32_t& pageIndex, int32_t& line);
// Leading decimal digits (after blanks and a sign), 0 when none; bounded.
int32_t ReadNumber(const std::string& text);
// Carriage returns and line feeds made blanks, blanks trimmed at both ends.
std::string CleanMediaLabel(const std::string& text);

class CTranscriptVideoXml : public XMLDoc {
public:
    bool Load(const std::string& path, bool preserveWhiteSpace = false) override;
    bool LoadXML(const std::string& text) override;

    XMLNodePtr FindOffset(const std::string& id) const;
    XMLNodePtr FindLine(const std::string& id) const { return NodeFromID(id); }
    // VideoEx / VideoSources below the document element, or none.
    XMLNodePtr GetVideoSources() const;
    // The first offset of the first source, or none.
    XMLNodePtr GetFirstOffset() const;
    // The source element with that "ID" among the sources, or none.
    XMLNodePtr FindSource(const std::string& id) const;

    static XMLNodePtr NextElement(XMLNodePtr node);
    static XMLNodePtr FirstElement(XMLNodePtr node);
    static XMLNodePtr LastElement(XMLNodePtr node);
    static XMLNodePtr ParentElement(XMLNodePtr node);
    // The offset's "Off" in milliseconds.
    int32_t OffsetMs(XMLNodePtr offset) const { return ReadNumber(GetAttributeValue(offset, "Off")); }

private:
    void IndexOffsets();

    std::unordered_map<std::string, XMLNodePtr> m_offsets;  // first of each ID
};

// A range of a transcript: page indexes and printed line numbers.
struct CLineRange {
    int32_t beginPage = 0;
    int32_t beginLine = 0;
    int32_t endPage = 0;
    int32_t endLine = 0;
};

// Where playing stands among the offsets of the loaded document.
class COffsetCursor {
public:
    enum class PlaceResult {
        Placed,
        NoFirstLine,  // page 0 asked for and "Line000" missing: end silently
        NoStart,      // no offset to start at
    };
    // What a tick of the position timer did.
    enum class Step {
        Nothing,
        Moved,     // the display follows the new current offset
        PauseNow,  // the end of the range is reached
    };

    void Forget();
    // The current, next and end offsets for the range; the begin line is
    // moved by the printed number of page 0's first line and raised to 1.
    PlaceResult Place(const CTranscriptVideoXml& doc, CLineRange range);
    // Current = the source's first offset named startId (or its first),
    // end = endId (or its last); false unless both exist and a next does.
    bool PlaceSource(const CTranscriptVideoXml& doc, XMLNodePtr source);
    Step Advance(const CTranscriptVideoXml& doc, double positionSeconds);
    // The first offset of the following source; false when there is none.
    bool NextSource();
    // Back to the first offset of the current source; false when that is
    // not possible (transcript mode then ends).
    bool Rewind();
    enum class Replace { Placed, Kept, Lost };
    Replace Reposition(const CTranscriptVideoXml& doc, double positionSeconds);

    XMLNodePtr current = nullptr;
    XMLNodePtr next = nullptr;
    XMLNodePtr end = nullptr;
    bool stopAtEnd = false;
};

}  // namespace cinaro
