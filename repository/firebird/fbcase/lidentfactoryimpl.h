// LIdentFactoryImpl: the Firebird back end's identifier factory (factory
// identifier 0). Alloc hands out the next identifier of an entity kind from
// the counters of the repository's one QVRepository row, in a committed
// transaction of its own that the builder's external transaction neither
// joins nor undoes. Between processes the counter row's lock serialises
// allocations; a deadlock or update conflict starts the allocation over.
#pragma once

#include "repository/firebird/database.h"
#include "repository/firebird/iidentfactory.h"

namespace QVDB {

// The counter of a kind has no identifier left (every counter byte 0xFF):
// handing out one more would repeat the first.
constexpr int32_t kCodeIdentsExhausted = 22;

class LIdentFactoryImpl : public IIdentFactory, public DBImpl {
public:
    explicit LIdentFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LIdentFactoryImpl() override;

    // Makes no entities.
    QVFC::TPtr<IEntity> Create() override;
    QVFC::LIdent Alloc(int32_t kind) override;

    // The counter's next value in place: bytes 4 to 7 (3 to 7 for business
    // entities) as a big-endian number, the prefix before them untouched.
    // Raises code 19 "Unexpected NULL in UID field" for an identifier that is
    // not 8 bytes, and kCodeIdentsExhausted when the counter is used up.
    static void Increment(QVFC::LIdent& id, int32_t kind);

private:
    QVFC::LIdent AllocAttempt(const char* column, const QVFC::LString& query, int32_t kind);
};

}  // namespace QVDB
