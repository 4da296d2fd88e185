// A place inside case content: five raw numbers whose meaning depends on the
// content (a transcript passage, a rectangle on an image page, a span of a
// native document), the display location (a packed transcript point: page,
// line, position) and sub-places (hilites).
//
// Text form: the five raw numbers as "%08x" joined by "-", then "-%08x" of
// the display location when it is not 0 (44 or 53 characters). XML form:
// <Location>text<Hilite>text</Hilite>...</Location>.
//
// Threads: a value; any thread, one at a time. Failures: FromString answers
// false; Load throws CSDException (type 1) for a hilite it cannot read.
#pragma once

#include "transcript/txpoint.h"
#include "util/xmldoc.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CContentLocation;
using CContentLocationPtr = std::shared_ptr<CContentLocation>;
using CContentLocationList = std::vector<CContentLocationPtr>;

// An image page's place: the rectangle and the zero-based page.
class IImageLocation {
public:
    virtual ~IImageLocation() = default;
    // RawLocation4, RawLocation1, RawLocation3, RawLocation2.
    virtual void GetImageRect(int32_t& first, int32_t& second, int32_t& third, int32_t& fourth) const = 0;
    // The display location's page minus 1.
    virtual int32_t GetImagePage() const = 0;
};

// A native document's span.
class INativeLocation {
public:
    virtual ~INativeLocation() = default;
    virtual uint32_t GetNativeStart() const = 0;  // RawLocation1
    virtual uint32_t GetNativeEnd() const = 0;    // RawLocation2
};

// A transcript passage.
class ITranscriptLocation {
public:
    virtual ~ITranscriptLocation() = default;
    // From the point RawLocation1 to the point RawLocation2.
    virtual std::shared_ptr<CTranscriptRange> GetTranscriptRange() const = 0;
};

class CContentLocation : public IImageLocation, public INativeLocation, public ITranscriptLocation {
public:
    CContentLocation() = default;
    // A copy takes the six numbers, never the hilites.
    CContentLocation(const CContentLocation& other);
    CContentLocation& operator=(const CContentLocation& other);
    ~CContentLocation() override = default;

    virtual CContentLocationPtr Clone() const;
    virtual CContentLocationList GetHilites() const { return m_hilites; }
    virtual void AddHilite(const CContentLocationPtr& hilite) { m_hilites.push_back(hilite); }
    // The XML form.
    virtual std::string Save() const;
    // From the first "Location" child element of node: the six numbers from
    // its own text (zeros where it has none), then one hilite for each
    // "Hilite" child (any letter case). Hilites already held stay.
    virtual void Load(const XMLDoc& doc, XMLNodePtr node);
    virtual uint32_t GetDisplayPage() const { return m_nDisplayLocation >> 16; }
    virtual double GetScore() const { return 0.0; }

    // The text form.
    std::string ToString() const;
    // All six numbers 0, then up to six hexadecimal numbers separated by
    // "-"; true when at least five were read.
    bool FromString(const std::string& text);

    void GetImageRect(int32_t& first, int32_t& second, int32_t& third, int32_t& fourth) const override;
    int32_t GetImagePage() const override { return static_cast<int32_t>(GetDisplayPage()) - 1; }
    uint32_t GetNativeStart() const override { return m_nRawLocation1; }
    uint32_t GetNativeEnd() const override { return m_nRawLocation2; }
    std::shared_ptr<CTranscriptRange> GetTranscriptRange() const override;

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
