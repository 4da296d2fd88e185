// The open case database's base.
#include "binderdb/binderdb.h"

#include "binderdb/binderschema.h"
#include "binderdb/casequeryset.h"

bool CBinderDBRaw::Connect(IDBConnParamsInterface* params, std::string* error) {
    const bool ok = CBinderSchemaDB::Connect(params, error);
    m_nConnected = ok ? 1 : 0;
    return ok;
}

bool CBinderDBRaw::ConnectString(const std::string& connectionString, std::string* error) {
    const bool ok = OpenGeneric(connectionString.c_str(), error);
    m_nConnected = ok ? 1 : 0;
    return ok;
}

bool CBinderDBRaw::Close() {
    const bool ok = CBinderSchemaDB::Close();
    if (ok)
        m_nConnected = 0;
    return ok;
}

bool CBinderDB::GetKeyFactsXML(XMLDoc& /*doc*/, uicore::IProgress* /*progress*/) { return false; }

bool CBinderDB::HasStatusFlag1() { return HasCaseStatusFlag1(this) == 1; }

void CBinderDB::SendDBEvent(CDrxEvent& event) {
    if (m_bEventsEnabled)
        CBinderDBEventSender::Instance().Send(event);
}

int CBinderDB::GetSchemaTableCount() const { return bndSchema::kSchemaTableCount; }
int CBinderDB::GetTableCount() const { return bndSchema::kTableCount; }
int CBinderDB::GetMaxColumnCount() const { return bndSchema::kMaxColumnCount; }
const char* const* CBinderDB::GetTableNames() const { return bndSchema::GetTableNames(); }
const char* const (*CBinderDB::GetColumnNames() const)[bndSchema::kMaxColumnCount] { return bndSchema::GetColumnNames(); }
const int (*CBinderDB::GetColumnTypes() const)[bndSchema::kMaxColumnCount] { return bndSchema::GetColumnTypes(); }
const int (*CBinderDB::GetColumnSizes() const)[bndSchema::kMaxColumnCount] { return bndSchema::GetColumnSizes(); }
const bndSchema::SSchemaInfo& CBinderDB::GetSchemaInfo() const { return bndSchema::GetSchemaInfo(); }

std::string CBinderDB::GetTableNameByIndex(int table) const { return bndSchema::GetTableNames()[table]; }

std::string CBinderDB::GetColumnNameByIndex(int table, int column) const {
    const char* name = bndSchema::GetColumnNames()[table][column];
    return name ? name : "";
}

// ---- the shell ----------------------------------------------------------------

std::shared_ptr<IBinderDBManager> CBinderDBShell::RegisteredManager() const {
    std::shared_ptr<ObjReg::CObjectRegistry> registry = GetObjectRegistry();
    if (!registry)
        return {};
    auto manager = std::dynamic_pointer_cast<IBinderDBManager>(
        registry->GetRegisteredObject(ObjReg::TypeId(typeid(IBinderDBManager))));
    return manager.get() == this ? nullptr : manager;
}

CBinderDB* CBinderDBShell::GetBinderDB(int32_t usage) {
    if (m_pDB)
        return m_pDB;
    if (m_parent && m_parent.get() != this)
        return m_parent->GetBinderDB(usage);
    if (auto manager = RegisteredManager())
        return manager->GetBinderDB(usage);
    return nullptr;
}

bool CBinderDBShell::IsBinderDBOpen() {
    if (m_pDB)
        return m_pDB->GetConnected() == 1;
    if (m_parent && m_parent.get() != this)
        return m_parent->IsOpen();
    if (auto manager = RegisteredManager())
        return manager->IsOpen();
    return false;
}

std::shared_ptr<IBinderDBManager> CBinderDBShell::GetManager() {
    if (m_pDB)
        return std::make_shared<CBinderDBShell>(m_pDB);
    if (m_parent)
        return m_parent;
    return RegisteredManager();
}
