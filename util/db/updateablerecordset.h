// The editing companion of a query set over its recordset.
// Every recordset failure is thrown as ado::ComError (E_POINTER without a
// recordset); the query sets catch them.
#pragma once

#include "platform/ado/ado.h"

#include <cstdint>
#include <string>

class IUpdateableRecordset {
public:
    virtual void SetTableText(const std::string& /*text*/) {}
    virtual void SetRestrictionText(const std::string& /*text*/) {}
    virtual void AddNew() = 0;
    virtual void Update() = 0;
    virtual void DeleteCurrent() = 0;
    // The recordset's collect value at index (the table and field are not used).
    virtual void SetValue(int table, int field, const ado::Variant& index, const ado::Variant& value) = 0;
    // Column 0 of the current row when it is a 32-bit integer, else -1.
    virtual int32_t GetFirstColumnValue() = 0;
    virtual ~IUpdateableRecordset() = default;
    virtual bool OpensByItself() { return false; }
    virtual void CancelUpdate() = 0;
};

class CUpdateableRecordset : public IUpdateableRecordset {
public:
    explicit CUpdateableRecordset(ado::RecordsetPtr rs) : m_rs(std::move(rs)) {}
    ~CUpdateableRecordset() override = default;
    void AddNew() override;
    void Update() override;
    void DeleteCurrent() override;
    void SetValue(int table, int field, const ado::Variant& index, const ado::Variant& value) override;
    int32_t GetFirstColumnValue() override;
    void CancelUpdate() override;

private:
    ado::Recordset& Rs();
    ado::RecordsetPtr m_rs;
};
