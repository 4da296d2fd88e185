// The key facts of a case as one XML text, as the key-fact display pane
// reads it (the remote access server answers GetKeyFacts with the same
// text): CKeyFactXmlStream writes it into a byte stream from the key-fact
// query sets, over CStreamHelper. Also the content type names that query
// sets, events and reports share.
//
// The text has no XML declaration, one element a line, every text escaped
// (XMLEscape: plain ASCII). Link rows are read in step with the key facts,
// all sets ordered by key-fact id; a link row of a key fact that is not
// written (a dangling link) is passed over, never holding up the links of
// the key facts after it.
//
// Threads: the caller's, with its case database. Failures: WriteToStream
// answers false without a stream; a stream that fails throws its
// ado::ComError (what was written stays written).
#pragma once

#include "binderdb/binderdb.h"
#include "util/oledate.h"
#include "util/progress.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

// The kinds of case content by number, and their names.
struct ESmartBinderDataTypes {
    // "Transcript", "Data Group", ...; any other value logs and gives "data".
    static std::string ToString(int32_t value);
};

// 12 "Exhibits", 0 "Transcripts", 20 "Research", 19 "Pleadings" (exact
// case); 35 for any other name.
int32_t ContentTypeOfFolder(const std::string& folderName);

// A byte stream (the platform's stream object): Write throws ado::ComError
// when it cannot take the bytes.
class IByteStream {
public:
    virtual ~IByteStream() = default;
    virtual void Write(const char* data, size_t size) = 0;
};
using IByteStreamPtr = std::shared_ptr<IByteStream>;

// Into memory.
class CMemoryByteStream : public IByteStream {
public:
    void Write(const char* data, size_t size) override { m_text.append(data, size); }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// Into a standard stream; a failed stream throws E_FAIL.
class COStreamByteStream : public IByteStream {
public:
    explicit COStreamByteStream(std::ostream& out) : m_out(out) {}
    void Write(const char* data, size_t size) override;

private:
    std::ostream& m_out;
};

class CStreamHelper {
public:
    CStreamHelper() = default;
    virtual ~CStreamHelper() = default;
    CStreamHelper(const CStreamHelper&) = delete;
    CStreamHelper& operator=(const CStreamHelper&) = delete;

    // Holds the stream (the one held before is let go).
    void SetStream(IByteStreamPtr stream) { m_pStream = std::move(stream); }
    const IByteStreamPtr& GetStream() const { return m_pStream; }

    // Without a stream these throw ado::ComError (E_POINTER).
    void Write(const std::string& text);
    void WriteLine(const std::string& text);
    void WriteFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // <name Year=".." Month=".." Day=".." Hour=".." Minute=".." Second=".." />,
    // every part -1 for a date that is not valid.
    void WriteDateElement(const std::string& name, const COleDateTime& date);

private:
    IByteStreamPtr m_pStream;
};

class CKeyFactXmlStream : public CStreamHelper {
public:
    explicit CKeyFactXmlStream(CBinderDB* db) : m_pDB(db) {}
    // Writes the key fact of the id, or every key fact for 0; false with
    // no stream.
    [[nodiscard]] bool WriteToStream(IByteStreamPtr stream, uicore::IProgress* progress, uint32_t keyFactId);

private:
    CBinderDB* m_pDB;
};
