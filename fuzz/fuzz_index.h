// A small word index the word-index targets start from, written once by the
// index writer into a folder of the target's own (in memory where /dev/shm
// is): document 1 a transcript of a few lines with over 256 words (two
// blocks) and a pair of image-like rows, document 2 a native document; and
// the engine's whole reading surface run over whatever the folder holds
// then. Header only, for libFuzzer (clang) and the replay build (g++) alike.
#pragma once

#include "search/globalwheel.h"
#include "search/indexfolder.h"
#include "search/indexwriter.h"
#include "search/searchclient.h"

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace qvfuzz {

class CFuzzIndexHost : public IIndexWriterHost {
public:
    uint32_t GetMaxDocumentNumber() override { return 2; }
    bool GetIndexedDocumentsByType(std::vector<SIndexedDocument>& out) override
    {
        out.clear();
        return true;
    }
};

inline uint32_t FuzzPoint(uint32_t page, uint32_t line, uint32_t column)
{
    return (page << 16) | (line << 8) | column;
}

// The stored base folder ("...\ix\") of a fresh index; aborts when it
// cannot be written. The native folder is the same with "/".
inline std::string MakeFuzzIndex(const char* stem)
{
    std::string folder;
    for (const char* root : {"/dev/shm", "/tmp"}) {
        folder = std::string(root) + "/" + stem + ".XXXXXX";
        if (::mkdtemp(folder.data()) != nullptr)
            break;
        folder.clear();
    }
    if (folder.empty())
        std::abort();
    // Gone when the run ends.
    static struct SRemoved {
        std::vector<std::string> folders;
        ~SRemoved()
        {
            std::error_code ignored;
            for (const std::string& f : folders)
                std::filesystem::remove_all(f, ignored);
        }
    } removed;
    removed.folders.push_back(folder);
    const std::string base = folder + "\\ix\\";
    if (!CCreateSearchFiles::PrepareIndexFolder(base))
        std::abort();

    CIndexWordMap words;
    std::vector<uint32_t> lines;
    std::vector<SIndexPassage> passages;
    const char* text[] = {"the", "cat", "sat", "on", "the", "mat", "colour", "color", "educated", "dog", "the", "cat"};
    for (uint32_t line = 1; line <= 6; ++line) {
        lines.push_back(FuzzPoint(1, line, 0));
        passages.push_back({FuzzPoint(1, line, 0), FuzzPoint(1, line, 0xFF), uint16_t(line % 2 ? 2 : 4)});
    }
    for (uint32_t i = 0; i < std::size(text); ++i)
        words[text[i]].push_back({FuzzPoint(1, 1 + i / 2, (i % 2) * 10), FuzzPoint(7, 1 + i / 2, 0), 0});
    // Over 256 words: the second block.
    for (uint32_t i = 0; i < 300; ++i) {
        char w[8];
        std::snprintf(w, sizeof w, "w%03u", unsigned(i));
        words[w].push_back({FuzzPoint(2, 1 + i % 200, 20), 0, 0});
    }
    for (uint32_t line = 1; line <= 200; ++line)
        lines.push_back(FuzzPoint(2, line, 0));
    passages.push_back({FuzzPoint(2, 1, 0), FuzzPoint(2, 200, 0xFF), 8});
    // Image-like rows: boxes on page 1.
    words["ocra"].push_back({(100u << 16) | 50, (120u << 16) | 90, 1});
    words["ocrb"].push_back({(100u << 16) | 200, (120u << 16) | 260, 1});

    static CFuzzIndexHost host;
    CIndexFileWriter writer(&host);
    writer.SetFolders(base, base + "0\\", base + "0\\");
    auto store = [&](const CIndexWordMap& w, const std::vector<SIndexPassage>& p, const std::vector<uint32_t>& l,
                     const std::vector<SIndexLineOffset>& o, uint32_t n, uint16_t type) {
        TLookupTable<SLookSpeechRow> lookPassages;
        TLookupTable<SLookPageRow> lookPages, lookNative;
        TLookupTable<SLookDocIdRow> lookDocs;
        if (!writer.ResizeDocLookups(lookPassages, lookPages, lookNative, lookDocs) ||
            !writer.StoreFileIndex(w, p, lookPassages, l, o, lookPages, lookNative, n, n, type, nullptr) ||
            !lookDocs.SetRow(n, SLookDocIdRow{n, type}))
            std::abort();
    };
    store(words, passages, lines, {}, 1, 1);
    CIndexWordMap native;
    native["alpha"].push_back({0, 1, 1});
    native["beta"].push_back({6, 1, 1});
    native["cat"].push_back({12, 2, 2});
    const std::vector<SIndexPassage> pages = {{1u << 16, (1u << 16) | 0xFFFF, 8}, {2u << 16, (2u << 16) | 0xFFFF, 8}};
    const std::vector<SIndexLineOffset> offsets = {{(1u << 16) | 1, 0}, {(2u << 16) | 2, 12}, {3u << 16, 16}};
    store(native, pages, {}, offsets, 2, 3);
    TLookupTable<SLookWordRow> lookWord;
    if (!writer.ResizeWordLookup(lookWord) || writer.MergeIndexFiles(lookWord, nullptr, true, nullptr) != kWriterOk)
        std::abort();
    return base;
}

inline std::string FuzzNative(std::string stored)
{
    for (char& c : stored)
        if (c == '\\')
            c = '/';
    return stored;
}

// Replaces the wheel pair of document 1 in the index at base by the
// input: a 16-bit little-endian length n, then n bytes of "1.idx" (fewer
// when the input is shorter) and the rest as "1.wrd".
inline void WriteWheelPair(const std::string& base, const uint8_t* data, size_t size)
{
    const std::string wheel = FuzzNative(base) + "wheel/";
    const size_t n = size >= 2 ? std::min<size_t>(size_t(data[0]) | size_t(data[1]) << 8, size - 2) : 0;
    const size_t skip = std::min<size_t>(size, 2);
    const auto write = [](const std::string& path, const uint8_t* bytes, size_t count) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes), std::streamsize(count));
        if (!out)
            std::abort();
    };
    write(wheel + "1.idx", data + skip, n);
    write(wheel + "1.wrd", data + skip + n, size - skip - n);
}

inline void ExerciseIndex(const std::string& base);

// A derived file of the built folder (relative to it) put in place damaged
// as the input says, then every reading: its bytes patched by triples
// (offset low, offset high, byte), cut to a length, or replaced by the input
// with the pristine header's [keepFrom, keepFrom + keepLength) kept so that
// the checks past the header are reached.
inline void ExerciseDamagedFile(const std::string& base, const std::string& pristine, const std::string& relative,
                                size_t keepFrom, size_t keepLength, const uint8_t* data, size_t size)
{
    std::string bytes = pristine;
    const uint8_t* rest = data + 1;
    const size_t left = size - 1;
    switch (data[0] % 3) {
    case 0:
        for (size_t k = 0; k + 3 <= left; k += 3)
            bytes[(size_t(rest[k]) | size_t(rest[k + 1]) << 8) % bytes.size()] = char(rest[k + 2]);
        break;
    case 1:
        if (left >= 2)
            bytes.resize((size_t(rest[0]) | size_t(rest[1]) << 8) % (bytes.size() + 1));
        break;
    default:
        bytes.assign(reinterpret_cast<const char*>(rest), left);
        if (bytes.size() >= keepFrom + keepLength)
            bytes.replace(keepFrom, keepLength, pristine, keepFrom, keepLength);
        break;
    }
    {
        std::ofstream out(FuzzNative(base) + relative, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out)
            std::abort();
    }
    ExerciseIndex(base);
}

// Every reading the engine offers over the folder as it stands: fixed
// queries with their contexts under each context setting, counts, the
// word wheel with its result rows and contexts, and the whole-index wheel.
// Aborts when a search writes more rows than its count.
inline void ExerciseIndex(const std::string& base)
{
    CSearchClient engine;
    engine.SetDocumentType(1);
    if (engine.Open(base, false, nullptr) != ESCR_OK)
        return;
    engine.GetNoiseWords().CopyFrom(NoiseWordList());
    engine.SetMaxResults(2000);
    static const char* const queries[] = {
        "cat",          "cat dog",      "cat & dog",   "cat % dog",   "\"the cat\"",  "\"cat sat on\"", "cat /3 dog",
        "cat +2 mat",   "cat /s dog",   "educ!",       "colo*r",      "w1!",          "w001 w299",      "ocra /3 ocrb",
        "ocra +2 ocrb", "alpha /2 beta", "(cat & w0!) % mat",
    };
    struct SOptions {
        uint32_t line, passage;
        bool page;
        uint32_t nativeLine;
        bool nativePage, align;
    };
    static const SOptions options[] = {
        {5, 0, false, 5, false, false}, {0, 1, false, 0, true, false}, {0, 0, true, 2, false, true},
        {3, 2, false, 0, false, true},
    };
    for (const SOptions& o : options) {
        engine.SetContextOptions(o.line, o.passage, o.page, 40, 20, o.nativeLine, o.nativePage, o.align);
        for (const char* q : queries) {
            CSearchResultSet results;
            if (engine.Search(q, results, 0, 0) != ESCR_OK)
                continue;
            uint32_t count = 0;
            engine.SearchCount(q, count, 0, 0);
            if (results.GetRowCount() > count)
                std::abort();
            engine.UpdateResultContexts(&results);
            for (size_t k = 0; k < results.GetRowCount() && results.Seek(k); ++k) {
                SResultSetRow row = results.Current();
                uint32_t start = 0, end = 0;
                engine.GetHitContext(row, start, end);
                // the same hit in another document's kinds
                for (uint16_t type : {2, 3, 4, 5}) {
                    row.docType = type;
                    engine.GetHitContext(row, start, end);
                }
            }
        }
        if (o.page)
            continue;
        CSearchWordWheel wheel;
        CSearchWordTexts texts;
        if (engine.GetWordWheel(1, 1, &wheel, &texts) == ESCR_OK) {
            CSearchResultSet fromWheel;
            engine.SearchFromWheel(&wheel, 0, wheel.Count() + 1, 1, &fromWheel);
            engine.SearchFromWheel(&wheel, wheel.Count() / 2, 5, 1, &fromWheel);
            for (uint32_t k = 0; k < wheel.Count() && k < 400; ++k)
                if (const SWordWheelRow* row = wheel.Seek(k)) {
                    uint32_t start = 0, end = 0;
                    engine.GetWheelHitContext(*row, start, end);
                }
        }
    }

    // The whole index as one wheel, over the folder's own tables.
    engine.InitSearch();
    TLookupTable<SWordIndexRow> block;
    block.OpenReadOnly(engine.GetActiveFolder() + "1.wix");
    if (engine.LookTextTable() && engine.LookWordTable() && engine.LookDocTable()) {
        CGlobalWordWheelResultSet global;
        global.AttachTables(*engine.LookTextTable(), *engine.LookWordTable(), block, *engine.LookDocTable());
        uint32_t walked = 0;
        for (SWordWheelRow* r = global.First(); r != nullptr && walked < 2000; r = global.Next(), ++walked) {
            uint32_t offset = 0;
            global.GetCurrentDocNumber();
            global.GetCurrentTextOffset(offset);
        }
        global.Seek(global.Count() / 2);
        global.Prev();
        CSearchResultSet fromGlobal;
        engine.SearchFromWheel(&global, 0, 50, 1, &fromGlobal);
    }
}

}  // namespace qvfuzz
