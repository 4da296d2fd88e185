// The conformance suite every writer of user data runs: through the file
// layer's seam each mutating step of a write (create, write, truncate,
// flush, close, rename, mode) is made to fail in turn, and each time the
// original file must stay byte for byte, no temporary may stay beside it,
// and the writer must report the failure. A write through a symbolic link
// must keep the link, and the target's mode must be kept.
//
// A writer joins with one row: a name, how to make its first file, and how
// to write it again. Threads: the suite installs a file system for the
// process; run it on the test's thread only.
#pragma once

#include <functional>
#include <string>

namespace qvtest {

struct WriterCase {
    std::string name;
    // Makes the writer's file in the folder (the writer's own first write,
    // or a file it rewrites) and answers its path.
    std::function<std::string(const std::string& folder)> make;
    // Writes the file at path again, with different content. False when
    // the writer reported a failure (its result, error state or exception).
    std::function<bool(const std::string& path)> rewrite;
    // Files the writer keeps beside its file on purpose (a backup, say),
    // left out of the check that nothing stays behind.
    std::vector<std::string> companions = {};
};

// Runs the checks with GoogleTest expectations.
void RunWriterConformance(const WriterCase& writer);

}  // namespace qvtest
