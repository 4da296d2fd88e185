// The exhibit aux data document "auxdata.xml" that every portable exhibit
// carries: CWriterExXml writes it from a CPexAuxData (bundle/pexauxdata.h)
// into a CXmlStream, CPEXAuxDataParserXML reads the groups its caller asks
// for from a loaded XMLDoc back into one.
//
// The document is ASCII with CR LF line ends; every byte above 0x7F of a
// text goes out as a character reference of its Windows-1252 character, and
// runs of spaces as the internal "nbsp" entity, so that nothing depends on
// an encoding or on white-space handling.
//
// Threads: writer and reader keep no state; one model is not read into and
// written at the same time. Nothing throws but std::bad_alloc.
#pragma once

#include "bundle/pexauxdata.h"
#include "util/xfile.h"
#include "util/xmldoc.h"

#include <cstdint>
#include <string>

// The member name of the document in a package.
inline constexpr const char* kPexAuxDataMember = "auxdata.xml";

// Groups of the document, for the reader's mask.
inline constexpr uint32_t kPexGroupProperties = 0x01;
inline constexpr uint32_t kPexGroupOcr = 0x02;
inline constexpr uint32_t kPexGroupPages = 0x04;
inline constexpr uint32_t kPexGroupAttachments = 0x08;
inline constexpr uint32_t kPexGroupLinks = 0x10;
inline constexpr uint32_t kPexGroupIssuesAnnotations = 0x20;
inline constexpr uint32_t kPexGroupAll = 0xFFFFFFFFu;

// A text sink. A failed write is remembered: Failed() stays true from then
// on, and the writer answers false for a document that did not go out
// whole.
class CXmlStream {
public:
    CXmlStream() = default;
    CXmlStream(const CXmlStream&) = delete;
    CXmlStream& operator=(const CXmlStream&) = delete;
    virtual ~CXmlStream() = default;

    // Writes a NUL-terminated text; false when it could not be written.
    [[nodiscard]] virtual bool Write(const char* text) = 0;
    // Writes one character.
    virtual bool Put(char c) = 0;

    bool Failed() const { return m_failed; }

protected:
    bool m_failed = false;
};

// A stream into a string (tests, and documents put into packages from
// memory).
class CXmlStringStream : public CXmlStream {
public:
    [[nodiscard]] bool Write(const char* text) override;
    bool Put(char c) override;
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

// A stream into a file: created, or an existing file replaced through a new
// file beside it that Close() flushes and renames over (util/xfile.h), so a
// failed write leaves the old file as it was. Buffered.
class CXmlFileStream : public CXmlStream {
public:
    CXmlFileStream() = default;
    // Drops a file that was not closed: nothing is put in place.
    ~CXmlFileStream() override;

    // Opens (creates or truncates) the stored path; false after a report in
    // the error state.
    bool Open(const std::string& path);
    [[nodiscard]] bool Write(const char* text) override;
    bool Put(char c) override;
    // Flushes and puts the file in place; false when any write failed
    // (the old file, if any, then stays).
    [[nodiscard]] bool Close();
    bool IsOpen() const { return m_file.IsOpen(); }

private:
    [[nodiscard]] bool FlushBuffer();

    XFile m_file;
    std::string m_buffer;
};

// Writes the document. Every operation but Write takes a present model and
// stream.
class CWriterExXml {
public:
    CWriterExXml() = default;
    virtual ~CWriterExXml() = default;

    // The whole document: header, properties, Pages, Ocr, PageML,
    // Attachments, Links, Issues, Annotations, footer. False, with nothing
    // written, when the model or the stream is missing; false too when the
    // stream failed on the way.
    [[nodiscard]] virtual bool Write(const CPexAuxData* auxData, CXmlStream* stream);
    [[nodiscard]] virtual bool WriteHeader(const CPexAuxData& auxData, CXmlStream& stream);
    [[nodiscard]] virtual bool WriteProperties(const CPexAuxData& auxData, CXmlStream& stream);
    [[nodiscard]] virtual bool WriteOcr(const CPexAuxData& auxData, CXmlStream& stream);
    [[nodiscard]] virtual bool WritePageML(const CPexAuxData& auxData, CXmlStream& stream);
    [[nodiscard]] virtual bool WritePages(const CPexAuxData& auxData, CXmlStream& stream);
    [[nodiscard]] virtual bool WriteAttachments(const CPexAuxData& auxData, CXmlStream& stream);
    [[nodiscard]] virtual bool WriteLinks(const CPexAuxData& auxData, CXmlStream& stream);
    [[nodiscard]] virtual bool WriteAnnotations(const CPexAuxData& auxData, CXmlStream& stream);
    [[nodiscard]] virtual bool WriteIssues(const CPexAuxData& auxData, CXmlStream& stream);
    [[nodiscard]] virtual bool WriteFooter(const CPexAuxData& auxData, CXmlStream& stream);
    // One text with the escaping rules; a negative length takes the text up
    // to its NUL. An empty text writes nothing and answers false.
    [[nodiscard]] virtual bool WriteEscaped(CXmlStream& stream, const char* text, int32_t length);
    // "%u".
    [[nodiscard]] virtual bool WriteNumber(CXmlStream& stream, uint32_t value);
    // "%03d".
    [[nodiscard]] virtual bool WritePaddedNumber(CXmlStream& stream, int32_t value);

    // Convenience: the document as text.
    static std::string ToText(const CPexAuxData& auxData);
    // Convenience: the document into a file (created, or replaced as
    // CXmlFileStream does); false when it did not go out whole.
    [[nodiscard]] static bool WriteFile(const CPexAuxData& auxData, const std::string& path);

private:
    [[nodiscard]] bool WriteEscaped(CXmlStream& stream, const std::string& text);
    void WriteDate(CXmlStream& stream, const COleDateTime& date);
    void WriteFileElement(CXmlStream& stream, const char* indent, const CPexAuxDataFile& file);
};

// Reads the document. Failures are answered, not reported: the callers
// report them.
class CPEXAuxDataParserXML {
public:
    CPEXAuxDataParserXML() = default;
    virtual ~CPEXAuxDataParserXML() = default;

    // Reads the groups the mask names (kPexGroup*) into the model, which
    // should hold no records yet. False when the root or its Document is
    // missing, when a requested Pages, Issues or Annotations group is
    // missing, or a requested list finds records of its kind in the model;
    // the groups read before stay in the model.
    bool ParseAuxData(const XMLDoc& doc, uint32_t groups, CPexAuxData& auxData);

    bool ReadProperties(const XMLDoc& doc, XMLNodePtr document, CPexAuxData& auxData);
    bool ReadOcrFile(const XMLDoc& doc, XMLNodePtr document, CPexAuxData& auxData);
    // Fails too for a page list of more than kPexMaxImagePages image pages.
    bool ReadPages(const XMLDoc& doc, XMLNodePtr document, CPexAuxData& auxData);
    bool ReadAttachments(const XMLDoc& doc, XMLNodePtr document, CPexAuxData& auxData);
    bool ReadLinks(const XMLDoc& doc, XMLNodePtr document, CPexAuxData& auxData);
    bool ReadIssues(const XMLDoc& doc, XMLNodePtr document, CPexAuxData& auxData);
    bool ReadAnnotations(const XMLDoc& doc, XMLNodePtr document, CPexAuxData& auxData);
    bool ReadAnnotationIssues(const XMLDoc& doc, XMLNodePtr annotationNode, CPexAuxData& auxData,
                              CPexAuxDataAnnotation& annotation);
};

// A number as the reader takes it: leading white space skipped, an optional
// sign, digits up to the first other character; 0 without digits. Values
// from -2147483648 to 4294967295 keep their 32 bits (the writer's
// 4294967295 reads back as 0xFFFFFFFF); beyond that they stop at the ends
// of that range.
uint32_t PexAuxReadNumber(const std::string& text);
