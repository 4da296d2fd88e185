// The transcript manager's database as the add-transcript dialog reads it:
// its archives (name and folder) and each archive's transcripts (title,
// date text, type, signed mark, password, file name), read through the
// manager's query sets (util/db/parvexdb.h), which stay inside this file's
// source.
//
// The database is opened read-only; a Jet file and a SQLite file of the
// same schema both open. One thread; failures are empty results.
#pragma once

#include "util/pathfs.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct STxManagerArchive {
    int32_t id = 0;
    std::string name;
    std::string folder;
};

struct STxManagerTranscript {
    int32_t id = 0;
    std::string title;
    std::string dateText;  // "%b %d, %Y", empty without a date
    int32_t type = 0;
    bool isSigned = false;
    std::string password;
    std::string fileName;
};

class CTxManagerCatalog {
public:
    CTxManagerCatalog();
    ~CTxManagerCatalog();
    CTxManagerCatalog(const CTxManagerCatalog&) = delete;
    CTxManagerCatalog& operator=(const CTxManagerCatalog&) = delete;

    // The database file (a stored path is converted on the way in). False
    // when it does not open.
    bool Open(const pathfs::FilePath& path);
    bool IsOpen() const;
    // By name.
    std::vector<STxManagerArchive> Archives() const;
    // The archive's transcripts by title.
    std::vector<STxManagerTranscript> Transcripts(int32_t archiveId) const;
    std::optional<STxManagerTranscript> Transcript(int32_t archiveId, int32_t transcriptId) const;

private:
    struct SDatabase;
    std::unique_ptr<SDatabase> m_db;
};
