// The editing companion over a recordset.
#include "util/db/updateablerecordset.h"

ado::Recordset& CUpdateableRecordset::Rs() {
    if (!m_rs)
        throw ado::ComError(ado::E_POINTER, {});
    return *m_rs;
}

void CUpdateableRecordset::AddNew() { Rs().AddNew(ado::Variant::Missing(), ado::Variant::Missing()); }

void CUpdateableRecordset::Update() { Rs().Update(ado::Variant::Missing(), ado::Variant::Missing()); }

void CUpdateableRecordset::DeleteCurrent() { Rs().Delete(ado::adAffectCurrent); }

void CUpdateableRecordset::SetValue(int, int, const ado::Variant& index, const ado::Variant& value) {
    Rs().PutCollect(index, value);
}

int32_t CUpdateableRecordset::GetFirstColumnValue() {
    const ado::Variant value = Rs().GetCollect(ado::Variant(int32_t{0}));
    if (value.Type() == ado::VT_I4)
        return static_cast<int32_t>(static_cast<uint32_t>(value.GetI4()));
    return -1;
}

void CUpdateableRecordset::CancelUpdate() { Rs().CancelUpdate(); }
