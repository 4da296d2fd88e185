// QVDB::IFactoryBuilder: a back end as a host sees it. The host configures
// and connects it, then takes one factory per entity kind from it, and may
// group several operations in the builder's one external transaction. Every
// back end of the system implements it.
#pragma once

#include "foundation/linifile.h"
#include "foundation/lrefcount.h"
#include "foundation/lstring.h"
#include "repository/firebird/ientity.h"
#include "repository/firebird/irepository.h"
#include "repository/firebird/qvdb_export.h"
#include "repository/firebird/sconnect.h"

#include <cstdint>
#include <map>
#include <memory>

// The case library's version-upgrade callback, which a builder may consult
// on Init.
namespace IVersionUpgrade {
class IVersionUpgradeCallback;
}

namespace QVDB {

class QVDB_EXPORT IFactoryBuilder : public QVFC::LRefCount {
public:
    IFactoryBuilder();
    // 0
    ~IFactoryBuilder() override;
    // 1: reads the configuration file (may be null), connects and loads
    // the repository record; false when the record lacks database or user.
    virtual bool Init(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback, const char* configFile,
                      bool flag) = 0;
    // 2: forgets the factories and disconnects; never fails.
    [[nodiscard]] virtual bool Close() = 0;
    // 3
    virtual QVFC::LIniFile& GetConfig() = 0;
    // 4: connects with the given record copied in first (may be null).
    virtual bool Connect(const SConnect* connect) = 0;
    // 5
    virtual QVFC::LString GetName() = 0;
    // 6: empty until a repository record is loaded.
    virtual QVFC::TPtr<IRepository> GetRepository() = 0;
    // 7: the factory of the identifier (EFactoryId), one object per
    // identifier until Close; empty for an identifier without a factory.
    virtual QVFC::TPtr<IFactory> GetFactory(int32_t id) = 0;
    // 8, 9: slots of the other back ends.
    virtual void Reserved8(intptr_t unused) = 0;
    virtual void Reserved9(intptr_t unused) = 0;
    // 10-12: the external transaction every operation of the builder joins
    // while it is started.
    virtual bool StartTrans() = 0;
    [[nodiscard]] virtual bool Commit() = 0;
    virtual bool Rollback() = 0;
    // 13: the builder's connection record.
    virtual SConnect* GetConnect() = 0;
    // 14, 15
    virtual bool IsRemoteAccess() = 0;
    virtual bool IsAvailable() = 0;

protected:
    // Factories made so far, by identifier.
    std::map<int32_t, QVFC::TPtr<IFactory>> m_factories;
    QVFC::LString m_name;
};

}  // namespace QVDB
