// Transcript XML: a transcript written out as a document with a head
// (title, date, flags, names, GUID) and a body listing every printed row of
// every page (Layout) and the same text grouped into speeches (Text); and
// the BinderTranscriptInfo document, which embeds the transcript XML and
// adds the video synchronisation offsets of the transcript's video
// sources. Both are written element by element as they are produced, into
// an output store (a file or a growing memory buffer), byte for byte in the
// layout their readers expect: CR LF after every tag line, blanks for
// indentation, attributes in a fixed order. Definition files:
// "trnx2001_02_12.dtd" and "bndr2001_02_12.dtd" in the program's xml folder.
//
// Element IDs: pages "Page<index>"; rows "Line<page index><row, 2 digits>"
// while the row counter of the page is below 100 (the form other programs
// read); rows from 100 on "Line<page index>-<row>", which no two-digit form
// can equal; spans "Span<n>", numbered over the document.
//
// Failures: a store remembers its first failed write; every Write call and
// Convert answer false once the store has failed, so a full disk is never
// reported as a finished export. Unreadable auxiliary data leaves the head
// empty and the export goes on.
//
// Threads: one writer, one thread.
#pragma once

#include "transcript/txpoint.h"
#include "util/xfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBinData;
class CTXFile;
class CTranscriptPage;
class CNumberedLine;

// Where a document goes. Failures stick.
class CXmlStore {
public:
    virtual ~CXmlStore() = default;
    // True when all n bytes were written (and nothing failed before).
    [[nodiscard]] virtual bool Write(const void* bytes, size_t n) = 0;
    [[nodiscard]] virtual bool WriteText(const char* text);
    [[nodiscard]] virtual bool WriteText(const std::string& text) { return Write(text.data(), text.size()); }
    [[nodiscard]] virtual bool WriteChar(char c) { return Write(&c, 1); }
    // False once any write failed.
    virtual bool Ok() const = 0;
};

// A store over an open XFile (not owned), buffered: Flush writes what is
// held. The owner opens and closes the file; a replacement made by XFile
// (kXFileCreate on an existing file) is put in place only when the owner
// closes it after a successful Flush.
class CXmlFileStore : public CXmlStore {
public:
    explicit CXmlFileStore(XFile& file) : pFile(&file) {}
    ~CXmlFileStore() override;
    [[nodiscard]] bool Write(const void* bytes, size_t n) override;
    bool Ok() const override { return m_ok; }
    [[nodiscard]] bool Flush();

    XFile* pFile;

private:
    std::vector<char> m_buffer;
    bool m_ok = true;
};

// A store that appends to a CBinData owned by the caller. The buffer's
// growth step follows its size, so the cost of a document is linear in its
// length.
class CXmlMemoryStore : public CXmlStore {
public:
    explicit CXmlMemoryStore(CBinData& buffer) : pBuffer(&buffer) {}
    [[nodiscard]] bool Write(const void* bytes, size_t n) override;
    bool Ok() const override { return m_ok; }

    CBinData* pBuffer;

private:
    bool m_ok = true;
};

// A store that writes a document into a CBinData in place of its contents.
// The buffer's own array is used while it is large enough (a caller that
// keeps its buffer exports again without new memory); otherwise the array
// is replaced by one at least twice as large, what was written copied
// over. Large arrays are sized to whole huge pages and ask the system for
// them: faulting a fresh document in page by page costs more than writing
// it.
class CXmlBufferStore : public CXmlStore {
public:
    // Arrays from this size on are backed by huge pages where offered.
    static constexpr size_t kHugeFrom = size_t(32) << 20;

    explicit CXmlBufferStore(CBinData& out);
    [[nodiscard]] bool Write(const void* bytes, size_t n) override;
    bool Ok() const override { return m_ok; }
    size_t Size() const { return m_length; }
    // Makes room for a document of about this size at once, so that it
    // need not grow (and copy) on the way; false when memory cannot be had.
    bool Expect(size_t size);
    // Gives the buffer the document's length; false (the buffer empty)
    // when a write failed.
    bool Finish();

private:
    bool Grow(size_t needed);

    CBinData* m_out;
    size_t m_length = 0;
    bool m_ok = true;
};

// The definition files the transcript document and the BinderTranscriptInfo
// document name in their DOCTYPE lines (the second takes in the first).
inline constexpr char kTranscriptXmlDefinition[] = "trnx2001_02_12.dtd";
inline constexpr char kBinderXmlDefinition[] = "bndr2001_02_12.dtd";

// Writes count blanks; false (nothing written) when count is below 1.
[[nodiscard]] bool WriteIndent(CXmlStore& store, int32_t count);

class CTXToXML {
public:
    static constexpr uint32_t kEndColumn = 255;  // a column meaning "to the end of the line"

    CTXToXML() = default;
    virtual ~CTXToXML() = default;

    // The whole document into buffer (its earlier contents replaced). False
    // when the buffer could not take it.
    virtual bool ConvertToMemory(CBinData& out, int32_t indent, CTXFile& transcript);
    // The whole document: at indent 0 with the XML declaration and DOCTYPE
    // line, otherwise (embedded) without. False when the store failed.
    virtual bool Convert(CXmlStore& store, int32_t indent, CTXFile& transcript);

    // The prolog (at indent 0), the Transcript and Head start tags; indent
    // becomes that of the head elements.
    [[nodiscard]] virtual bool WriteHeader(CBinData& out, int32_t& indent, CTXFile& transcript);
    [[nodiscard]] virtual bool WriteHeader(CXmlStore& store, int32_t& indent, CTXFile& transcript);
    // The head elements from the transcript's auxiliary data; false (and
    // nothing written) when it cannot be read.
    [[nodiscard]] virtual bool WriteInfo(CBinData& out, int32_t indent, CTXFile& transcript);
    [[nodiscard]] virtual bool WriteInfo(CXmlStore& store, int32_t indent, CTXFile& transcript);
    // Layout and Text sections of the range from start to end (end column
    // 255: to the end of its line; an end past the last page: to the end).
    [[nodiscard]] virtual bool WriteBody(CBinData& out, int32_t indent, CTXFile& transcript, CTranscriptPoint start,
                           CTranscriptPoint end);
    [[nodiscard]] virtual bool WriteBody(CXmlStore& store, int32_t indent, CTXFile& transcript, CTranscriptPoint start,
                           CTranscriptPoint end);
    // The Body and Transcript end tags; indent goes back to the document's.
    [[nodiscard]] virtual bool WriteFooter(CBinData& out, int32_t& indent, CTXFile& transcript);
    [[nodiscard]] virtual bool WriteFooter(CXmlStore& store, int32_t& indent, CTXFile& transcript);

    // One Page element of the Layout section.
    [[nodiscard]] virtual bool WritePage(CXmlStore& store, int32_t& indent, CTranscriptPage& page, CTranscriptPoint start,
                           CTranscriptPoint end, int32_t& spanCounter);
    // The speeches and spans of one page in the Text section.
    [[nodiscard]] virtual bool WriteTextPage(CXmlStore& store, int32_t& indent, CTranscriptPage& page, CTranscriptPoint start,
                               CTranscriptPoint end, int32_t& spanCounter);
    // The Line elements of one numbered line, from startColumn up to (not
    // including) endColumn.
    [[nodiscard]] virtual bool WriteLine(CXmlStore& store, int32_t indent, uint32_t pageIndex, const CNumberedLine& line,
                           uint32_t startColumn, uint32_t endColumn, int32_t& rowCounter, int32_t& spanCounter);
    // The Span elements of the same rows.
    [[nodiscard]] virtual bool WriteSpans(CXmlStore& store, int32_t indent, uint32_t pageIndex, const CNumberedLine& line,
                            uint32_t startColumn, uint32_t endColumn, int32_t& rowCounter, int32_t& spanCounter);
    // Escaped text (length < 0: up to the terminator).
    [[nodiscard]] virtual bool WriteEscaped(CXmlStore& store, const char* text, int32_t length);
    [[nodiscard]] bool WriteEscaped(CXmlStore& store, const std::string& text)
    {
        return WriteEscaped(store, text.data(), static_cast<int32_t>(text.size()));
    }
    // Closes an open Speech and opens one when the line starts a speech.
    [[nodiscard]] virtual bool WriteSpeech(CXmlStore& store, const CNumberedLine& line, int32_t& indent);
    // Put before every element ID; null here.
    virtual const char* GetIdPrefix() const { return nullptr; }

    // The Line ID of a row (without prefix).
    static std::string LineId(uint32_t pageIndex, int32_t row);

    bool bInSpeech = false;

protected:
    // The escaping shared by the writers; controlAsNbsp: control characters
    // become "&nbsp;" rather than a blank.
    [[nodiscard]] bool WriteEscapedText(CXmlStore& store, const char* text, int32_t length, bool controlAsNbsp);
    std::string Prefix() const;
    // Lines in range of one page: calls back with the line's columns, in
    // page order; rows of lines skipped before the start are added to
    // rowCounter.
    template <typename Fn>
    bool ForLinesInRange(CTranscriptPage& page, CTranscriptPoint start, CTranscriptPoint end,
                         int32_t& rowCounter, Fn&& fn);
};

// One video offset: the line key (page index x 100 + line offset) and the
// offset value.
struct CRuviOffset {
    uint32_t dwLineKey = 0;
    uint32_t dwOffset = 0;
};

// The BinderTranscriptInfo writer: the transcript XML embedded with its
// head from the bundle's record, then the video sources and their offsets.
// The document goes to a file written beside any old one and put in its
// place by EndInfoFile; a failed export leaves the old file as it was.
class CRuviTxToXmlSuper : public CTXToXML {
public:
    CRuviTxToXmlSuper(CTXFile* transcript, const std::string& guid, const std::string& title, uint32_t date,
                      uint32_t time, bool draft);
    // Abandons an unfinished file (the old one stays).
    ~CRuviTxToXmlSuper() override;

    using CTXToXML::WriteInfo;
    using CTXToXML::WriteEscaped;
    [[nodiscard]] bool WriteInfo(CXmlStore& store, int32_t indent, CTXFile& transcript) override;
    [[nodiscard]] bool WriteEscaped(CXmlStore& store, const char* text, int32_t length) override;

    // Creates the file and writes the document's beginning with the
    // embedded transcript XML. False when the file cannot be made, there is
    // no transcript or a write failed.
    bool BeginInfoFile(const std::string& path);
    bool BeginVideoSource(const std::string& source, uint32_t index, const std::string& label);
    void AddOffset(uint32_t lineKey, uint32_t offset);
    bool EndVideoSource();
    // Ends the document and puts the file in place. False when any write,
    // the flush or the close failed (the old file then stays).
    bool EndInfoFile();

    XFile* pFile = nullptr;
    CTXFile* pTranscript;
    std::string strGuid;
    std::string strTitle;
    uint32_t dwDate;  // year << 16 | month << 8 | day
    uint32_t dwTime;  // hour << 8 | minute; 0: none
    bool bDraft;
    CXmlFileStore* pStore = nullptr;
    std::vector<CRuviOffset> pOffsets;

private:
    std::unique_ptr<XFile> m_file;
    std::unique_ptr<CXmlFileStore> m_store;
};

// Writes the video information document of the bundle's transcript
// contentId from the video synchronisation file at videoPath. True when it
// was written, and also when the video file cannot be opened (nothing is
// written then); false when the bundle lacks the transcript, the
// transcript does not open or the document could not be written.
bool ExportTranscriptVideoXml(const std::string& videoPath, const std::string& contentId);
