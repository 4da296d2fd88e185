// Small readers of result columns and writers of bound values that the
// entity operations share: identifiers travel as upper-case hexadecimal
// text, and a NULL column leaves its target at its default.
#pragma once

#include "foundation/lident.h"
#include "foundation/lstring.h"
#include "platform/ibpp/ibpp.h"
#include "repository/firebird/dbhelpers.h"

#include <string>

namespace QVDB {

// A column holding an identifier as hexadecimal text; NULL (or text that is
// not hexadecimal) gives the empty identifier.
inline QVFC::LIdent ReadHexIdent(const IBPP::Statement& st, const char* column)
{
    QVFC::LIdent id;
    std::string text;
    if (!st->Get(column, text))
        id.SetFromHex(text.c_str());
    return id;
}

// A text column; NULL leaves the text as it is.
inline void ReadText(const IBPP::Statement& st, const char* column, QVFC::LString& text)
{
    std::string value;
    if (!st->Get(column, value))
        text = value;
}

// A one-character column: its first character; NULL or empty leaves the
// character as it is.
inline void ReadCode(const IBPP::Statement& st, const char* column, char& code)
{
    std::string value;
    if (!st->Get(column, value) && !value.empty())
        code = value[0];
}

// An integer column; NULL leaves the value as it is.
inline void ReadInt(const IBPP::Statement& st, const char* column, int32_t& value)
{
    int32_t read = 0;
    if (!st->Get(column, read))
        value = read;
}

}  // namespace QVDB
