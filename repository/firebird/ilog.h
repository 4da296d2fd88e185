// QVDB::ILogFactory: the repository's transaction log, written one entry at
// a time (no entity objects). The caller fills an SLogEntry and says by a
// mask which fields the row carries.
#pragma once

#include "foundation/ldate.h"
#include "foundation/lident.h"
#include "foundation/lstring.h"
#include "repository/firebird/ientity.h"

#include <cstdint>

namespace QVDB {

// One entry of the transaction log. Identifiers are written only when they
// hold exactly 8 bytes, texts only when they are not empty.
struct SLogEntry {
    // The mask bit of each field. kLogDate selects no column: the date is
    // always written, the entry's with the bit, the time of writing without.
    static constexpr uint32_t kLogBusiness = 0x1;
    static constexpr uint32_t kLogUser = 0x2;
    static constexpr uint32_t kLogService = 0x4;
    static constexpr uint32_t kLogPermission = 0x8;
    static constexpr uint32_t kLogCase = 0x10;
    static constexpr uint32_t kLogQuarrel = 0x20;
    static constexpr uint32_t kLogT = 0x40;
    static constexpr uint32_t kLogDs = 0x80;
    // 0x100 selects nothing.
    static constexpr uint32_t kLogSession = 0x200;
    static constexpr uint32_t kLogDocument = 0x400;
    static constexpr uint32_t kLogDocType = 0x800;
    static constexpr uint32_t kLogI = 0x1000;
    static constexpr uint32_t kLogA = 0x2000;
    static constexpr uint32_t kLogG = 0x4000;
    static constexpr uint32_t kLogM = 0x8000;
    static constexpr uint32_t kLogType = 0x10000;
    static constexpr uint32_t kLogAction = 0x20000;
    static constexpr uint32_t kLogInfo = 0x40000;
    static constexpr uint32_t kLogDate = 0x80000;

    QVFC::LDate date{0};
    QVFC::LIdent beuid;
    QVFC::LIdent uuid;
    QVFC::LString suid;
    QVFC::LString pmuid;
    QVFC::LIdent cuid;
    QVFC::LIdent quid;
    QVFC::LIdent tuid;
    QVFC::LIdent dsuid;
    QVFC::LIdent snuid;
    QVFC::LIdent duid;
    QVFC::LIdent dtuid;
    QVFC::LIdent iuid;
    QVFC::LIdent auid;
    QVFC::LIdent guid;
    QVFC::LIdent muid;
    QVFC::LString type;
    QVFC::LString action;
    QVFC::LString info;
};

class QVDB_EXPORT ILogFactory : public IFactory {
public:
    ILogFactory();
    // 0
    ~ILogFactory() override;
    // 1, 2: Create gives an empty pointer; Count -1.
    // 3: writes one row with the fields the mask selects.
    virtual void Add(const SLogEntry& entry, uint32_t mask) = 0;
};

}  // namespace QVDB
