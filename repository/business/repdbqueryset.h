// CRepDBSimpleQuerySet: the one read-only query set every object of the SQL
// Server repository back end embeds, on its database handle's connection.
// Statements are built with the dialect's identifier quoting (the repository
// tables are named in upper case) and the dialect's placeholders; values
// from outside are always bound.
//
// Reads follow one pattern (ReadLocked): the handle's lock from before the
// open until the last row is read, the set closed on every exit, and what
// escapes turned into a repository exception naming the operation. A
// failed open or execute logs one error line and answers false.
//
// Threads: one set per object; reads of all objects on a handle serialise
// on its lock. Writes (Execute) take no lock.
#pragma once

#include "binderdb/openqueryset.h"
#include "foundation/ldate.h"
#include "foundation/lident.h"
#include "foundation/lstring.h"
#include "repository/business/database.h"
#include "repository/firebird/entries.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class CRepDBSimpleQuerySet : public CSimpleQuerySet, public NGDB::DBImpl {
public:
    explicit CRepDBSimpleQuerySet(const QVFC::TPtr<NGDB::IDatabase>& db);
    ~CRepDBSimpleQuerySet() override;

    // Opens the statement with its bound values (closing first).
    bool DoOpen(const std::string& sql, const std::vector<ado::Variant>& params = {});
    // Runs a statement that returns no rows; affected receives the row count.
    bool Execute(const std::string& sql, const std::vector<ado::Variant>& params = {}, int32_t* affected = nullptr);

    // Readers of the current row by column name.
    QVFC::LString ReadText(const std::string& column) const;
    int32_t ReadLong(const std::string& column) const;
    bool ReadFlag(const std::string& column) const;
    // Calendar fields as local time; NULL or unreadable: time value -1.
    QVFC::LDate ReadDate(const std::string& column) const;
    // A numeric identifier column; 0 or NULL: the empty identifier.
    QVFC::LIdent ReadIdent(const std::string& column) const;

    // Runs body under the handle's lock and closes the set before the lock
    // is released; a repository exception passes, a base-kit one becomes a
    // system one with code 1 and its type as sub-code, a class-library or
    // driver one a system one with code 0, anything else the unknown one,
    // each naming context.
    template <class Body>
    void ReadLocked(const char* context, Body&& body)
    {
        // The set is closed before the lock goes: objects shared between
        // threads (the builder's cached factories) would otherwise close
        // the set another thread has just opened.
        NGDB::DatabaseLock lock(*m_database);
        try {
            body();
        } catch (...) {
            (void)Close();  // always true; the exception below says what failed
            Rethrow(context);
        }
        (void)Close();  // always true; the body's results were read already
    }

    // The columns of a case's list entry, quoted, and the entries of a
    // statement selecting them (appended to list) under the handle's lock.
    std::string CaseEntryColumns() const;
    void ReadCaseEntries(const char* context, const std::string& sql, const std::vector<ado::Variant>& params,
                         std::vector<QVDB::SCaseEntry>& list);

    // Statement pieces through the connection's dialect.
    const ado::Dialect& Dialect() const;
    std::string Name(std::string_view name) const;
    std::string Names(std::initializer_list<std::string_view> names) const;
    std::string P(int n) const;

    // Statement values.
    static ado::Variant IdentValue(const QVFC::LIdent& uid);
    // The local calendar fields of the date; time value -1 is NULL.
    static ado::Variant DateValue(const QVFC::LDate& date);

    // Turns the exception in flight into a repository exception naming
    // context (the builder's operations convert theirs with it too).
    [[noreturn]] static void Rethrow(const char* context);

private:
    void LogFailure(const std::string& text, int line, const char* signature) const;
};
