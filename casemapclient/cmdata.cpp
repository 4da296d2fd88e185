/*
 * Keeps the transfer texts by field number and strips white space from each one as it is set,
 * except for the source name.
 */
#include "casemapclient/cmdata.h"

#include <cstring>

namespace tallis {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Narrows [begin, end) from both sides, end first: " a " gives end 2, begin 1 and "a". For an
// all-blank text end reaches 0 and the result is empty.
void Trim(QVFC::LString& text)
{
    size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    size_t begin = 0;
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    text = QVFC::LString(text.substr(begin, end - begin));
}

}  // namespace

void CMData::Set(int field, const char* text)
{
    if (field < 0 || field >= kFieldCount)
        return;
    QVFC::LString& target = m_fields[static_cast<size_t>(field)];
    if (field == kSourceName) {
        target = QVFC::LString(text ? text : "");
        return;
    }
    if (text && *text)
        target = QVFC::LString(text);
    Trim(target);
}

void CMData::Clear()
{
    m_owner = 0;
    for (auto& field : m_fields)
        field.clear();
}

}  // namespace tallis
