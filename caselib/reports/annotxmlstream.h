// The annotation navigation reply of one content item, as the host's
// navigation pane reads it (the remote access server answers
// GetFileAnnotationNav with the same text): GetFileAnnotationNavOK with one
// Annot element a line, each annotation's place, colour, user, attachment
// and the text it covers. The writers differ only in that text: "[Image]"
// for image items, the start line's text for transcripts.
//
// Threads: the caller's, with its case database. Failures: answers false
// when nothing was listed; a stream that fails throws its ado::ComError.
#pragma once

#include "binderdb/contentlocation.h"
#include "binderdb/keyfactxmlstream.h"

#include <cstdint>
#include <memory>
#include <string>

class CBinderDB;
class CTXFile;

class CAnnotXmlStream : public CStreamHelper {
public:
    explicit CAnnotXmlStream(CBinderDB* db) : m_pDB(db) {}
    ~CAnnotXmlStream() override;

    // The text an annotation covers with its start and end indexes in that
    // text (both -1 where the writer has none).
    virtual void GetAnnotationText(std::string& text, const CContentLocation& location, int32_t& startIndex,
                                   int32_t& endIndex) = 0;

    // Writes the reply for the item of that id and data type (0, 12, 19,
    // 20) into output; true only when at least one annotation was written.
    [[nodiscard]] bool WriteFileAnnotationNav(IByteStreamPtr output, uint32_t itemId, int32_t dataType);

protected:
    CBinderDB* m_pDB;
};

class CImageContentAnnotXmlStream : public CAnnotXmlStream {
public:
    using CAnnotXmlStream::CAnnotXmlStream;
    void GetAnnotationText(std::string& text, const CContentLocation& location, int32_t& startIndex,
                           int32_t& endIndex) override;
};

// Over a native item's portable exhibit file: the document text between
// the place's two character offsets, "ERROR!" when the package's page or
// word information cannot be read.
class CNativeContentAnnotXmlStream : public CAnnotXmlStream {
public:
    CNativeContentAnnotXmlStream(CBinderDB* db, std::string pexPath) : CAnnotXmlStream(db), m_strPexPath(std::move(pexPath)) {}
    void GetAnnotationText(std::string& text, const CContentLocation& location, int32_t& startIndex,
                           int32_t& endIndex) override;
    const std::string& GetPexPath() const { return m_strPexPath; }

private:
    std::string m_strPexPath;
};

// Over an open transcript the caller keeps (and closes afterwards).
class CTxAnnotXmlStream : public CAnnotXmlStream {
public:
    CTxAnnotXmlStream(CBinderDB* db, CTXFile* transcript) : CAnnotXmlStream(db), m_pTranscript(transcript) {}
    void GetAnnotationText(std::string& text, const CContentLocation& location, int32_t& startIndex,
                           int32_t& endIndex) override;

protected:
    // The whole text of one line (columns 0 to 255).
    virtual std::string GetLineText(uint32_t page, uint32_t line);
    CTXFile* m_pTranscript;
};

// The writer of a document (12), pleading (19) or research item (20) of
// that id and GUID: image items get the image writer, others the native
// writer over the item's package in the case's folder of its kind; null
// for another data type.
std::unique_ptr<CAnnotXmlStream> CreateContentAnnotXmlStream(CBinderDB* db, uint32_t itemId,
                                                             const std::string& itemGuid, int32_t dataType);

// Whether the document (12), pleading (19) or research item (20) of the id
// is an image item: only a boolean true IsImage counts.
bool IsContentImage(CBinderDB* db, uint32_t itemId, int32_t dataType);
