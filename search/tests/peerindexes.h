// The outside indexes the word index is checked and timed against, fed with
// our own tokens: SQLite FTS5 (a tokenizer of ours registered through the C
// API, detail=full, and an auxiliary function listing the instances of a
// match) and Xapian (postings added directly, positions on). A document's
// tokens are its index words in position order, as our transcript indexer
// made them. Header only; no GoogleTest, so that the benchmarks take it too.
#pragma once

#include "platform/codepage/codepage.h"
#include "search/fileindexer.h"

#include <sqlite3.h>
#include <xapian.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qvpeer {

// One document's index words in position order, with its passages.
struct DocTokens {
    uint32_t localId = 0;
    std::vector<uint32_t> positions;
    std::vector<std::string> words;  // Windows-1252, as the index keeps them
    std::vector<SIndexPassage> passages;
};

inline DocTokens TokensOf(const CFileIndexer& indexer, uint32_t localId)
{
    std::vector<std::pair<uint32_t, const std::string*>> all;
    for (const auto& [word, occurrences] : indexer.Words())
        for (const SIndexOccurrence& o : occurrences)
            all.emplace_back(o.position, &word);
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    DocTokens doc;
    doc.localId = localId;
    doc.positions.reserve(all.size());
    doc.words.reserve(all.size());
    for (const auto& [position, word] : all) {
        doc.positions.push_back(position);
        doc.words.push_back(*word);
    }
    doc.passages = indexer.Passages();
    return doc;
}

// The index of the passage holding a position (passages stand in order);
// the passage count when none does.
inline size_t PassageOf(const DocTokens& doc, uint32_t position)
{
    const auto it = std::lower_bound(doc.passages.begin(), doc.passages.end(), position,
                                     [](const SIndexPassage& p, uint32_t v) { return p.end < v; });
    if (it == doc.passages.end() || it->start > position)
        return doc.passages.size();
    return size_t(it - doc.passages.begin());
}

// Our passage rule on a pair of tokens: the same or the neighbouring passage.
inline bool NeighbouringPassages(const DocTokens& doc, size_t i, size_t j)
{
    const size_t a = PassageOf(doc, doc.positions[i]);
    const size_t b = PassageOf(doc, doc.positions[j]);
    if (a == doc.passages.size() || b == doc.passages.size())
        return false;
    return (a > b ? a - b : b - a) <= 1;
}

inline std::string Utf8(const std::string& cp1252)
{
    return codepage::ToUtf8(codepage::CodePage::Ansi1252, cp1252);
}

// The tokens as FTS5 body text: UTF-8 words between single blanks, which
// our tokenizer splits again.
inline std::string BodyText(const DocTokens& doc)
{
    std::string body;
    for (const std::string& w : doc.words) {
        if (!body.empty())
            body.push_back(' ');
        body += Utf8(w);
    }
    return body;
}

// One instance of a phrase of an FTS5 match: phrase number, token offset in
// the column, phrase length in tokens.
struct Fts5Instance {
    int phrase = 0;
    int offset = 0;
    int size = 0;
};

class Fts5Index {
public:
    // path: the database file (made), or ":memory:". existing: the table is
    // there already and is not declared again, so that, as in any program
    // opening its database, the schema is read at the first statement.
    explicit Fts5Index(const std::string& path, bool existing = false)
    {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            throw std::runtime_error("sqlite3_open failed");
        fts5_api* api = Api();
        if (api == nullptr)
            throw std::runtime_error("no FTS5");
        static fts5_tokenizer tokenizer = {&TokCreate, &TokDelete, &TokTokenize};
        if (api->xCreateTokenizer(api, "qvtokens", nullptr, &tokenizer, nullptr) != SQLITE_OK ||
            api->xCreateFunction(api, "qvhits", nullptr, &Hits, nullptr) != SQLITE_OK)
            throw std::runtime_error("FTS5 registration failed");
        if (!existing)
            Exec("CREATE VIRTUAL TABLE IF NOT EXISTS t USING fts5(body, tokenize='qvtokens', detail=full)");
    }
    ~Fts5Index()
    {
        sqlite3_finalize(m_insert);
        sqlite3_finalize(m_query);
        sqlite3_close(m_db);
    }
    Fts5Index(const Fts5Index&) = delete;
    Fts5Index& operator=(const Fts5Index&) = delete;

    void Exec(const char* sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(text);
        }
    }
    void Begin() { Exec("BEGIN"); }
    void Commit() { Exec("COMMIT"); }

    void Add(const DocTokens& doc)
    {
        if (m_insert == nullptr && sqlite3_prepare_v2(m_db, "INSERT INTO t(rowid, body) VALUES(?1, ?2)", -1, &m_insert,
                                                      nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        const std::string body = BodyText(doc);
        sqlite3_bind_int64(m_insert, 1, doc.localId);
        sqlite3_bind_text(m_insert, 2, body.data(), int(body.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }

    // The matching rows with the instances of their phrases; a query FTS5
    // refuses throws.
    std::map<uint32_t, std::vector<Fts5Instance>> Match(const std::string& query)
    {
        if (m_query == nullptr &&
            sqlite3_prepare_v2(m_db, "SELECT rowid, qvhits(t) FROM t WHERE t MATCH ?1", -1, &m_query, nullptr) !=
                SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        std::map<uint32_t, std::vector<Fts5Instance>> rows;
        sqlite3_bind_text(m_query, 1, query.data(), int(query.size()), SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(m_query)) == SQLITE_ROW) {
            auto& instances = rows[uint32_t(sqlite3_column_int64(m_query, 0))];
            const auto* blob = static_cast<const char*>(sqlite3_column_blob(m_query, 1));
            const int n = sqlite3_column_bytes(m_query, 1) / int(3 * sizeof(int));
            for (int k = 0; k < n; ++k) {
                int triple[3];
                std::memcpy(triple, blob + size_t(k) * sizeof triple, sizeof triple);
                instances.push_back({triple[0], triple[1], triple[2]});
            }
        }
        sqlite3_reset(m_query);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db) + (": " + query));
        return rows;
    }

    // Counts the rows and instances only (the benchmark's pass).
    size_t CountHits(const std::string& query)
    {
        size_t hits = 0;
        for (const auto& [row, instances] : Match(query))
            hits += instances.size();
        return hits;
    }

    sqlite3* Db() const { return m_db; }

private:
    fts5_api* Api()
    {
        fts5_api* api = nullptr;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT fts5(?1)", -1, &st, nullptr) != SQLITE_OK)
            return nullptr;
        sqlite3_bind_pointer(st, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(st);
        sqlite3_finalize(st);
        return api;
    }

    // Our tokens are blank-separated already: the tokenizer only splits.
    static int TokCreate(void*, const char**, int, Fts5Tokenizer** out)
    {
        static int one;
        *out = reinterpret_cast<Fts5Tokenizer*>(&one);
        return SQLITE_OK;
    }
    static void TokDelete(Fts5Tokenizer*) {}
    static int TokTokenize(Fts5Tokenizer*, void* context, int, const char* text, int size,
                           int (*token)(void*, int, const char*, int, int, int))
    {
        int i = 0;
        while (i < size) {
            while (i < size && text[i] == ' ')
                ++i;
            const int start = i;
            while (i < size && text[i] != ' ')
                ++i;
            if (i > start) {
                if (const int rc = token(context, 0, text + start, i - start, start, i))
                    return rc;
            }
        }
        return SQLITE_OK;
    }
    // qvhits(t): the row's phrase instances as a blob of int triples.
    static void Hits(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int, sqlite3_value**)
    {
        int count = 0;
        if (api->xInstCount(fts, &count) != SQLITE_OK) {
            sqlite3_result_error(context, "xInstCount failed", -1);
            return;
        }
        std::vector<int> out;
        out.reserve(size_t(count) * 3);
        for (int i = 0; i < count; ++i) {
            int phrase = 0, column = 0, offset = 0;
            if (api->xInst(fts, i, &phrase, &column, &offset) != SQLITE_OK) {
                sqlite3_result_error(context, "xInst failed", -1);
                return;
            }
            out.insert(out.end(), {phrase, offset, api->xPhraseSize(fts, phrase)});
        }
        sqlite3_result_blob(context, out.data(), int(out.size() * sizeof(int)), SQLITE_TRANSIENT);
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_query = nullptr;
};

// Xapian, document id = local id, term positions from 1 in token order.
class XapianIndex {
public:
    explicit XapianIndex(const std::string& folder) : m_db(folder, Xapian::DB_CREATE_OR_OVERWRITE) {}

    void Add(const DocTokens& doc)
    {
        Xapian::Document d;
        for (size_t i = 0; i < doc.words.size(); ++i)
            d.add_posting(Utf8(doc.words[i]), Xapian::termpos(i + 1));
        m_db.replace_document(Xapian::docid(doc.localId), d);
    }
    void Commit() { m_db.commit(); }

    // The documents matching, every one of them.
    std::set<uint32_t> Documents(const Xapian::Query& query) const
    {
        Xapian::Enquire enquire(m_db);
        enquire.set_query(query);
        enquire.set_weighting_scheme(Xapian::BoolWeight());
        const Xapian::MSet matches = enquire.get_mset(0, m_db.get_doccount());
        std::set<uint32_t> docs;
        for (Xapian::MSetIterator it = matches.begin(); it != matches.end(); ++it)
            docs.insert(uint32_t(*it));
        return docs;
    }
    // The 0-based token indexes of a term in a document.
    std::vector<size_t> Positions(uint32_t docId, const std::string& term) const
    {
        std::vector<size_t> out;
        for (auto it = m_db.positionlist_begin(docId, term); it != m_db.positionlist_end(docId, term); ++it)
            out.push_back(size_t(*it) - 1);
        return out;
    }

    Xapian::WritableDatabase& Db() { return m_db; }

private:
    Xapian::WritableDatabase m_db;
};

}  // namespace qvpeer
