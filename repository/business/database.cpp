#include "repository/business/database.h"

namespace NGDB {

IDatabase::IDatabase(QVDB::IFactoryBuilder* builder) : m_builder(builder) {}

IDatabase::~IDatabase() = default;

DBImpl::~DBImpl() = default;

}  // namespace NGDB
