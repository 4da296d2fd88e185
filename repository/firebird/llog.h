// The Firebird back end's transaction log, LLogFactoryImpl: writes one row
// of QVTransactionLog per Add, with the entry's fields that the mask selects
// (identifiers only when they hold 8 bytes, texts only when not empty). The
// back end never reads the log.
//
// Threads and failure: as every repository operation (database.h); nothing
// is logged. A text longer than its column raises the translated error and
// nothing is written.
#pragma once

#include "repository/firebird/database.h"
#include "repository/firebird/ilog.h"

#include <vector>

namespace QVDB {

class LLogFactoryImpl : public ILogFactory, public DBImpl {
public:
    explicit LLogFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LLogFactoryImpl() override;

    // No objects: an empty pointer. Count stays the base's -1.
    QVFC::TPtr<IEntity> Create() override;
    // tx_date is always written: the entry's date with SLogEntry::kLogDate,
    // else the time of writing.
    void Add(const SLogEntry& entry, uint32_t mask) override;

    // The column list and values of the row Add writes ("?" for a bound
    // text), and the texts to bind in order.
    struct Row {
        QVFC::LString columns;
        QVFC::LString values;
        std::vector<QVFC::LString> texts;
    };
    static Row MakeRow(const SLogEntry& entry, uint32_t mask, const QVFC::LDate& now);
};

}  // namespace QVDB
