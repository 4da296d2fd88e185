// The content wizards' help topics. They live in the host's help file, one
// page per topic.
#pragma once

#include <cstdint>

inline constexpr uint32_t kTranscriptLinkHelpTopic = 3000;
inline constexpr uint32_t kDocumentPropertiesPageHelpTopic = 3001;
inline constexpr uint32_t kPleadingFilePageHelpTopic = 3002;
inline constexpr uint32_t kDocumentFilePageHelpTopic = 3003;
inline constexpr uint32_t kResearchPropertiesPageHelpTopic = 3004;
inline constexpr uint32_t kResearchFilePageHelpTopic = 3005;
inline constexpr uint32_t kPleadingPropertiesPageHelpTopic = 3006;
inline constexpr uint32_t kLoadFileDelimiterHelpTopic = 3007;
inline constexpr uint32_t kLoadFileMappingHelpTopic = 3008;
inline constexpr uint32_t kResearchDialogHelpTopic = 3009;
inline constexpr uint32_t kDocumentDialogHelpTopic = 3010;
inline constexpr uint32_t kPleadingDialogHelpTopic = 3011;
