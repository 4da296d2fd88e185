// What the word-index control asks of the view beside it, and of a native
// document's view for the tooltip's text. The content views implement both
// (views/contentui.h maps the display requests onto its own); tests answer
// them with fakes. Header only: every layer may name them.
//
// Threads: the user-interface thread.
#pragma once

#include "transcript/txpoint.h"

#include <cstdint>
#include <string>
#include <vector>

// A word's box on an image page: the page (from 1) and the rectangle.
struct SWIImageHighlight {
    int32_t page = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Place kinds of GoTo: a transcript point; an area on an image page; a
// text range of a document (kinds 3 to 5).
inline constexpr int32_t kWIGoToTranscript = 1;
inline constexpr int32_t kWIGoToImageArea = 2;

class IWordIndexDisplayRequest {
public:
    virtual ~IWordIndexDisplayRequest() = default;
    // Kind 1 (point); kind 2 (top, bottom, left, right, page); kinds 3 to 5
    // (start offset, end offset, 0, 0, page).
    virtual bool GoTo(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) = 0;
    virtual void ClearHighlights() = 0;
    // The transcript's highlighted points, replaced by points.
    virtual void SetTranscriptHighlights(const std::vector<CTranscriptPoint>& points, const std::string& word) = 0;
    virtual void GetTranscriptHighlights(std::vector<CTranscriptPoint>& points) = 0;
    virtual void SetImageHighlights(const std::vector<SWIImageHighlight>& hits, const std::string& word) = 0;
    // Each occurrence from its offset for the word's length.
    virtual void SetTextHighlights(const std::vector<int32_t>& offsets, const std::string& word) = 0;
    // The item's file.
    virtual std::string GetContentFilePath() = 0;
    // The folder of the bundle's word indexes.
    virtual std::string GetSearchFilesFolder() = 0;
};

// A native document's text round a character offset, for the tooltip.
class IWordIndexVTDocumentContentRequest {
public:
    virtual ~IWordIndexVTDocumentContentRequest() = default;
    // The text between two character offsets.
    virtual std::string GetText(int32_t start, int32_t end) = 0;
    // The word as written at the offset (word: the index's form).
    virtual std::string GetWordAt(int32_t offset, const std::string& word) = 0;
    // The i-th line before or after the offset's line.
    virtual std::string GetLineBefore(int32_t offset, int32_t i) = 0;
    virtual std::string GetLineAfter(int32_t offset, int32_t i) = 0;
    // The parts of the offset's line before and after it.
    virtual std::string GetTextBeforeOnLine(int32_t offset) = 0;
    virtual std::string GetTextAfterOnLine(int32_t offset) = 0;
};
