// Running a check as an unprivileged user, and a folder that user can reach.
// CI runs as root, for whom no permission check fails: a test of "access
// denied" runs its subject through RunAsNobody, in files under a
// SharedTempDir.
//
// Threads: RunAsNobody forks; the child runs only the check and ends with
// _exit, so keep the check to plain calls and return codes (an EXPECT in the
// child is lost). Failures never throw.
#pragma once

#include "testsupport/tool.h"

#include <functional>
#include <string_view>

namespace qvtest {

// Runs check in a forked child and gives its exit status (check answers 0
// to 124): as the user
// nobody (no supplementary groups) when we are root, as ourselves otherwise
// (see IsRoot). -1 when the child could not be run or could not switch.
int RunAsNobody(const std::function<int()>& check);

// Whether RunAsNobody really changes user; a test whose check means nothing
// under our own identity skips otherwise.
bool IsRoot();

// A TempDir of mode 0755 under a root every user can traverse: $TMPDIR when
// every folder on its way is open to others, /tmp otherwise. Under a private
// $TMPDIR (0700) an unprivileged user would be stopped on the way there,
// before the permission a test is about.
class SharedTempDir : public TempDir {
public:
    explicit SharedTempDir(std::string_view prefix = "qvtest-");
};

}  // namespace qvtest
