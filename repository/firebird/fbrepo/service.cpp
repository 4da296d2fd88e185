// The services, their factory and the search factory.
#include "repository/firebird/fbrepo/service.h"

#include "repository/firebird/entries.h"

namespace QVDB {

namespace {

constexpr const char* kServiceFactoryIface = "IServiceFactory";

}  // namespace

LServiceImpl::LServiceImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LServiceImpl::~LServiceImpl() = default;

bool LServiceImpl::Store(int32_t /*option*/)
{
    return false;
}

bool LServiceImpl::Delete()
{
    return false;
}

LServiceFactoryImpl::LServiceFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LServiceFactoryImpl::~LServiceFactoryImpl() = default;

QVFC::TPtr<IEntity> LServiceFactoryImpl::Create()
{
    return new LServiceImpl(m_database);
}

int32_t LServiceFactoryImpl::Count()
{
    return RunOperation(*m_database, kServiceFactoryIface, "Count", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute("SELECT COUNT(*) FROM QVService;");
        int32_t count = -1;
        if (st->Fetch())
            st->Get(1, count);
        return count;
    });
}

QVFC::TPtr<IService> LServiceFactoryImpl::FindByUID(const QVFC::LString& serviceId)
{
    return RunOperation(*m_database, kServiceFactoryIface, "FindByUID", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare("SELECT s_uid, s_name, s_type, s_state FROM QVService WHERE s_uid = ?;");
        st->Set(1, static_cast<const std::string&>(serviceId));
        st->Execute();
        QVFC::TPtr<IService> service;
        if (st->Fetch()) {
            service = new LServiceImpl(m_database);
            st->Get("S_UID", service->serviceId);
            st->Get("S_NAME", service->GetName());
            QVFC::LString text;
            st->Get("S_TYPE", text);
            service->type = FirstCharacter(text);
            text.clear();
            st->Get("S_STATE", text);
            service->state = FirstCharacter(text);
        }
        return service;
    });
}

LSearchFactoryImpl::LSearchFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LSearchFactoryImpl::~LSearchFactoryImpl() = default;

}  // namespace QVDB
