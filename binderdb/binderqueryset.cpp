// The case query-set base.
#include "binderdb/binderqueryset.h"

#include <atomic>

namespace {
// The pointer is held, not owned: nothing here deletes a provider, so an installed one has to
// outlive its use by SetSortOrder. The atomic covers the swap of the pointer, not calls made on
// the provider.
std::atomic<IDefaultSortProvider*> g_sortProvider{nullptr};
}  // namespace

void SetDefaultSortProvider(IDefaultSortProvider* provider) { g_sortProvider = provider; }
IDefaultSortProvider* GetDefaultSortProvider() { return g_sortProvider; }

CBinderQuerySet::CBinderQuerySet(CBinderDB* db, int /*reserved*/) : CSandorianUpdateableQuerySet(db), m_pBinderDB(db) {}

// A set made with a null case database skips the connection check and goes straight to the base
// open.
bool CBinderQuerySet::Open(bool useCompanion) {
    if (m_pBinderDB && m_pBinderDB->GetConnected() != 1)
        return false;
    return CSandorianUpdateableQuerySet::Open(useCompanion);
}

bool CBinderQuerySet::ReQuery() {
    ClearSortOrders();
    return CSandorianUpdateableQuerySet::ReQuery();
}

// Loaded reads the record only after a successful move, so false means either that the move failed
// or that LoadCurrentRecord did, in which case the cursor has already moved.
bool CBinderQuerySet::MoveFirst() { return Loaded(CSandorianUpdateableQuerySet::MoveFirst()); }
bool CBinderQuerySet::MoveLast() { return Loaded(CSandorianUpdateableQuerySet::MoveLast()); }
bool CBinderQuerySet::MoveNext() { return Loaded(CSandorianUpdateableQuerySet::MoveNext()); }
bool CBinderQuerySet::MovePrevious() { return Loaded(CSandorianUpdateableQuerySet::MovePrevious()); }
bool CBinderQuerySet::Move(long count) { return Loaded(CSandorianUpdateableQuerySet::Move(count)); }

bool CBinderQuerySet::FindNum(int table, int field, unsigned long value) {
    return Loaded(CSandorianUpdateableQuerySet::FindNum(table, field, value));
}

bool CBinderQuerySet::FindString(int table, int field, const char* text, bool like) {
    return Loaded(CSandorianUpdateableQuerySet::FindString(table, field, text, like));
}

// An override must return a non-null object made with new: SendWriteEvent takes ownership, uses it
// unchecked and deletes it after delivery.
CBinderDBEvent* CBinderQuerySet::CreateDBEvent(int32_t code, int32_t objectType, uint32_t rowId, int32_t dataKind) {
    return new CBinderDBEvent(code, objectType, rowId, dataKind);
}

void CBinderQuerySet::SendEvent(CDrxEvent& event) {
    if (m_pBinderDB && m_bEventsOn)
        m_pBinderDB->SendDBEvent(event);
}

void CBinderQuerySet::SendWriteEvent(int32_t code, uint32_t rowId, bool happened) {
    const int32_t kind = GetDataKind();
    if (kind == CBinderDataTypes::eNone)
        return;
    std::unique_ptr<CBinderDBEvent> event(CreateDBEvent(code, GetEventObjectType(), rowId, kind));
    event->SetFlag(happened);
    SendEvent(*event);
}

// The before-event cannot veto the write, as no answer is read from it. EndUpdate and the
// after-event also follow a write that answers false, so work begun in BeginUpdate can be undone
// there.
bool CBinderQuerySet::UpdateCurrentRecord() {
    SendWriteEvent(BinderDBEvent::kBeforeUpdate, m_nCurrentRowId, true);
    BeginUpdate(false);
    const bool ok = CSandorianUpdateableQuerySet::UpdateCurrentRecord();
    EndUpdate(false);
    SendWriteEvent(BinderDBEvent::kAfterUpdate, m_nCurrentRowId, ok);
    return ok;
}

bool CBinderQuerySet::AddNewRecord() {
    SendWriteEvent(BinderDBEvent::kBeforeInsert, 0, true);
    BeginUpdate(true);
    const bool ok = CSandorianUpdateableQuerySet::AddNewRecord();
    uint32_t id = 0;
    if (ok && GetEventObjectType() != -1 && m_pUpdateable) {
        // Failing to read the new id does not fail the insert: the row exists, so the error is
        // cleared and the id stays 0. A value of 57 is kept as 57, while -1 becomes 0.
        try {
            const int32_t newId = m_pUpdateable->GetFirstColumnValue();
            id = newId > 0 ? static_cast<uint32_t>(newId) : 0;
        } catch (const ado::ComError&) {
            ClearErrors();
        }
        // Set before EndUpdate so that an override can already use the new row's id.
        m_nCurrentRowId = id;
    }
    EndUpdate(true);
    // A failed insert made no row: its after-event names none.
    SendWriteEvent(BinderDBEvent::kAfterInsert, ok ? m_nCurrentRowId : 0, ok);
    return ok;
}

bool CBinderQuerySet::DeleteCurrentRecord() {
    // Copied before the delete so that both events name the same row, even if deleting changes
    // m_nCurrentRowId.
    const uint32_t id = m_nCurrentRowId;
    SendWriteEvent(BinderDBEvent::kBeforeDelete, id, true);
    BeginDelete();
    const bool ok = CSandorianUpdateableQuerySet::DeleteCurrentRecord();
    EndDelete();
    SendWriteEvent(BinderDBEvent::kAfterDelete, id, ok);
    return ok;
}

void CBinderQuerySet::SetSortOrder(int table, int column, CSortInfo* sort) {
    ClearSortOrders();
    if (sort) {
        AddModifier(sort);
        return;
    }
    IDefaultSortProvider* provider = GetDefaultSortProvider();
    std::unique_ptr<CSortInfo> primary = provider ? provider->GetDefaultSort(table, GetSortContext(), false) : nullptr;
    if (!primary) {
        CSortInfo ascending(table, column, true);
        AddModifier(&ascending);
        return;
    }
    AddModifier(primary.get());
    // Reached only when a provider gave a primary sort, so provider is not null here.
    if (std::unique_ptr<CSortInfo> secondary = provider->GetDefaultSort(table, GetSortContext(), true))
        AddModifier(secondary.get());
}

void CBinderQuerySet::AddIdListRestriction(int table, int column, const std::vector<int32_t>& ids) {
    // Without this branch an empty list would add no restriction at all and the set would return
    // every row.
    if (ids.empty()) {
        // Two values no row has at once.
        CDataRestriction one(table, column, 1L);
        CDataRestriction two(table, column, 2L);
        AddModifier(&one);
        AddModifier(&two);
        return;
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        CDataRestriction r(table, column, static_cast<long>(ids[i]));
        // One bracket pair encloses the whole list, keeping its ORs apart from other restrictions.
        // For ids 4, 7, 9, the 4 opens, 4 and 7 carry the OR, and 9 closes; a single id both opens
        // and closes.
        r.m_nOpenBrackets = i == 0 ? 1 : 0;
        r.m_nCloseBrackets = i + 1 == ids.size() ? 1 : 0;
        r.m_bOrWithNext = i + 1 < ids.size();
        AddModifier(&r);
    }
}

// A closed set or a first record that fails to load also gives 0, so 0 alone does not prove that
// the set is empty.
uint32_t CBinderQuerySet::GetFirstRowId() {
    if (!IsOpen() || IsEmpty() || !MoveFirst())
        return 0;
    return m_nCurrentRowId;
}
