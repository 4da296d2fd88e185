/*
 * Supplies query sets with a default primary and secondary sort order and keeps those orders in
 * the settings store. InstallDefaultSorter hands binderdb a provider; each request to it goes
 * through GetDefaultSorter, which makes and loads the single sorter when there is none, and then
 * to one of the two getters. The getters map a table and query kind to a slot, while Load and Save
 * walk the slots and map them back to value names. DestroyCachedSettings drops the sorter, whose
 * destructor saves it, so the next request loads what was stored.
 */
#include "caselib/framework/defaultsorter.h"

#include "binderdb/binderqueryset.h"
#include "binderdb/binderschema.h"

namespace {

constexpr const char* kRegistryLocation = "Registry";
// The one pair with a slot: the issue list.
constexpr int kIssueSlot = 9;

const char* QueryKindName(int kind)
{
    switch (kind) {
    case CDefaultSorter::eQueryDefault:
        return "_Default";
    case CDefaultSorter::eQueryDetails:
        return "_Details";
    case CDefaultSorter::eQueryDetails2:
        return "_Details2";
    default:
        return nullptr;
    }
}

// Table and kind of the pair a slot belongs to; false for a free slot.
bool SlotPair(int slot, int& table, int& kind)
{
    if (slot != kIssueSlot)
        return false;
    table = bndSchema::kIssue;
    kind = CDefaultSorter::eQueryDefault;
    return true;
}

bool IsSchemaColumn(int32_t table, int32_t column)
{
    // The table is checked first because its number is then used to ask for the column count.
    return table >= 0 && table < bndSchema::kTableCount && column >= 0 &&
           column < bndSchema::GetColumnCount(table);
}

std::unique_ptr<CDefaultSorter>& SorterInstance()
{
    static std::unique_ptr<CDefaultSorter> sorter;
    return sorter;
}

// What the query sets ask: the process-wide sorter's orders.
class CDefaultSorterProvider : public IDefaultSortProvider {
public:
    // The getters' result can be dropped here: an empty pointer already says that the pair has no
    // such order.
    std::unique_ptr<CSortInfo> GetDefaultSort(int table, int context, bool secondary) override
    {
        std::unique_ptr<CSortInfo> sort;
        CDefaultSorter* sorter = GetDefaultSorter();
        if (secondary)
            sorter->GetSecondarySort(table, sort, context);
        else
            sorter->GetPrimarySort(table, sort, context);
        return sort;
    }
    void ReleaseCachedSettings() override { DestroyCachedSettings(); }
};

}  // namespace

CDefaultSorter::CDefaultSorter()
{
    // Both sorts start on the same column, so GetSecondarySort gives nothing until a load brings
    // in a different second column.
    SSlot& issues = m_slots[kIssueSlot];
    issues.primaryTable = issues.secondaryTable = bndSchema::kIssue;
    issues.primaryColumn = issues.secondaryColumn = bndSchema::Issue::Name;
}

CDefaultSorter::~CDefaultSorter()
{
    // Nothing to tell anyone when it cannot be stored: the defaults stay.
    (void)Save(kRegistryLocation);
}

// The inverse of SlotPair. The two must change together, since the getters go from pair to slot
// and Load and Save from slot to pair.
int CDefaultSorter::SlotOf(int table, int queryKind)
{
    return table == bndSchema::kIssue && queryKind == eQueryDefault ? kIssueSlot : -1;
}

std::string CDefaultSorter::SlotStem(int slot)
{
    int table = 0, kind = 0;
    if (!SlotPair(slot, table, kind) || table < 0 || table >= bndSchema::kTableCount)
        return {};
    // QueryKindName returns null for an unknown kind, which must not be appended to a string, so
    // SlotPair may hand out only kinds that have a name.
    return bndSchema::GetTableName(table) + QueryKindName(kind);
}

bool CDefaultSorter::Load(const char* location)
{
    CDrxSettings::Load(location);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::string stem = SlotStem(slot);
        if (stem.empty())
            continue;
        SSlot& s = m_slots[static_cast<size_t>(slot)];
        // Table and column are read into temporaries so that they are accepted or refused
        // together; a stored column the schema lacks leaves the old pair whole. The direction goes
        // straight into the slot and is kept either way.
        int32_t table = s.primaryTable, column = s.primaryColumn;
        GetLong((stem + "_SortTbl1").c_str(), table, table);
        GetLong((stem + "_SortFld1").c_str(), column, column);
        GetBool((stem + "_SortDes1").c_str(), s.primaryDescending, s.primaryDescending);
        // A column the schema does not have would make the query unusable.
        if (IsSchemaColumn(table, column)) {
            s.primaryTable = table;
            s.primaryColumn = column;
        }
        table = s.secondaryTable;
        column = s.secondaryColumn;
        GetLong((stem + "_SortTbl2").c_str(), table, table);
        GetLong((stem + "_SortFld2").c_str(), column, column);
        GetBool((stem + "_SortDes2").c_str(), s.secondaryDescending, s.secondaryDescending);
        if (IsSchemaColumn(table, column)) {
            s.secondaryTable = table;
            s.secondaryColumn = column;
        }
    }
    return true;
}

bool CDefaultSorter::Save(const char* location)
{
    if (!CDrxSettings::Save(location))
        return false;
    SettingsBatch batch;
    bool ok = true;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::string stem = SlotStem(slot);
        if (stem.empty())
            continue;
        const SSlot& s = m_slots[static_cast<size_t>(slot)];
        // Each write stands left of the && so that it is still tried after an earlier one has
        // failed; ok only collects the outcome.
        ok = WriteInt((stem + "_SortTbl1").c_str(), s.primaryTable) && ok;
        ok = WriteInt((stem + "_SortFld1").c_str(), s.primaryColumn) && ok;
        ok = WriteInt((stem + "_SortDes1").c_str(), s.primaryDescending ? 1 : 0) && ok;
        ok = WriteInt((stem + "_SortTbl2").c_str(), s.secondaryTable) && ok;
        ok = WriteInt((stem + "_SortFld2").c_str(), s.secondaryColumn) && ok;
        ok = WriteInt((stem + "_SortDes2").c_str(), s.secondaryDescending ? 1 : 0) && ok;
    }
    // Commit comes first for the same reason: it runs even when a write failed, and the result is
    // then still false.
    return batch.Commit() && ok;
}

bool CDefaultSorter::GetPrimarySort(int table, std::unique_ptr<CSortInfo>& sort, int queryKind) const
{
    sort.reset();
    const int slot = SlotOf(table, queryKind);
    if (slot < 0)
        return false;
    const SSlot& s = m_slots[static_cast<size_t>(slot)];
    // CSortInfo takes an ascending flag while the slot holds a descending one, hence the negation:
    // the default true becomes false.
    sort = std::make_unique<CSortInfo>(s.primaryTable, s.primaryColumn, !s.primaryDescending);
    return true;
}

bool CDefaultSorter::GetSecondarySort(int table, std::unique_ptr<CSortInfo>& sort, int queryKind) const
{
    sort.reset();
    const int slot = SlotOf(table, queryKind);
    if (slot < 0)
        return false;
    const SSlot& s = m_slots[static_cast<size_t>(slot)];
    // Sorting again by the same column could not change the order, so it is left out even when the
    // two directions differ.
    if (s.secondaryTable == s.primaryTable && s.secondaryColumn == s.primaryColumn)
        return false;
    sort = std::make_unique<CSortInfo>(s.secondaryTable, s.secondaryColumn, !s.secondaryDescending);
    return true;
}

CDefaultSorter* GetDefaultSorter()
{
    std::unique_ptr<CDefaultSorter>& sorter = SorterInstance();
    if (!sorter) {
        sorter = std::make_unique<CDefaultSorter>();
        sorter->Load(kRegistryLocation);
    }
    return sorter.get();
}

void DestroyCachedSettings()
{
    SorterInstance().reset();
}

void InstallDefaultSorter()
{
    // Static because only its address is handed over. It holds no state and looks the sorter up on
    // each request, so it stays valid after DestroyCachedSettings.
    static CDefaultSorterProvider provider;
    SetDefaultSortProvider(&provider);
}
