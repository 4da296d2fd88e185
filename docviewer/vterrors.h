// The document viewer kit's result codes as texts for people: a short title
// (the text of the application exception raised for a failure) and a
// one-line description (its details). Codes the kit does not define give
// "Undefined Error." and "Unable to find error code".
//
// Threads: pure functions over a constant table; any thread.
#pragma once

#include "base/sdexception.h"

#include <cstdint>
#include <string>

std::string GetViewerTechErrorTitle(uint32_t code);
std::string GetViewerTechErrorDescription(uint32_t code);

// The number of codes the kit defines (for tests of the table's shape).
size_t ViewerTechErrorCodeCount();
// The index-th defined code in ascending order; 0 past the end.
uint32_t ViewerTechErrorCodeAt(size_t index);

// The kit has no filter for a file's format (type 2, a file failure).
class CVTNoFilterException : public CSDException {
public:
    CVTNoFilterException(const char* text, const char* details, const char* fileName, unsigned long line);
    ~CVTNoFilterException() override;
};
