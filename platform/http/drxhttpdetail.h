// Helpers the two request classes of this library share (not for callers).
#pragma once

#include <cstdint>
#include <string>

namespace drxhttp_detail {

// The error number (DrxHttpError) of a libcurl result code.
uint32_t ErrorOfCurl(int curlCode);
// A host name or address with an optional ":port", nothing else.
bool IsHostAndPort(const std::string& server);
// "/" followed by printable characters without blanks.
bool IsObjectPath(const std::string& path);
// libcurl's process-wide start, once.
void GlobalInit();

}  // namespace drxhttp_detail
