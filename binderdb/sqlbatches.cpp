// The table of the library's numbered batches: one row per batch, its
// function and, where SQL text may travel to a remote access server, its
// remote text.
#include "binderdb/sqlbatches_p.h"

#include <iterator>

namespace binderdb_detail {
namespace {

const SSqlBatch kBatches[] = {
    // Server folders: one client folder stands for the server's data and
    // backup folders (no SQL; no transaction).
    {2003, &RunBackupDirectory, nullptr, false},
    {2006, &RunListOfFileNames, nullptr, false},
    {2007, &RunRemoveFile, nullptr, false},
    {2008, &RunDataFoldersStandard, nullptr, false},
    {2009, &RunDataFoldersConfigured, nullptr, false},
};

}  // namespace

const SSqlBatch* BuiltInSqlBatches(size_t& count) {
    count = std::size(kBatches);
    return kBatches;
}

}  // namespace binderdb_detail
