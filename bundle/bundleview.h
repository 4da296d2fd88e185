// A read-only view of a bundle.xml: CBundle opens the file by path and
// hands out, one at a time, element objects for its transcripts, exhibits
// and portable exhibits and for the locators of the exhibits. Each element
// object holds a copy of its element in a document of its own, so it stays
// usable after the CBundle is gone and never writes back into it.
//
// The path functions at the end turn a locator path stored relative to the
// bundle into a path below the bundle document's folder; the result is a
// stored path (backslashes and all), taken to the file system by NativePath.
//
// Texts are Windows-1252 as XMLDoc's. Nothing here fails loudly: a missing
// file, element or attribute answers 0, nothing, empty text, false or the
// invalid date. Threads: one bundle and its element objects, one thread.
#pragma once

#include "bundle/bundlexmldoc.h"
#include "util/oledate.h"
#include "util/xmldoc.h"

#include <cstdint>
#include <memory>
#include <string>

class CBundleTranscript;
class CBundleExhibit;
class CBundlePortableExhibit;
class CBundleLocator;

class CBundle : public CBundleXMLDoc {
public:
    // Loads the file (white space kept) and counts its items. A file that
    // is missing, does not parse or is of a refused old format leaves the
    // bundle unloaded: every count 0, every get nothing.
    CBundle(const std::string& path, bool readOnly);
    // Saves the document to its file name when it was marked modified, is
    // not read-only and has a file name.
    ~CBundle() override;

    bool IsLoaded() const { return HasDocument() && m_bLoaded; }
    // Bundles of the 2001 format are refused (BundleFilterOldFormat).
    std::string FilterDocTypeName(const std::string& docTypeText, const std::string& name) override;
    // The root's "Version" as decimal text; the modified mark is untouched.
    void SetVersion(int32_t version);

    // The view never changes the document itself; an owner that does marks
    // it here so that the destructor writes it.
    void SetModified(bool modified) { m_bModified = modified; }
    bool IsModified() const { return m_bModified; }
    bool IsReadOnly() const { return m_bReadOnly; }
    // Transcripts plus the locators of every exhibit, counted at load.
    int32_t GetItemCount() const { return m_nItemCount; }

    // Items under Case/BundleSet, in document order. Gets answer a new
    // object the caller owns, or nothing for an index out of range.
    int32_t GetTranscriptCount() const;
    std::unique_ptr<CBundleTranscript> GetTranscript(int32_t index) const;
    int32_t GetExhibitCount() const;
    std::unique_ptr<CBundleExhibit> GetExhibit(int32_t index) const;
    int32_t GetPortableExhibitCount() const;
    std::unique_ptr<CBundlePortableExhibit> GetPortableExhibit(int32_t index) const;

private:
    XMLNodeList SelectItems(const char* name) const;

    bool m_bReadOnly;
    bool m_bLoaded = true;
    bool m_bModified = false;
    int32_t m_nItemCount = 0;
};

// The common part of the element objects: a deep copy of one element in a
// document of the object's own.
class CBundleElementDoc : public CBundleXMLDoc {
public:
    // Copies the element (of any document); none leaves the object invalid.
    explicit CBundleElementDoc(XMLNodePtr element);
    ~CBundleElementDoc() override;

    bool IsValid() const { return m_bValid; }
    XMLNodePtr GetElement() const { return m_element; }

protected:
    // The element's attribute; empty when invalid or missing.
    std::string Attribute(const char* name) const;
    // The first child of that name; none when invalid or missing.
    XMLNodePtr Child(const char* name) const;
    // The index-th Locator child as a new object; nothing out of range.
    std::unique_ptr<CBundleLocator> LocatorAt(int32_t index) const;
    int32_t LocatorCount() const;

private:
    XMLNodePtr m_element = nullptr;
    bool m_bValid = false;
};

class CBundleTranscript : public CBundleElementDoc {
public:
    explicit CBundleTranscript(XMLNodePtr element) : CBundleElementDoc(element) {}
    ~CBundleTranscript() override;

    std::string GetGuid() const { return Attribute("GUID"); }
    std::string GetType() const { return Attribute("Type"); }
    // The text of the first Name child.
    std::string GetName() const;
    // From the DateTime child; invalid when it is missing, when all six
    // numbers are 0, or when they form no calendar date.
    COleDateTime GetDateTime() const;
    // The text of Locator/Path, its Type into pathType; both empty when
    // missing.
    std::string GetPath(std::string& pathType) const;
    // The Flags attributes: "Yes" in any case is true.
    bool IsDraft() const;
    bool IsSigned() const;
    bool IsMediaPresent() const;
};

class CBundleExhibit : public CBundleElementDoc {
public:
    explicit CBundleExhibit(XMLNodePtr element) : CBundleElementDoc(element) {}
    ~CBundleExhibit() override;

    std::string GetGuid() const { return Attribute("GUID"); }
    std::string GetName() const;
    std::string GetNumber() const { return Attribute("Number"); }
    // True when "OCR" begins with T or t.
    bool IsOCR() const;
    int32_t GetLocatorCount() const { return LocatorCount(); }
    std::unique_ptr<CBundleLocator> GetLocator(int32_t index) const { return LocatorAt(index); }
};

class CBundlePortableExhibit : public CBundleElementDoc {
public:
    explicit CBundlePortableExhibit(XMLNodePtr element) : CBundleElementDoc(element) {}
    ~CBundlePortableExhibit() override;

    std::string GetGuid() const { return Attribute("GUID"); }
    std::string GetExhibitName() const { return Attribute("ExhibitName"); }
    std::string GetExhibitTitle() const { return Attribute("ExhibitTitle"); }
    std::string GetExhibitNum() const { return Attribute("ExhibitNum"); }
    // True when "OCR" is "TRUE" in any case.
    bool IsOCR() const;
    int32_t GetLocatorCount() const { return LocatorCount(); }
    std::unique_ptr<CBundleLocator> GetLocator(int32_t index) const { return LocatorAt(index); }
};

class CBundleLocator : public CBundleElementDoc {
public:
    explicit CBundleLocator(XMLNodePtr element) : CBundleElementDoc(element) {}
    ~CBundleLocator() override;

    std::string GetID() const { return Attribute("ID"); }
    // From the first PathV2 child when there is one, else the first Path.
    std::string GetPath() const;
    std::string GetPathType() const;

private:
    XMLNodePtr PathNode() const;
};

// The locator's path; for a "Relative" path (any case) with a document
// given: the folder of the document's file name (through its last
// separator) followed by the path as stored, its leading ".\" kept.
// A relative path that climbs out of that folder answers empty text.
std::string GetLocatorFullPath(const CBundleLocator& locator, const CBundleXMLDoc* bundleDocument);
// The same for a path and its type, the leading ".\" (or "./") dropped;
// other types, or no document, answer the path unchanged.
std::string ResolveBundlePath(const std::string& path, const std::string& pathType,
                              const CBundleXMLDoc* bundleDocument);
// Whether a relative stored path stays inside its folder: no step of ".."
// leads above it (either separator counts).
bool IsRelativePathInside(const std::string& path);
