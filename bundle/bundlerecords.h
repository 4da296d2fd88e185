// The value records of bundle.xml: the case descriptor, the client, the
// transcripts, the portable exhibits and their locators, with the element
// readers (constructors from an element) and writers (ToXMLNode, which
// builds the element in a document of its own from a template that embeds
// the bundle DTD).
//
// Texts are stored as the document carries them (paths included: a path
// and its kind are kept, never resolved here). GUID texts made here are
// lower case; maps and sets of GUIDs order by plain byte comparison.
// Readers never fail: what is missing reads as empty text, 0 or false.
// Writers answer none when their template cannot be built.
#pragma once

#include "bundle/bundlexmldoc.h"
#include "util/oledate.h"
#include "util/xmldoc.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

class CCaseDescriptor {
public:
    CCaseDescriptor() = default;
    // The CaseDescriptor element.
    CBundleXMLElementPtr ToXMLNode() const;
    bool operator==(const CCaseDescriptor& other) const = default;

    std::string strPlaintiff;
    std::string strDefendant;
    std::string strCaseName;  // the element's text
    std::string strNumber;
    std::string strType;
};

class CPubBundleClient {
public:
    CPubBundleClient() = default;
    // Reads the Client element (Reference, the element's text).
    CPubBundleClient(const XMLDoc& doc, XMLNodePtr client);
    bool operator==(const CPubBundleClient& other) const = default;

    std::string strReference;
    std::string strClientName;
};

class CPubBundleTranscript {
public:
    // PID -1, dated now, flags false, empty history.
    CPubBundleTranscript();
    // Reads the BundleTranscript element.
    CPubBundleTranscript(const XMLDoc& doc, XMLNodePtr transcript);
    CPubBundleTranscript(const CPubBundleTranscript&) = default;
    // Copies every field but merges the GUID history into the target's.
    CPubBundleTranscript& operator=(const CPubBundleTranscript& other);

    // The BundleTranscript element.
    CBundleXMLElementPtr ToXMLNode() const;

    std::string strType;
    int32_t nPID = -1;
    std::string strGuid;
    std::string strName;
    std::string strLocatorId;
    COleDateTime date;
    bool bIsDraft = false;
    bool bIsSigned = false;
    bool bIsMediaPresent = false;
    std::string strPath;
    std::string strPathType;
    std::set<std::string> guidHistory;
};

class CPubBundleLocator {
public:
    // A new GUID, page 0.
    CPubBundleLocator();
    // Reads a Locator element (PathV2 before Path).
    CPubBundleLocator(const XMLDoc& doc, XMLNodePtr locator);

    const std::string& GetGuid() const { return strGuid; }
    // One Locator element.
    CBundleXMLElementPtr ToXMLNode() const;
    bool operator==(const CPubBundleLocator& other) const = default;

    std::string strPathType;
    std::string strPath;
    std::string strImageType;
    std::string strGuid;
    std::string strOriginalName;
    std::string strId;
    std::string strIdRef;
    int32_t nPage = 0;
};

class CPubBundleExhibit {
public:
    // A new GUID, version 1, date zero.
    CPubBundleExhibit();
    // Reads a BundlePortableExhibit element with its locators.
    CPubBundleExhibit(const XMLDoc& doc, XMLNodePtr exhibit);
    CPubBundleExhibit(const CPubBundleExhibit&) = default;
    // Copies every field but merges the locators (the target's stay).
    CPubBundleExhibit& operator=(const CPubBundleExhibit& other);

    // The BundlePortableExhibit element with its locators.
    CBundleXMLElementPtr ToXMLNode() const;

    bool IsImage() const { return bImage; }
    void SetImage(bool image) { bImage = image; }

    int32_t GetLocatorCount() const { return static_cast<int32_t>(locators.size()); }
    // The locator at the index in GUID order; false out of range.
    bool GetLocator(int32_t index, CPubBundleLocator& locator) const;
    // Inserts it unless its GUID is present (the present one stays); true.
    bool AddLocator(const CPubBundleLocator& locator);
    // Overwrites the locator of the same GUID; false when there is none.
    [[nodiscard]] bool ReplaceLocator(const CPubBundleLocator& locator);
    // The title when the name is empty or equals it; else name, blank, title.
    std::string GetDisplayName() const;

    std::string strGuid;
    std::string strExhibitName;
    std::string strExhibitTitle;
    std::string strExhibitNum;
    bool bOCR = false;
    bool bImage = true;
    COleDateTime date;  // zero: none
    int32_t nReserved = 0;
    int32_t nVersion = 1;
    std::map<std::string, CPubBundleLocator> locators;
};

