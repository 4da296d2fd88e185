// RTF into a QTextDocument: the rich-edit control's stream-in, read by our
// own reader (rtfparser.h). The document is cleared first; each run of text
// becomes a fragment with its font, size, weight, slant, underline,
// strike-out and colours, each paragraph a block with its alignment, indents
// and spacing (twips at 96 dpi: 15 twips a pixel), each PNG or JPEG picture
// an image resource of the document shown at its goal size (one that does
// not decode, or would take the decoded pictures past
// Limits::maxPictureTotal, is left out: kIssuePicturesTotalCut). The
// document is filled in one edit block and keeps no undo step of it.
//
// Font names are kept as written, each followed by its metric-compatible
// Linux face where one stands in for it ("Courier New": Liberation Mono,
// "Arial" and "MS Sans Serif": Liberation Sans, "Times New Roman":
// Liberation Serif).
//
// Threads: the document's thread. Needs no QGuiApplication to read, but
// laying the document out does, as for any QTextDocument.
#pragma once

#include "platform/rtf/rtfparser.h"

#include <QStringList>

#include <string_view>

class QTextDocument;

namespace rtf {

ReadReport ReadIntoDocument(std::string_view bytes, QTextDocument& document, const Limits& limits = {});

// The families a text of fontName is shown in: the name, then the face
// that stands in for it here (when there is one).
QStringList FontFamiliesFor(const QString& fontName);

}  // namespace rtf
