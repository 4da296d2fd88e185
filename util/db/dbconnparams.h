// Connection parameter sets, which turn into OLE DB connection
// strings (platform/ado reads them): IJetDBConnParams for file databases
// (SQLite files, and Jet .mdb files opened read-only), ISQLServerDBConnParams
// for the server (PostgreSQL plays the SQL Server role).
//
// Value types owned by whoever holds them (CSandorianDB keeps a Clone);
// nothing is shared between threads; nothing throws but std::bad_alloc.
#pragma once

#include "util/qvutil_export.h"

#include <string>
#include <vector>

// One connection-string entry.
class QVUTIL_EXPORT CDBConnParam {
public:
    CDBConnParam() = default;
    CDBConnParam(std::string name, std::string value) : m_name(std::move(name)), m_value(std::move(value)) {}
    virtual ~CDBConnParam() = default;
    CDBConnParam(const CDBConnParam&) = default;
    CDBConnParam& operator=(const CDBConnParam&) = default;

    std::string m_name;
    std::string m_value;
};

class QVUTIL_EXPORT IDBConnParamsInterface {
public:
    IDBConnParamsInterface() = default;
    IDBConnParamsInterface(const IDBConnParamsInterface& other) = default;
    IDBConnParamsInterface& operator=(const IDBConnParamsInterface& other) = default;
    virtual ~IDBConnParamsInterface() = default;

    // Every entry of this set is in other (by name) with an equal value
    // (case-sensitive); entries only other has do not matter.
    virtual bool Equals(const IDBConnParamsInterface& other) const;
    // A new set of the same kind with a copy of the entries; the caller's.
    virtual IDBConnParamsInterface* Clone() const = 0;
    virtual int GetDBType() const = 0;  // 1 Jet, 2 SQL Server
    virtual std::string GetProviderName() const = 0;
    // name="value";name="value"... in entry order, quotes in values doubled.
    virtual std::string BuildConnectionString() const;

    // New name: appended, true. Same value: false. Else replaced, true.
    bool SetParam(const std::string& name, const std::string& value);
    // The value and position; -1 and "" when missing.
    std::string GetParam(const std::string& name, int& index) const;
    std::string GetParam(const std::string& name) const;
    std::string GetProvider() const { return GetParam("Provider"); }
    std::string GetUserId() const { return GetParam("User Id"); }
    std::string GetPassword() const { return GetParam("Password"); }
    // The database name: the "Initial Catalog" entry, empty without one.
    std::string GetCatalog() const { return GetParam("Initial Catalog"); }
    // Replaces every entry by copies of other's, in its order.
    void Assign(const IDBConnParamsInterface& other) { m_params = other.m_params; }
    const std::vector<CDBConnParam>& GetParams() const { return m_params; }

protected:
    std::vector<CDBConnParam> m_params;
};

// Provider "Microsoft.Jet.OLEDB.4.0", Data Source "", User Id "admin", Password "".
class QVUTIL_EXPORT IJetDBConnParams : public IDBConnParamsInterface {
public:
    IJetDBConnParams();
    IDBConnParamsInterface* Clone() const override;
    int GetDBType() const override { return 1; }
    std::string GetProviderName() const override { return "Microsoft.Jet.OLEDB.4.0"; }
};

// Provider "SQLOLEDB", Initial Catalog "", Data Source "", User Id "", Password "".
class QVUTIL_EXPORT ISQLServerDBConnParams : public IDBConnParamsInterface {
public:
    ISQLServerDBConnParams();
    IDBConnParamsInterface* Clone() const override;
    int GetDBType() const override { return 2; }
    std::string GetProviderName() const override { return "SQLOLEDB"; }
    // Provider SQLOLEDB, Data Source server, User Id, Password, Initial Catalog "master".
    void SetMasterLogin(const std::string& server, const std::string& user, const std::string& password);
};
