// QVDB::SLoginResult: what a network logon step answers, a code (the codes
// are CRepNetwork's, networkconnection.h) and a message kept for display.
#pragma once

#include "foundation/lstring.h"

#include <cstdint>

namespace QVDB {

struct SLoginResult {
    int32_t m_nCode = 0;
    QVFC::LString m_strMessage;
};

}  // namespace QVDB
