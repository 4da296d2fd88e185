// The XML documents of a bundle: CBundleXMLDoc, an XMLDoc with a temporary
// folder of its own and a document kind read from the DOCTYPE, made from
// templates whose DOCTYPE embeds a DTD file; CPubBundleXMLDoc, the writable
// kind that refuses documents of the 2001 bundle formats and prefers the
// DTD copy of the bundle data folder; CPubBundleRootDoc, the
// operations on the root of the bundle document; CPubBundlePublisher, the
// publisher record of the "Rariduvuv" element; CBundleXMLElement, an
// element built on its own, owned by whoever holds it.
//
// DTDs: documents name theirs in the DOCTYPE; the parser finds them only
// through the catalog of util/xmlcatalog.h (by file name, never the
// network). A document whose external DTD the catalog does not have is
// loaded through a copy in the document's temporary folder with the DTD of
// the document's DTD folder embedded, so that its IDs work; the document
// keeps its own file name (saves never go to the temporary folder).
//
// Texts are Windows-1252 (as XMLDoc's); paths are stored paths, converted
// by NativePath at the file system. Threads: one document, one thread.
// Failures are results; nothing throws but std::bad_alloc.
#pragma once

#include "util/oledate.h"
#include "util/xmldoc.h"
#include "util/xtemp.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

// Document kinds, from the DOCTYPE name.
enum : int32_t {
    kBundleDocNone = 0,
    kBundleDocTranscript = 1,
    kBundleDocBinderTranscriptInfo = 2,
    kBundleDocReportResult = 3,
    kBundleDocIssues = 4,
    kBundleDocTranscripts = 5,
    kBundleDocBundle = 6,
    kBundleDocBundleIndex = 7,
    kBundleDocSummaries = 9,
};

// The most bytes a bundle document may hold (bundle.xml, the link
// documents, the bundle index, every XML member of a bundle package), as
// for the exhibits' XML members: a larger file is refused before it is
// parsed (so is one whose text could make more nodes than an exhibit's XML
// member may, CountXmlNodes of bundle/ziptemp.h), and the bundle package
// refuses such a member before it is inflated. Process-wide;
// SetBundleMaxXmlBytes replaces it (tests) and answers the one before.
inline constexpr uint32_t kBundleMaxXmlBytes = 64u * 1024u * 1024u;
uint32_t BundleMaxXmlBytes();
uint32_t SetBundleMaxXmlBytes(uint32_t bytes);

// The name FilterDocTypeName answers for a document of a refused format.
inline constexpr char kDeprecatedDocType[] = "Deprecated";
// The DTD of bundle.xml.
inline constexpr char kBundleDtdFile[] = "bundle2003_07_25.dtd";

// The bundle document templates; each holds one "%s" for the DOCTYPE.
// A new bundle (Rariduvuv, DateTime, Case with CaseDescriptor and
// BundleSet), and the bundle rebuilt on save (DateTime, Case, BundleSet).
extern const char kNewBundleTemplate[];
extern const char kRebuildBundleTemplate[];

class CBundleXMLDoc : public XMLDoc {
public:
    // Kind 1 document; makes the temporary folder; kind 0.
    CBundleXMLDoc();
    // Removes the temporary folder with its contents.
    ~CBundleXMLDoc() override;

    // XMLDoc::Load, then the kind from the (filtered) DOCTYPE name: a name
    // of the kind table sets the kind; "Deprecated" fails the load (the
    // document stays in memory); any other name, or none, keeps the kind.
    bool Load(const std::string& path, bool preserveWhiteSpace = false) override;
    bool LoadXML(const std::string& text) override;
    // Parses the file; repairs a document whose external DTD cannot be
    // found (see above).
    int32_t LoadFile(const std::string& path) override;
    void OnDocType(const std::string& name) override;
    // A reason naming an unreadable ".dtd" resource asks for the repaired
    // copy; then the base's report.
    bool HandleReportError(int32_t line, int32_t linePos, int32_t errorCode, const std::string& url,
                           const std::string& reason) override;

    // The DOCTYPE name to use: given the DOCTYPE declaration's text (up to
    // its internal subset) and its name. The base answers the name.
    virtual std::string FilterDocTypeName(const std::string& docTypeText, const std::string& name);
    // The folder of the DTD files, with a trailing separator: the
    // program's xml folder, else its data, html or own folder.
    virtual std::string GetDTDFolder();
    // Writes the copy of the document's file with the DTD embedded into the
    // temporary folder; true when the copy was written whole.
    virtual bool EmbedDTDInCopy();

    // The DTD file of a root name (case ignored); empty and an error log
    // line for a name without one.
    std::string GetDTDFileName(const std::string& rootName) const;
    // "<!DOCTYPE root [\n<DTD text>\n]>\n"; empty (and a log line) when the
    // DTD file is missing or unreadable.
    std::string GetDocTypeText(const std::string& rootName);
    // Parses the template with its "%s" replaced by the DOCTYPE of the root
    // name (no DOCTYPE when the DTD cannot be read). False, the document
    // untouched, for an empty template or root name or a template without
    // "%s"; false when the text cannot be written or does not parse. The
    // kind and the file name are not changed.
    bool CreateFromTemplate(const std::string& templateText, const std::string& rootName);

    // The element whose ID attribute (declared by the DTD) has the value.
    bool FindElementByID(const std::string& id, XMLNodePtr& element) const;
    // The first child element of that name (exact), into child.
    bool FindChild(XMLNodePtr node, const std::string& name, XMLNodePtr& child) const;

    int32_t GetKind() const { return m_nKind; }
    // The filtered DOCTYPE name of the last load; empty without one.
    const std::string& GetCheckedDocType() const { return m_strDocType; }
    // Without a trailing separator; empty when it could not be made.
    const std::string& GetTempFolderPath() const { return m_tempFolder.GetPath(); }
    // After a load refused for the size of its file (see
    // kBundleMaxXmlBytes): why, naming the file; else empty.
    const std::string& GetLoadRefusal() const { return m_strRefusal; }

protected:
    // Raised while a repaired copy is to be parsed.
    bool m_bReload = false;

private:
    CTempFolder m_tempFolder;
    int32_t m_nKind = kBundleDocNone;
    std::string m_strDocType;
    std::string m_strDocTypeText;   // the DOCTYPE declaration of the text being loaded
    std::string m_strLoadingPath;   // the file being parsed
    std::string m_strRepairCopy;    // the copy EmbedDTDInCopy wrote
    std::string m_strRefusal;       // why the last load was refused unparsed
};

// The writable documents: the open bundle and the bundle index.
// "Deprecated" for a Bundle naming "bundle2001_12_12.dtd" or a BundleIndex
// naming "bundleindex2001_12_11.dtd" in its DOCTYPE text; else the name.
// The documents that refuse the old formats filter their DOCTYPE with it.
std::string BundleFilterOldFormat(const std::string& docTypeText, const std::string& name);

class CPubBundleXMLDoc : public CBundleXMLDoc {
public:
    CPubBundleXMLDoc() = default;
    ~CPubBundleXMLDoc() override;

    // BundleFilterOldFormat.
    std::string FilterDocTypeName(const std::string& docTypeText, const std::string& name) override;
    // The bundle data folder (BundleDataFolder, bundle/datafolder.h) when
    // it holds the bundle DTD, else the program's DTD folder.
    std::string GetDTDFolder() override;
};

// The operations on the root of the bundle document, for the open bundle.
class CPubBundleRootDoc : public CPubBundleXMLDoc {
public:
    CPubBundleRootDoc() = default;
    ~CPubBundleRootDoc() override = default;

    // Whether the bundle document was built or loaded; the counts and the
    // date read nothing until it is. The base: a root element exists.
    virtual bool IsBundleLoaded() const;

    // The root's GUID; a new one is made first when it is empty.
    std::string GetGuid();
    // A new lower-case GUID text into the root's GUID; false without root.
    bool SetNewGuid();
    // Decimal; 0 when missing or not numeric.
    int32_t GetVersion() const;
    void SetVersion(int32_t version);
    // "TRUE" in any case reads true.
    bool GetShowCoverPage() const;
    void SetShowCoverPage(bool show);
    // Invalid unless the root's DateTime holds a number other than 0.
    COleDateTime GetDateTime() const;
    // Nothing for an invalid date or a root without DateTime; true.
    bool SetDateTime(const COleDateTime& date);
    // BundleTranscript and BundlePortableExhibit elements under
    // Case/BundleSet; 0 unless loaded.
    int32_t GetTranscriptCount() const;
    int32_t GetPortableExhibitCount() const;
    // The next number n whose "L-n" no element carries as its ID; numbers
    // handed out by one object never repeat.
    int32_t NextLocatorId();

private:
    int32_t CountBundleSetChildren(const char* name) const;

    int32_t m_nLocatorCounter = 0;
};

// An element made on its own (the record writers' result): it lives in a
// document of its own, owned by this object, until the caller copies it
// where it belongs.
class CBundleXMLElement {
public:
    CBundleXMLElement(std::unique_ptr<CBundleXMLDoc> document, XMLNodePtr element)
        : m_document(std::move(document)), m_element(element)
    {
    }
    XMLNodePtr GetNode() const { return m_element; }
    // The document holding the element, for the node operations.
    const CBundleXMLDoc& GetDocument() const { return *m_document; }
    CBundleXMLDoc& GetDocument() { return *m_document; }

private:
    std::unique_ptr<CBundleXMLDoc> m_document;
    XMLNodePtr m_element;
};
using CBundleXMLElementPtr = std::unique_ptr<CBundleXMLElement>;

// Builds a CPubBundleXMLDoc from the template (root "Bundle") and answers
// its element at the path of child names from the root (for instance
// {"Case", "BundleSet", "BundleTranscript"}); none when the template does
// not parse or lacks a step.
CBundleXMLElementPtr BuildElementFromTemplate(const std::string& templateText,
                                              std::initializer_list<const char*> path);

// The publisher record of bundle documents.
class CPubBundlePublisher {
public:
    CPubBundlePublisher() = default;
    // Reads the Rariduvuv element (none: an empty record); a missing child
    // leaves its field empty.
    CPubBundlePublisher(const XMLDoc& doc, XMLNodePtr rariduvuv);

    // A Rariduvuv element with the record's values (Phone and Fax whole in
    // their Number); none when the template cannot be built.
    CBundleXMLElementPtr ToXMLNode() const;

    bool operator==(const CPubBundlePublisher& other) const = default;

    std::string strCompanyName;
    std::string strAddress;
    std::string strCity;
    std::string strState;
    std::string strZipCode;
    std::string strPhone;
    std::string strFax;
    std::string strEmail;
    std::string strSchedulingPage;  // the page's URL
    std::string strLogo;
    bool bFlag = false;
};

// Chooses the DTD folder below a program folder: xmlFolder when it exists,
// else programFolder's "data", then "html" subfolder, else programFolder;
// with a trailing separator.
std::string ChooseDTDFolder(const std::string& programFolder, const std::string& xmlFolder);

// A new GUID text: 36 lower-case hexadecimal characters with hyphens.
std::string CreateNewGuidString();

// Text helpers of the bundle documents.
// The C library's decimal reading: blanks, a sign, leading digits; 0 when
// there are none; clamped to the 32-bit range.
int32_t BundleDecimal(const std::string& text);
// The attributes of a bundle document's date element, in calendar order.
inline constexpr const char* kBundleDateParts[6] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};

