/*
 * Turns the bytes of an open load file into rows: ReadRow takes them one at a time, the block
 * buffer is refilled when it runs dry, and one byte of look-ahead can be handed back. Markers are
 * kept as ints, 1 to 255 or -1 for none, so they compare directly with the bytes taken. The order
 * of calls is Open, SetDelimiters, then ReadRow until it gives -1; another SetDelimiters starts
 * the same file again from the top.
 */
#include "contentwizard/core/loadfileparser.h"

#include "contentwizard/core/loadfileio_p.h"

#include "util/messagebox.h"

#include <cerrno>
#include <unistd.h>

namespace {

// A marker byte as the parser compares it: an empty value (or a zero byte)
// never matches, since zero bytes never reach a field.
int MarkerByte(const std::string& value, size_t index)
{
    if (value.size() <= index || value[index] == '\0')
        return -1;
    // Where char is signed, 0xFE would come out negative and never equal the unsigned bytes of the
    // buffer; the cast makes it 254.
    return static_cast<unsigned char>(value[index]);
}

}  // namespace

CLoadFileParser::~CLoadFileParser()
{
    Close();
}

bool CLoadFileParser::Open(const std::string& path)
{
    Close();
    m_rowCounter = 0;
    int cause = 0;
    m_fd = loadfileio::OpenForReading(path, cause);
    if (m_fd < 0) {
        m_path.clear();
        MessageBoxF("Unable to open Load File %s. CFile cause %d", path.c_str(), cause);
        return false;
    }
    m_path = path;
    m_pos = m_len = 0;
    m_atEnd = false;
    m_pushedBack = -1;
    return true;
}

// The path outlives the close, while the end flag makes a later ReadRow return -1.
void CLoadFileParser::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_pos = m_len = 0;
    m_atEnd = true;
    m_pushedBack = -1;
}

void CLoadFileParser::SetDelimiters(const std::string& fieldDelimiter, const std::string& textQualifier,
                                    const std::string& rowDelimiter)
{
    m_fieldDelimiter = MarkerByte(fieldDelimiter, 0);
    m_textQualifier = MarkerByte(textQualifier, 0);
    m_rowDelimiter1 = MarkerByte(rowDelimiter, 0);
    m_twoByteRowDelimiter = rowDelimiter.size() > 1;
    m_rowDelimiter2 = MarkerByte(rowDelimiter, 1);
    m_rowCounter = 0;
    m_pos = m_len = 0;
    m_pushedBack = -1;
    // If the seek fails, the data counts as ended, so no row is cut from the middle of the file.
    m_atEnd = m_fd < 0 || ::lseek(m_fd, 0, SEEK_SET) != 0;
}

bool CLoadFileParser::Refill()
{
    m_pos = m_len = 0;
    while (!m_atEnd) {
        const ssize_t got = ::read(m_fd, m_buffer, kBlockSize);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // A read error ends the data as the end of the file does.
            m_atEnd = true;
            return false;
        }
        m_len = size_t(got);
        return true;
    }
    return false;
}

bool CLoadFileParser::Remaining()
{
    if (m_pushedBack >= 0 || m_pos < m_len)
        return true;
    return Refill();
}

int32_t CLoadFileParser::ReadRow(std::vector<std::string>& fields)
{
    fields.clear();
    std::string field;
    bool open = false;
    size_t openAt = 0;
    const int d = m_fieldDelimiter;
    const int q = m_textQualifier;
    const int r1 = m_rowDelimiter1;
    const int r2 = m_rowDelimiter2;

    int c = Take();
    while (c >= 0) {
        if (c != 0) {
            // The byte is stored before it is judged; the branches below pop it again once it
            // proves to be a marker.
            field.push_back(char(c));
            if (c == q) {
                if (!open) {
                    open = true;
                    // The opening qualifier stays in the field until its section ends, as text may
                    // precede it: in ab'c,d'e it sits at index 2, and erasing it there leaves
                    // abc,de.
                    openAt = field.size() - 1;
                    const int c2 = Take();
                    if (c2 < 0)
                        break;
                    if (c2 == q)
                        open = false;  // a doubled qualifier: one literal, no section
                    else
                        PushBack(c2);
                    c = Take();
                    continue;
                }
                const int c2 = Take();
                if (c2 == q) {
                    // A doubled qualifier inside a section: one literal.
                } else {
                    field.pop_back();
                    field.erase(openAt, 1);
                    open = false;
                    if (c2 < 0)
                        break;
                    PushBack(c2);
                }
            } else if (!open) {
                // Noted before the row-end test, so a byte that is both markers still ends a field
                // when the second row-end byte does not follow.
                bool delimiter = c == d;
                if (c == r1) {
                    if (!m_twoByteRowDelimiter) {
                        field.pop_back();
                        break;
                    }
                    const int c2 = Take();
                    if (c2 < 0)
                        break;
                    if (c2 == r2) {
                        field.pop_back();
                        break;
                    }
                    PushBack(c2);
                }
                if (delimiter) {
                    field.pop_back();
                    fields.push_back(std::move(field));
                    field.clear();
                    if (fields.size() == kMaxFields)
                        break;
                }
            }
        }
        c = Take();
    }
    if (open)
        field.erase(openAt, 1);
    if (!field.empty())
        fields.push_back(std::move(field));
    // A row without fields counts only if bytes follow it, so the row end that closes the file
    // adds no empty row.
    if (!fields.empty() || Remaining())
        return ++m_rowCounter;
    return -1;
}
