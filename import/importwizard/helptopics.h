// The import pages' help topics. They live in the host's help file (the
// path given to TXIMPHelpPath), one page per topic; each page has one topic
// for an update run and one for an import.
#pragma once

#include <cstdint>

inline constexpr uint32_t kImportSummaryUpdateHelpTopic = 2000;
inline constexpr uint32_t kImportSummaryHelpTopic = 2001;
inline constexpr uint32_t kImportOpenUpdateHelpTopic = 2002;
inline constexpr uint32_t kImportOpenHelpTopic = 2003;
inline constexpr uint32_t kImportPropertiesUpdateHelpTopic = 2004;
inline constexpr uint32_t kImportPropertiesHelpTopic = 2005;
inline constexpr uint32_t kImportLayoutUpdateHelpTopic = 2006;
inline constexpr uint32_t kImportLayoutHelpTopic = 2007;
inline constexpr uint32_t kImportLengthUpdateHelpTopic = 2008;
inline constexpr uint32_t kImportLengthHelpTopic = 2009;
inline constexpr uint32_t kImportLineNumbersUpdateHelpTopic = 2010;
inline constexpr uint32_t kImportLineNumbersHelpTopic = 2011;
inline constexpr uint32_t kImportPageNumbersUpdateHelpTopic = 2012;
inline constexpr uint32_t kImportPageNumbersHelpTopic = 2013;
inline constexpr uint32_t kImportRepaginateUpdateHelpTopic = 2014;
inline constexpr uint32_t kImportRepaginateHelpTopic = 2015;
