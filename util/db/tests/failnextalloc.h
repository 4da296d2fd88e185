// A one-shot allocation failure for the tests of this suite: the next
// operator new of the calling thread throws std::bad_alloc. The suite's
// binary replaces the global operator new and delete (failnextalloc.cpp);
// without an armed failure they are malloc and free.
#pragma once

namespace dbtest {

void FailNextAllocation();
// Armed and not yet hit.
bool AllocationFailurePending();

}  // namespace dbtest
