// The annotation records the converters read from a source (an edition XML
// file, a Summation transcript's annotation XML) and the import wizard
// moves to page and line through the line map. A source record carries
// them (txisource.h), so they live beside it. Plain values.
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
