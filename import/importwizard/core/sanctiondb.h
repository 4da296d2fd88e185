// Reading the database that the trial-presentation program Sanction keeps
// for one deposition transcript with its video: CSanctionDB knows the file's
// three tables (Info, Main, MPEGS) and the query sets deliver their rows as
// plain records, each table whole and in ascending Index order unless the
// caller gives another sort order. Nothing here writes to the database.
//
// The file is a Jet .mdb (loaded read-only through mdbtools) or a SQLite
// file of the same schema, as this system's own Sanction export writes;
// the connection tells them apart by the file header. SQLite texts are read
// as UTF-8 and handed out in the system's Windows-1252 form.
//
// Ownership: the caller owns the database, which must outlive every query
// set bound to it; each query set owns its record. Threads: one thread for a
// database and its query sets. Failures: an open that fails answers false;
// a missing table or column makes EnsureOpen fail; an empty table makes
// MoveFirst fail; a failed move leaves the record as it was; a column that
// cannot be read gives 0, an empty text or false. Nothing shows a message.
#pragma once

#include "util/db/queryset.h"
#include "util/db/sandoriandb.h"
#include "util/oledate.h"

#include <cstdint>
#include <string>

class CSanctionDB : public CSandorianDB {
public:
    static constexpr int kTableCount = 3;
    static constexpr int kFieldCount = 11;

    // Tables.
    static constexpr int kInfo = 0;
    static constexpr int kMain = 1;
    static constexpr int kMpegs = 2;

    using FieldNameRow = const char* const[kFieldCount];

    CSanctionDB() = default;
    ~CSanctionDB() override = default;

    // Opens the file at path (any open connection is closed first). True
    // when the connection is open.
    bool Open(const char* path);

    // The alias or name of a table; empty outside 0 to 2.
    std::string GetTableAlias(int table) override;
    std::string GetTableName(int table) override;
    // Empty outside the counts and for the slots a table does not use.
    std::string GetFieldName(int table, int field) override;
    // "Microsoft.Jet.OLEDB.3.5" until the connection parameters exist,
    // then their Provider entry.
    std::string GetProvider() override;

    virtual const char* const* GetTableNames() const;
    virtual const FieldNameRow* GetFieldNames() const;
    virtual int GetTableCount() const { return kTableCount; }
    virtual int GetFieldCount() const { return kFieldCount; }
};

// Column indices of the three tables.
enum ESanctionInfoField {
    kInfIndex = 0,
    kInfMediaGroup,
    kInfSourceCase,
    kInfFirstName,
    kInfLastName,
    kInfDate,
    kInfStartPage,
    kInfEndPage,
    kInfLinesPerPage,
    kInfComplete,
};
enum ESanctionMainField {
    kMnIndex = 0,
    kMnTimecode,
    kMnTimeStamp,
    kMnTemp,
    kMnPageNum,
    kMnLineNum,
    kMnNoDisplay,
    kMnText,
    kMnNative,
    kMnEncrypted,
    kMnRedact,
};
enum ESanctionMpegField {
    kMpIndex = 0,
    kMpMediaGroup,
    kMpID,
    kMpFullPath,
    kMpDuration,
    kMpOffset,
};

// One Info row.
struct CSanctionMetaData {
    int32_t Index = 0;
    std::string MediaGroup;
    std::string SourceCase;
    std::string FirstName;
    std::string LastName;
    std::string Date;
    int32_t StartPage = 0;
    int32_t EndPage = 0;
    int32_t LinesPerPage = 0;
    bool Complete = false;

    // The date part of the Date text (read as the date parser of the
    // utility library reads it, in the user's date order); invalid with the
    // value 0 when it is no date.
    COleDateTime GetDate() const;
};

// One Main row (a transcript line).
struct CSanctionTxData {
    int32_t Index = 0;
    double Timecode = 0.0;  // seconds
    std::string TimeStamp;
    std::string Temp;
    int32_t PageNum = 0;
    int32_t LineNum = 0;
    std::string Text;
};

// One MPEGS row (a video file).
struct CSanctionMpegData {
    int32_t Index = 0;
    std::string MediaGroup;
    std::string ID;
    std::string FullPath;
    double Duration = 0.0;  // seconds
    double Offset = 0.0;    // seconds from the start of the transcript's video
};

// The common base of the three query sets: a move that succeeds loads the
// record; EnsureOpen opens the set on a connected database.
class CSanctionQuerySet : public CSandorianQuerySet {
public:
    explicit CSanctionQuerySet(CSandorianDB* db) : CSandorianQuerySet(db) {}
    ~CSanctionQuerySet() override = default;

    // The base operation, then LoadCurrentRecord when it succeeded; false
    // (record unchanged) when it failed.
    bool MoveFirst() override;
    bool MoveLast() override;
    bool MoveNext() override;
    bool MovePrevious() override;
    bool Move(long count) override;
    bool FindNum(int table, int field, unsigned long value) override;
    bool FindString(int table, int field, const char* text, bool like) override;
    // True at once for the current record other than 0; else the base
    // (which moves and reloads).
    bool GoToRecord(int index) override;

    // False when the database is not connected; else Open(false).
    virtual bool EnsureOpen();

protected:
    // Replaces the sort orders by a copy of sort, or by Index ascending.
    void ApplySort(int table, const CSortInfo* sort);

private:
    bool Loaded(bool moved);
    int m_nRemembered = 0;
};

class CMetaDataQS : public CSanctionQuerySet, public CSanctionMetaData {
public:
    explicit CMetaDataQS(CSandorianDB* db, const CSortInfo* sort = nullptr);
    bool LoadCurrentRecord() override;
};

class CTranscriptDataQS : public CSanctionQuerySet, public CSanctionTxData {
public:
    explicit CTranscriptDataQS(CSandorianDB* db, const CSortInfo* sort = nullptr);
    bool LoadCurrentRecord() override;
};

class CMpegDataQS : public CSanctionQuerySet, public CSanctionMpegData {
public:
    explicit CMpegDataQS(CSandorianDB* db, const CSortInfo* sort = nullptr);
    bool LoadCurrentRecord() override;
};
