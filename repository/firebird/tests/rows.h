// Rows as the repository suites read them back: each column's value as text
// by its name, NULL shown as kNull.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qvdbtest {

using Row = std::map<std::string, std::string>;
using Rows = std::vector<Row>;

// How isql shows NULL, and the suites' own readers with it.
inline const std::string kNull = "<null>";

}  // namespace qvdbtest
