// libqvdb.so's own unit: the library is the back end's core, linked whole.
#include "repository/firebird/qvdb_export.h"
