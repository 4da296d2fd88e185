// Everything of platform/ado: variants, errors, dialects, connections and
// recordsets. See README.md.
#pragma once

#include "platform/ado/comerror.h"
#include "platform/ado/connection.h"
#include "platform/ado/dialect.h"
#include "platform/ado/recordset.h"
#include "platform/ado/variant.h"
