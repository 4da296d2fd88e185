// The Firebird back end's entry: GetBuilder makes the factory builder a host
// configures, connects (Init or Connect) and takes its factories from.
#pragma once

#include "repository/firebird/ifactorybuilder.h"
#include "repository/firebird/qvdb_export.h"
#include "repository/firebird/sconnect.h"

// A new builder, not connected, with its reference count at 0: hand it to a
// QVFC::TPtr at once. The record is copied in whole; null keeps the default
// record (connect type 2, no database, no account). Never fails but for
// memory.
QVDB_EXPORT QVDB::IFactoryBuilder* GetBuilder(const QVDB::SConnect* connect);
