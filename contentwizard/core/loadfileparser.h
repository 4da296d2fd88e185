// CLoadFileParser: reads a load file row by row and cuts each row into
// field texts by the settings in force: a field delimiter, a text qualifier
// (a section between qualifiers keeps delimiters and row ends literal; two
// qualifiers stand for one) and a row delimiter of one or two bytes. Only
// the first byte of the field delimiter and of the qualifier count, and the
// first two of the row delimiter; zero bytes are dropped. At most 150
// fields a row: the rest of the line is the next row.
//
// The file is read in 2048-byte blocks and never held whole, so previews of
// large load files stay small. One per page or description read; the
// wizard's user-interface thread only.
#pragma once

#include "contentwizard/wizard_export.h"

#include <cstdint>
#include <string>
#include <vector>

class WIZARD_EXPORT CLoadFileParser {
public:
    static constexpr size_t kMaxFields = 150;
    static constexpr size_t kBlockSize = 2048;

    CLoadFileParser() = default;
    ~CLoadFileParser();
    CLoadFileParser(const CLoadFileParser&) = delete;
    CLoadFileParser& operator=(const CLoadFileParser&) = delete;

    // Closes an open file, sets the row counter to 0 and opens path for
    // reading. Failure: "Unable to open Load File %s. CFile cause %d" shown
    // through the report hook, the path emptied, false.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetPath() const { return m_path; }

    // The marker values (bytes) to cut by; rewinds the file and sets the row
    // counter to 0. Call after every Open, before the first ReadRow.
    void SetDelimiters(const std::string& fieldDelimiter, const std::string& textQualifier,
                       const std::string& rowDelimiter);

    // Empties fields and reads the next row into it; result the row's
    // number (1 for the first after SetDelimiters), or -1 at the end. An
    // empty line is a row without fields; an empty last field is dropped.
    int32_t ReadRow(std::vector<std::string>& fields);

private:
    // The next byte, or -1 at the end of the data.
    int Take()
    {
        if (m_pushedBack >= 0) {
            const int c = m_pushedBack;
            m_pushedBack = -1;
            return c;
        }
        if (m_pos == m_len && !Refill())
            return -1;
        return m_buffer[m_pos++];
    }
    void PushBack(int c) { m_pushedBack = c; }
    bool Refill();
    // Whether bytes are left that no row has taken.
    bool Remaining();

    int m_fd = -1;
    std::string m_path;
    int32_t m_rowCounter = 0;
    int m_fieldDelimiter = -1;
    int m_textQualifier = -1;
    int m_rowDelimiter1 = -1;
    int m_rowDelimiter2 = -1;
    bool m_twoByteRowDelimiter = false;
    unsigned char m_buffer[kBlockSize] = {};
    size_t m_pos = 0;
    size_t m_len = 0;
    bool m_atEnd = false;
    int m_pushedBack = -1;
};
