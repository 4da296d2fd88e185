// The lists a repository user keeps in preferences, in the text forms both
// repository back ends store: the user's own case list ("MyCases.<n>"
// chunks) and, per case, the current issues, their active flags and the
// primary issue ("Case.0x<hex>" keys).
//
// Threads: plain functions. Failure: none; unreadable parts of a value are
// skipped as each reader says.
#pragma once

#include "foundation/lident.h"
#include "foundation/lstring.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QVDB {

// The key of chunk n of the user's case list ("MyCases.<n>").
QVFC::LString MyCasesKey(int32_t chunk);
// Chunks of a case list, each under kMyCasesChunkLimit characters; every
// case is its 32-symbol text and one blank.
constexpr size_t kMyCasesChunkLimit = 512;
std::vector<QVFC::LString> ChunkMyCases(const std::vector<QVFC::LIdent>& cases);
// The identifiers a chunk names, appended; tokens that are not 32-symbol
// text are skipped.
void ParseMyCasesChunk(const QVFC::LString& chunk, std::vector<QVFC::LIdent>& cases);

// "Case.0x" and the case identifier's lower-case hexadecimal bytes: the
// prefix of the case's issue preferences.
QVFC::LString CaseIssuePrefix(const QVFC::LIdent& caseUid);
// The current-issue preference of a case: its key, the value of a list of
// issue numbers ("0x<hex>, 0x<hex>;") and the numbers a value holds.
QVFC::LString CaseIssuesKey(const QVFC::LIdent& caseUid);
QVFC::LString FormatCaseIssues(const std::vector<int32_t>& issues);
void ParseCaseIssues(const QVFC::LString& value, std::vector<int32_t>& issues);
// The active flags of the current issues ("A, I;"): a token is active only
// when it is exactly "A".
QVFC::LString FormatActiveIssues(const std::vector<bool>& active);
void ParseActiveIssues(const QVFC::LString& value, std::vector<bool>& active);

}  // namespace QVDB
