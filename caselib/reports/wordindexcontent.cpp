/*
 * Walks the case's transcripts, documents with OCR text and research items and writes each as a
 * fixed-size row to a lookup table, either as kind and GUID or as sort position and local id. Both
 * table builders go through ForEachContentItem, so their rows agree in order as long as the case
 * does not change between the calls. Each opens its table for appending, fills it and reopens it
 * for reading. The folder list depends on the case only for its data folder.
 */
#include "caselib/reports/wordindexcontent.h"

#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "binderdb/binderschema.h"
#include "binderdb/documentsets.h"
#include "binderdb/researchsets.h"
#include "binderdb/transcriptsets.h"

#include <algorithm>
#include <cstring>

using namespace bndSchema;

namespace bnd {

namespace {

// The row starts zeroed and at most 38 bytes are copied: a GUID of 36 characters leaves two zero
// bytes, one of 38 fills the field, and a longer one is cut.
bool AppendRow(TLookupTable<SContentGuidRow>& table, uint16_t kind, const std::string& guid)
{
    SContentGuidRow row{};
    row.kind = kind;
    std::memcpy(row.guid, guid.data(), std::min(guid.size(), sizeof(row.guid)));
    return table.Append(row);
}

// Every item of the three kinds in the build's order, handed to add (the
// set positioned on the item); false when a kind cannot be read or add
// refuses an item.
template <class Add>
bool ForEachContentItem(CBinderDB* db, Add add)
{
    if (db == nullptr)
        return false;
    // Generic over the set type, because the three sets share their calls but not the way they
    // give the GUID, which guidOf supplies.
    auto each = [&](auto& set, uint16_t kind, auto guidOf) {
        if (!set.Open()) {
            SDLogPPErrorF("The word-index content of kind %d could not be read.", int(kind));
            return false;
        }
        for (bool more = set.MoveFirst(); more; more = set.MoveNext())
            if (!add(kind, set.GetCurrentRowId(), guidOf(set)))
                return false;
        return true;
    };
    CSortInfo transcriptOrder(kTranscript, Transcript::Name, true);
    CTranscriptGuidNoRealTime transcripts(db, &transcriptOrder);
    if (!each(transcripts, eContentTranscript, [](auto& s) { return s.GetGUID(); }))
        return false;
    CSortInfo documentOrder(kDocument, Document::Name, true);
    CPubExhibitOcrGuidQuerySet documents(db, &documentOrder);
    if (!each(documents, eContentDocumentOCR, [](auto& s) { return s.GetGUID(); }))
        return false;
    CSortInfo researchOrder(kResearch, Research::Title, true);
    CResearchGuidQuerySet research(db, &researchOrder);
    return each(research, eContentResearch, [](auto& s) { return s.m_strGUID; });
}

}  // namespace

std::string ContentGuidText(const SContentGuidRow& row)
{
    // The search finds no zero byte when the GUID fills all 38 bytes; the whole field is then the
    // text.
    const char* end = static_cast<const char*>(std::memchr(row.guid, 0, sizeof(row.guid)));
    return std::string(row.guid, end ? size_t(end - row.guid) : sizeof(row.guid));
}

bool GetWordIndexContentGuids(CBinderDB* db, TLookupTable<SContentGuidRow>& table)
{
    SDLOG_DEBUG("bool bnd::GetWordIndexContentGuids(CBinderDB*, TLookupTable<SContentGuidRow>&)");
    if (!table.OpenAppend(table.GetFileName(), table.IsDeleteOnClose()))
        return false;
    const bool ok = ForEachContentItem(
        db, [&](uint16_t kind, uint32_t, const std::string& guid) { return AppendRow(table, kind, guid); });
    // An empty file maps nothing: the table then reads as empty.
    table.ReopenReadOnly();
    // The table is reopened on failure too, so a caller that gets false can still read the rows
    // written before it.
    return ok;
}

bool GetWordIndexSortTable(CBinderDB* db, TLookupTable<SSortWordIndexRow>& table)
{
    SDLOG_DEBUG("bool bnd::GetWordIndexSortTable(CBinderDB*, TLookupTable<SSortWordIndexRow>&)");
    if (!table.OpenAppend(table.GetFileName(), table.IsDeleteOnClose()))
        return false;
    // Counts on across the kinds: with two transcripts and one document, the document gets
    // position 2.
    uint32_t position = 0;
    const bool ok = ForEachContentItem(db, [&](uint16_t kind, uint32_t id, const std::string&) {
        SSortWordIndexRow row{};
        row.sortPosition = position++;
        row.localId = id;
        row.docType = kind;
        return table.Append(row);
    });
    table.ReopenReadOnly();
    return ok;
}

void GetWordIndexContentFolders(CBinderDB* db, std::vector<std::pair<int32_t, std::string>>& folders)
{
    SDLOG_DEBUG("void bnd::GetWordIndexContentFolders(CBinderDB*, std::vector<std::pair<int32_t, std::string>>&)");
    folders.clear();
    // Without a database the folders have no data folder in front, as in "\OCR\".
    const std::string data = db != nullptr ? db->GetProjectFolder() : std::string();
    static const std::pair<int32_t, const char*> kFolders[] = {
        {1, "Transcripts"}, {2, "OCR"}, {5, "Exhibits"}, {7, "OCR"}, {3, "Research"}, {6, "OCR"}, {4, "Pleadings"},
    };
    for (const auto& [kind, name] : kFolders)
        folders.emplace_back(kind, data + "\\" + name + "\\");
}

}  // namespace bnd
