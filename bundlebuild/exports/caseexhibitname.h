// The name the Summation and Sanction exports give an exhibit's files and
// rows.
#pragma once

#include "bundlebuild/exports/caseexport.h"

class CPubBundle;

// Gives every exhibit without a name in its package (or named "." or "..")
// one: the title of its record in the bundle, or else its id, so that no
// two exhibits share an empty file name and none names a folder.
void NameCaseExhibits(CCaseExhibitList& exhibits, const CPubBundle* bundle);
