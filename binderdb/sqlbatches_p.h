// The library's own numbered batches (sqlbatches.cpp holds the table).
#pragma once

#include "binderdb/sqlproc.h"

#include <cstddef>

namespace binderdb_detail {

// The built-in batches and their count.
const SSqlBatch* BuiltInSqlBatches(size_t& count);

// The server-folder batches (getdataandlogfolderssqlproc.cpp).
bool RunDataFoldersConfigured(CSqlBatchContext& context);  // 2009
bool RunDataFoldersStandard(CSqlBatchContext& context);    // 2008
bool RunBackupDirectory(CSqlBatchContext& context);        // 2003
bool RunListOfFileNames(CSqlBatchContext& context);        // 2006
bool RunRemoveFile(CSqlBatchContext& context);             // 2007

}  // namespace binderdb_detail
