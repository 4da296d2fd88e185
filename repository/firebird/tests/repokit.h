// What the repository suites share: identifiers from and to their
// hexadecimal text, the repository exception an operation raised, and the
// committed rows of a query on a connection of the test's own.
#pragma once

#include "foundation/lident.h"
#include "platform/ibpp/ibpp.h"
#include "repository/firebird/exception.h"
#include "repository/firebird/tests/rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace qvdbtest {

inline QVFC::LIdent Ident(const char* hex)
{
    QVFC::LIdent id;
    id.SetFromHex(hex);
    return id;
}

// The identifier's bytes as upper-case hexadecimal digits.
inline std::string HexText(const QVFC::LIdent& id)
{
    std::string text;
    for (int32_t i = 0; i < id.GetLength(); ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", id.GetBytes()[i]);
        text += digits;
    }
    return text;
}

// The repository exception f raised; a failure when none came.
inline QVDB::LExceptionImpl CatchRepository(const std::function<void()>& f)
{
    try {
        f();
    } catch (const QVDB::LExceptionImpl& e) {
        return e;
    }
    ADD_FAILURE() << "no repository exception";
    return {};
}

// Every row of a query, each column as text (kNull for NULL), read in a
// snapshot: only what is committed, and it never waits for another
// connection's changes.
inline Rows CommittedRows(IBPP::Database& database, const std::string& sql)
{
    IBPP::Transaction tr = IBPP::TransactionFactory(database, IBPP::AccessMode::Read, IBPP::Isolation::Concurrency);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(database, tr);
    st->Execute(sql);
    Rows rows;
    while (st->Fetch()) {
        Row row;
        for (int c = 1; c <= st->Columns(); ++c) {
            std::string value;
            row[st->ColumnName(c)] = st->Get(c, value) ? kNull : value;
        }
        rows.push_back(std::move(row));
    }
    tr->Commit();
    return rows;
}

}  // namespace qvdbtest
