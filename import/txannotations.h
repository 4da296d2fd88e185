// The annotation records the converters read from a source (an edition XML
// file, a Summation transcript's annotation XML) and the import wizard
// moves to page and line through the line map. Plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CTXImportAnnotation {
    int32_t nAbsStartLine = 0;
    int32_t nAbsEndLine = 0;
    int32_t nStartLine = 0;
    int32_t nEndLine = 0;
    int32_t nStartPage = 0;
    int32_t nEndPage = 0;
    std::string strNote;
    std::string strCategory;
};

using CTXAnnotationList = std::vector<CTXImportAnnotation>;

// Absolute line number to page * 256 + line.
inline int32_t LineMapPage(int32_t value) { return value >> 8; }
inline int32_t LineMapLine(int32_t value) { return value & 0xFF; }
