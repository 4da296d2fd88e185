/*
 * Copies archive and transcript rows out of the manager's database into plain structs. Open comes
 * first; until it succeeds the readers return empty results. Each reader builds its own query set
 * on the shared database and copies rows while MoveNext succeeds, so the results own their strings
 * and outlive the set.
 */
#include "bundlebuild/txmanagercatalog.h"

#include "util/db/parvexdb.h"

struct CTxManagerCatalog::SDatabase {
    CParvexDB db;
    bool open = false;
};

namespace {

STxManagerTranscript FromRecord(const CTranscriptQS& set)
{
    STxManagerTranscript row;
    row.id = set.m_nTranscriptID;
    row.title = set.m_strTitle;
    row.dateText = set.GetDateText();
    row.type = set.m_nType;
    row.isSigned = set.m_bSigned;
    row.password = set.m_strPassword;
    row.fileName = set.m_strFileName;
    return row;
}

}  // namespace

CTxManagerCatalog::CTxManagerCatalog() : m_db(std::make_unique<SDatabase>()) {}
CTxManagerCatalog::~CTxManagerCatalog() = default;

bool CTxManagerCatalog::Open(const pathfs::FilePath& path)
{
    // A fresh SDatabase replaces the earlier one, so a failed second call leaves the catalog
    // closed instead of still reading the first file.
    m_db = std::make_unique<SDatabase>();
    m_db->open = m_db->db.Open(path.c_str());
    return m_db->open;
}

bool CTxManagerCatalog::IsOpen() const
{
    return m_db->open;
}

std::vector<STxManagerArchive> CTxManagerCatalog::Archives() const
{
    std::vector<STxManagerArchive> archives;
    if (!m_db->open)
        return archives;
    CArchiveQS set(&m_db->db);
    // MoveFirst already stands on a row, hence the do-while; an empty set skips the loop.
    if (set.EnsureOpen() && set.MoveFirst()) {
        do
            archives.push_back({set.m_nArchiveID, set.m_strShortName, set.m_strArchivePath});
        while (set.MoveNext());
    }
    return archives;
}

std::vector<STxManagerTranscript> CTxManagerCatalog::Transcripts(int32_t archiveId) const
{
    std::vector<STxManagerTranscript> rows;
    if (!m_db->open)
        return rows;
    CTranscriptQS set(&m_db->db, archiveId);
    if (set.EnsureOpen() && set.MoveFirst()) {
        do
            rows.push_back(FromRecord(set));
        while (set.MoveNext());
    }
    return rows;
}

std::optional<STxManagerTranscript> CTxManagerCatalog::Transcript(int32_t archiveId, int32_t transcriptId) const
{
    if (!m_db->open)
        return std::nullopt;
    CTranscriptQS set(&m_db->db, archiveId, transcriptId);
    if (!set.EnsureOpen() || !set.MoveFirst())
        return std::nullopt;
    return FromRecord(set);
}
