// Escaping text for XML and markup written by hand: the one escaper, with
// the choices in which the documents differ (which markup characters,
// what becomes of bytes from 0x80 up, of control bytes and of runs of
// blanks).
//
// Texts are Windows-1252 bytes unless a document keeps its bytes as they
// are (rich text already in UTF-8, a file written in the code page).
// Pure functions, safe on any thread; only std::bad_alloc is thrown.
#pragma once

#include <string>
#include <string_view>

struct XmlEscapeRules {
    // What becomes of control bytes other than tab, line feed and carriage
    // return.
    enum class Controls { Keep, Blank, Nbsp };

    // ' as "&apos;" (needed inside attributes quoted with it).
    bool apostrophe = true;
    // Bytes from 0x80 up as "&#x%lX;" of their Windows-1252 code point;
    // otherwise kept.
    bool ansiAsReferences = true;
    Controls controls = Controls::Blank;
    // A blank after a blank as "&nbsp;", so that the run survives.
    bool repeatedBlankAsNbsp = false;
};

// Appends text to out with & < > " (and ' when asked) as entities and the
// rest as the rules say.
void AppendXmlEscaped(std::string& out, std::string_view text, const XmlEscapeRules& rules);
std::string XmlEscaped(std::string_view text, const XmlEscapeRules& rules);
