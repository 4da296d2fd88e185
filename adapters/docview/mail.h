// Mail messages for the kit (exported for its tests): a message read with GMime becomes an
// HTML page of its headers (From, To, Cc, Date, Subject), its text or HTML
// body (scripts and outside references taken out) and its attachments by
// name and size, which LibreOffice then converts as HTML.
#pragma once

#include "adapters/docview/docviewkit.h"

#include <cstdint>
#include <string>

namespace docview::mail {

// The page (UTF-8) of the message at path. kKitOk, or kKitFileCorrupt for a
// message GMime refuses.
DOCVIEWKIT_API uint32_t MessageToHtml(const std::string& path, std::string* html);

// The HTML of a message body made safe to convert: no scripts, frames,
// objects, style sheets or forms, no event attributes, no reference that
// would load something from outside. UTF-8 in and out; the body's content.
DOCVIEWKIT_API std::string SanitizeHtml(const std::string& html);

}  // namespace docview::mail
