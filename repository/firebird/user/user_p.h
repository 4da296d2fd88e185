// Private to the user object and the user factory: reading columns of a
// fetched row, and the SQL literal of the user.
#pragma once

#include "foundation/lident.h"
#include "foundation/lstring.h"
#include "platform/ibpp/ibpp.h"
#include "repository/firebird/dbhelpers.h"
#include "repository/firebird/entityrows.h"

#include <stdexcept>
#include <string>

namespace QVDB::userdetail {

inline QVFC::LString Text(const IBPP::Statement& st, const char* column)
{
    QVFC::LString text;
    ReadText(st, column, text);
    return text;
}

inline int32_t Int(const IBPP::Statement& st, const char* column, int32_t none = 0)
{
    int32_t value = none;
    st->Get(column, value);
    return value;
}

// The first character of a code column that must have one: an empty text
// fails the operation (the unknown-category exception of its frame).
inline char RequiredFirst(const QVFC::LString& text, const char* column)
{
    if (text.empty())
        throw std::out_of_range(std::string("empty ") + column);
    return text[0];
}

// Bound as one text parameter (a code of exactly one character).
inline std::string OneCharacter(char c)
{
    return std::string(1, c);
}

// The user's (or any identifier's) SQL literal.
inline std::string Lit(const QVFC::LIdent& id)
{
    return db_sql_ident(id);
}

// A quarrel or role number's SQL text.
inline std::string Num(const QVFC::LIdent& id)
{
    return db_sql_number(id);
}

}  // namespace QVDB::userdetail
