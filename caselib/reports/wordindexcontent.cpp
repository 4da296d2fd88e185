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

bool AppendRow(TLookupTable<SContentGuidRow>& table, uint16_t kind, const std::string& guid)
{
    SContentGuidRow row{};
    row.kind = kind;
    std::memcpy(row.guid, guid.data(), std::min(guid.size(), sizeof(row.guid)));
    return table.Append(row);
}

// Every row of an open GUID set; false when a row is not written.
template <class Set, class Guid>
bool AppendKind(TLookupTable<SContentGuidRow>& table, Set& set, uint16_t kind, Guid guidOf)
{
    if (!set.Open()) {
        SDLogPPErrorF("The word-index content of kind %d could not be read.", int(kind));
        return false;
    }
    for (bool more = set.MoveFirst(); more; more = set.MoveNext()) {
        if (!AppendRow(table, kind, guidOf(set)))
            return false;
    }
    return true;
}

}  // namespace

std::string ContentGuidText(const SContentGuidRow& row)
{
    const char* end = static_cast<const char*>(std::memchr(row.guid, 0, sizeof(row.guid)));
    return std::string(row.guid, end ? size_t(end - row.guid) : sizeof(row.guid));
}

bool GetWordIndexContentGuids(CBinderDB* db, TLookupTable<SContentGuidRow>& table)
{
    SDLOG_DEBUG("bool bnd::GetWordIndexContentGuids(CBinderDB*, TLookupTable<SContentGuidRow>&)");
    if (!table.OpenAppend(table.GetFileName(), table.IsDeleteOnClose()))
        return false;
    bool ok = db != nullptr;
    if (ok) {
        CSortInfo byName(kTranscript, Transcript::Name, true);
        CTranscriptGuidNoRealTime transcripts(db, &byName);
        ok = AppendKind(table, transcripts, eContentTranscript, [](auto& s) { return s.GetGUID(); });
    }
    if (ok) {
        CSortInfo byName(kDocument, Document::Name, true);
        CPubExhibitOcrGuidQuerySet documents(db, &byName);
        ok = AppendKind(table, documents, eContentDocumentOCR, [](auto& s) { return s.GetGUID(); });
    }
    if (ok) {
        CSortInfo byTitle(kResearch, Research::Title, true);
        CResearchGuidQuerySet research(db, &byTitle);
        ok = AppendKind(table, research, eContentResearch, [](auto& s) { return s.m_strGUID; });
    }
    // An empty file maps nothing: the table then reads as empty.
    table.ReopenReadOnly();
    return ok;
}

void GetWordIndexContentFolders(CBinderDB* db, std::vector<std::pair<int32_t, std::string>>& folders)
{
    SDLOG_DEBUG("void bnd::GetWordIndexContentFolders(CBinderDB*, std::vector<std::pair<int32_t, std::string>>&)");
    folders.clear();
    const std::string data = db != nullptr ? db->GetProjectFolder() : std::string();
    static const std::pair<int32_t, const char*> kFolders[] = {
        {1, "Transcripts"}, {2, "OCR"}, {5, "Exhibits"}, {7, "OCR"}, {3, "Research"}, {6, "OCR"}, {4, "Pleadings"},
    };
    for (const auto& [kind, name] : kFolders)
        folders.emplace_back(kind, data + "\\" + name + "\\");
}

}  // namespace bnd
