// Helpers every operation of the Firebird back end shares: SQL literals of
// values that are not bound as parameters, the conversion of dates to the
// client kit's timestamps and back, reading blobs, and the identity sources.
// Text from outside the back end is never written into SQL text: it is bound
// as a statement parameter.
#pragma once

#include "foundation/lbuffer.h"
#include "foundation/ldate.h"
#include "foundation/lident.h"
#include "foundation/lstring.h"
#include "platform/ibpp/ibpp.h"

#include <cstdint>

namespace QVDB {

class IDatabase;

// An identifier as its upper-case hexadecimal text in single quotes
// ('0A1B2C3D'); the empty identifier as ''.
// The identifier as upper-case hexadecimal text ("" when empty), as
// identifier columns hold it and identifier parameters are bound.
QVFC::LString db_hex_ident(const QVFC::LIdent& id);
QVFC::LString db_sql_ident(const QVFC::LIdent& id);
// A four-byte identifier of a numbered row (quarrels, roles) as its number
// in decimal.
QVFC::LString db_sql_number(const QVFC::LIdent& id);
QVFC::LString db_sql_number(int32_t n);
// A point in time as '%Y-%m-%d %H:%M:%S' (local time) in single quotes.
QVFC::LString db_sql_date(const QVFC::LDate& date);

// The same calendar date and time of day, so that a value written and read
// back is equal (daylight saving by the local-time rules).
IBPP::Timestamp db_date2timestamp(const QVFC::LDate& date);
QVFC::LDate db_timestamp2date(const IBPP::Timestamp& ts);

// The largest blob the back end reads.
constexpr int64_t kMaxBlobSize = 65536;
// Reads a whole blob into the buffer; over kMaxBlobSize raises code 3
// ("db_blob2buffer") before anything is read.
void db_blob2buffer(const IBPP::Blob& blob, QVFC::LBuffer& buffer);
// The blob's bytes as the text; an empty blob leaves the text unchanged.
void db_blob2string(const IBPP::Blob& blob, QVFC::LString& text);

// The identity sources.
enum IdentityKind : int32_t {
    kIdentityRole = 1,          // ROLE_UID_GEN
    kIdentityDocumentType = 2,  // DT_UID_GEN
    kIdentityQuarrel = 3,       // QUARREL_UID_GEN
};
// The source's next value, in a fresh external-kind transaction of its own
// whatever the database object's state; -1 when no row comes back. Another
// kind raises code 13 ("db_identity").
int32_t db_identity(IDatabase& db, int32_t kind);

}  // namespace QVDB
