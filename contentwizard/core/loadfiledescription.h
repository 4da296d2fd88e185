// The load-file description of the unattended load-file import: an XML
// file whose document element holds a "LoadFileConfig" element with the
// delimiters ("FieldDelimiter", "TextQualifier", "RowDelimiter",
// "FirstRowContainsFieldNames") and one "Column" element per load-file
// column ("Type", "DoNotImport", "FieldIndicatesNewDocWhen").
//
// User-interface thread (the parser's message box). Failures: debug lines
// and 0; what was set before the failing step stays in the settings.
#pragma once

#include "contentwizard/wizard_export.h"

class CLoadFileMgr;

// Takes loadFile as the manager's load file (kind "Custom") and sets the
// manager's current settings from the description: markers, the first-row
// flag and the column mappings, padded with "[none]" to the first row's
// fields. 1 when the load file and the description are usable (an empty
// load file too), else 0.
WIZARD_EXPORT int ApplyLoadFileDescription(CLoadFileMgr& mgr, const char* loadFile, const char* description);
