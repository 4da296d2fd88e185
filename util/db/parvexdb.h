// The transcript manager's local database: its schema as this program sees
// it (CParvexDB), the query sets over its archive and transcript tables
// (CArchiveQS, CTranscriptQS on the common base CParvexQuerySet) and the
// records they fill. The add-transcript dialog reads it to let the user
// pick transcripts.
//
// The database is the manager's Jet file, opened read-only (the connection
// loads a Jet file into memory through mdbtools; a SQLite file of the same
// schema opens as well). Ownership and threads as for any CSandorianDB and
// query set: one thread, the database outlives its sets. Failures: an
// unopened database or a missing table makes the sets fail to open;
// schema requests outside the tables and columns give empty texts.
#pragma once

#include "util/db/queryset.h"
#include "util/db/sandoriandb.h"

#include <cstdint>
#include <string>

class CParvexDB : public CSandorianDB {
public:
    static constexpr int kTableCount = 3;
    static constexpr int kFieldSlots = 53;

    // Tables.
    static constexpr int kArchive = 0;
    static constexpr int kTranscript = 1;
    static constexpr int kAttachment = 2;

    CParvexDB() = default;
    ~CParvexDB() override = default;

    // Opens the database file at databasePath (the Jet parameter set).
    bool Open(const char* databasePath);

    std::string GetTableAlias(int table) override;
    std::string GetTableName(int table) override;
    std::string GetFieldName(int table, int field) override;

    using FieldNameRow = const char* const[kFieldSlots];

    // kTableCount names.
    virtual const char* const* GetTableNameList() const;
    // kTableCount rows of kFieldSlots names; unnamed slots are "".
    virtual const FieldNameRow* GetFieldNameTable() const;
    virtual int GetTableCount() const { return kTableCount; }
    virtual int GetFieldSlotCount() const { return kFieldSlots; }
};

// A packed date: year in the high 16 bits, month in bits 8-15, day in 0-7.
class CDate {
public:
    CDate() = default;
    explicit CDate(int32_t packed) : m_nPacked(packed) {}
    CDate(int year, int month, int day) : m_nPacked(Pack(year, month, day)) {}
    virtual ~CDate() = default;

    static int32_t Pack(int year, int month, int day) {
        return static_cast<int32_t>((static_cast<uint32_t>(year) << 16) | ((static_cast<uint32_t>(month) & 0xFF) << 8) |
                                    (static_cast<uint32_t>(day) & 0xFF));
    }
    int GetYear() const { return static_cast<int>(static_cast<uint32_t>(m_nPacked) >> 16); }
    int GetMonth() const { return static_cast<int>((static_cast<uint32_t>(m_nPacked) >> 8) & 0xFF); }
    int GetDay() const { return static_cast<int>(static_cast<uint32_t>(m_nPacked) & 0xFF); }

    int32_t m_nPacked = 0;
};

// One archive row.
class CArchiveData {
public:
    virtual ~CArchiveData() = default;
    int32_t m_nArchiveID = 0;
    int32_t m_nVersion = 0;
    std::string m_strShortName;
    std::string m_strArchivePath;
    std::string m_strGUID;
};

// One transcript row as the add-transcript dialog uses it.
class CImportTranscriptData {
public:
    explicit CImportTranscriptData(int32_t archiveId = 0) : m_nArchiveID(archiveId) {}
    virtual ~CImportTranscriptData() = default;

    // "%b %d, %Y" of the packed date ("Mar 05, 2004"); empty when the date
    // is not above 0 or not a real date.
    std::string GetDateText() const;

    int32_t m_nArchiveID = 0;
    int32_t m_nTranscriptID = 0;
    int32_t m_nIcon = 0;
    int32_t m_nType = 0;
    int32_t m_nCRC = 0;
    int32_t m_nDate = -1;  // packed (CDate); -1 until a row is loaded
    bool m_bSigned = false;
    bool m_bDraft = false;
    std::string m_strTitle;
    std::string m_strPassword;
    std::string m_strGUID;
    std::string m_strFileName;
    // Texts the dialog keeps with the row; the query set leaves them alone.
    std::string m_strDialogText[3];
};

class CParvexQuerySet : public CSandorianQuerySet {
public:
    explicit CParvexQuerySet(CSandorianDB* db) : CSandorianQuerySet(db) {}
    ~CParvexQuerySet() override = default;

    // The base move, then LoadCurrentRecord when it succeeded; the base
    // result.
    bool MoveFirst() override;
    bool MoveLast() override;
    bool MoveNext() override;
    bool MovePrevious() override;
    bool Move(long count) override;
    bool FindNum(int table, int field, unsigned long value) override;
    bool FindString(int table, int field, const char* text, bool like) override;
    // True at once for the current record (other than 0); else the base.
    bool GoToRecord(int index) override;

    virtual void ResetState() { m_nRemembered = 0; }
    // False when the database is not open; otherwise Open(false).
    virtual bool EnsureOpen();

protected:
    int m_nCurrentRecord = 0;
    long m_nRemembered = 0;

private:
    bool Loaded(bool moved);
};

class CArchiveQS : public CParvexQuerySet, public CArchiveData {
public:
    // All archives, sorted by sort (copied; none: ShortName ascending).
    CArchiveQS(CSandorianDB* db, const CSortInfo* sort = nullptr);
    // The one archive.
    CArchiveQS(CSandorianDB* db, int32_t archiveId);
    ~CArchiveQS() override = default;

    bool LoadCurrentRecord() override;

private:
    void AddColumns();
};

class CTranscriptQS : public CParvexQuerySet, public CImportTranscriptData {
public:
    // The archive's transcripts, sorted by sort (copied; none: szTitle
    // ascending).
    CTranscriptQS(CSandorianDB* db, int32_t archiveId, const CSortInfo* sort = nullptr);
    // The one transcript of the archive.
    CTranscriptQS(CSandorianDB* db, int32_t archiveId, int32_t transcriptId);
    ~CTranscriptQS() override = default;

    bool LoadCurrentRecord() override;
    void ResetState() override {}

private:
    void AddColumns();
};
