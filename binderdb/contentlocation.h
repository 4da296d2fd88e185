// A place inside case content: five raw numbers whose meaning depends on the
// content (a transcript passage, a rectangle on an image page, a span of a
// native document), the display location (a packed transcript point: page,
// line, position) and sub-places (hilites).
//
// Text form: the five raw numbers as "%08x" joined by "-", then "-%08x" of
// the display location when it is not 0 (44 or 53 characters). XML form:
// <Location>text<Hilite>text</Hilite>...</Location>.
//
// Threads: a value; any thread, one at a time. Failures: FromText answers
// false; Load throws CSDException (type 1) for a hilite it cannot read.
#pragma once

#include "transcript/icontentlocation.h"
#include "util/xmldoc.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CContentLocation : public IContentLocation,
                         public IImageLocation,
                         public INativeLocation,
                         public ITranscriptLocation {
public:
    CContentLocation() = default;
    // A copy takes the six numbers, never the hilites.
    CContentLocation(const CContentLocation& other);
    CContentLocation& operator=(const CContentLocation& other);
    ~CContentLocation() override = default;

    CContentLocationPtr Clone() const override;
    CContentLocationList GetHilites() const override { return m_hilites; }
    void AddHilite(const CContentLocationPtr& hilite) override { m_hilites.push_back(hilite); }
    std::string Save() const override;
    // From the first "Location" child element of node: the six numbers from
    // its own text (zeros where it has none), then one hilite for each
    // "Hilite" child (any letter case). Hilites already held stay.
    void Load(const XMLDoc& doc, XMLNodePtr node) override;
    uint32_t GetPage() const override { return m_nDisplayLocation >> 16; }
    double GetScore() const override { return 0.0; }

    // The text form.
    std::string ToText() const;
    // All six numbers 0, then up to six hexadecimal numbers separated by
    // "-"; true when at least five were read.
    bool FromText(const std::string& text);

    // left RawLocation4, top RawLocation1, right RawLocation3, bottom
    // RawLocation2.
    LocationRect GetRect() const override;
    int32_t GetPageIndex() const override { return static_cast<int32_t>(GetPage()) - 1; }
    uint32_t GetStart() const override { return m_nRawLocation1; }
    uint32_t GetEnd() const override { return m_nRawLocation2; }
    // From the point RawLocation1 to the point RawLocation2.
    std::shared_ptr<CTranscriptRange> GetRange() const override;

    uint32_t m_nRawLocation1 = 0;
    uint32_t m_nRawLocation2 = 0;
    uint32_t m_nRawLocation3 = 0;
    uint32_t m_nRawLocation4 = 0;
    uint32_t m_nRawLocation5 = 0;
    uint32_t m_nDisplayLocation = 0;

protected:
    void ClearNumbers();

    CContentLocationList m_hilites;
};
