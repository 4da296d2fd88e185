// Where something lies inside a piece of content, as the case database
// stores it and the content windows scroll to it: one base interface and
// three views of the same six values (a transcript range, a span of a native
// document, a rectangle on an image page). The case database's
// CContentLocation (binderdb/contentlocation.h) implements all four; a
// window takes an IContentLocation and acts on the one view it understands
// (dynamic_cast), ignoring a location of any other kind.
//
// Header only and free of Qt, so that every content window and the case
// database can share it; the virtual operations keep their slot order.
//
// Threads: a value; any thread, one at a time.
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

class IContentLocation {
public:
    IContentLocation() = default;
    IContentLocation(const IContentLocation&) = default;
    IContentLocation& operator=(const IContentLocation&) = default;

    // --- virtual operations, in slot order ---

    // A new location with the same values and no highlights.
    virtual CContentLocationPtr Clone() const = 0;
    // A copy of the highlight list (the same shared locations).
    virtual CContentLocationList GetHilites() const = 0;
    // Appends; a location already in the list is added again.
    virtual void AddHilite(const CContentLocationPtr& hilite) = 0;
    // The XML form: "<Location>", the text form, "<Hilite>" elements.
    virtual std::string Save() const = 0;
    // Reads the "Location" child element of node.
    virtual void Load(const XMLDoc& doc, XMLNodePtr node) = 0;
    // The display location's page (its high 16 bits; 1-based, 0 for none).
    virtual uint32_t GetPage() const = 0;
    // A real value a derived kind may give meaning to.
    virtual double GetScore() const = 0;

    // Declared after the operations so that they keep their slots.
    virtual ~IContentLocation() = default;
};

// A rectangle in page pixels.
struct LocationRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const LocationRect&) const = default;
};

// A rectangle on an image page.
class IImageLocation {
public:
    virtual LocationRect GetRect() const = 0;
    // Zero-based: GetPage minus 1 (-1 when the location has no page).
    virtual int32_t GetPageIndex() const = 0;
    virtual ~IImageLocation() = default;
};

// A span of a native document: two character offsets.
class INativeLocation {
public:
    virtual uint32_t GetStart() const = 0;
    virtual uint32_t GetEnd() const = 0;
    virtual ~INativeLocation() = default;
};

// A range of a transcript.
class ITranscriptLocation {
public:
    // A new range on every call; the smaller point is its start.
    virtual std::shared_ptr<CTranscriptRange> GetRange() const = 0;
    virtual ~ITranscriptLocation() = default;
};
