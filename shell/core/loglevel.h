// The program's log-level file ("QVLogLevel.xml" beside the log): its
// <LogLevel Level="..."/> element read into a level. Free of Qt, so that the
// fuzz target links it alone.
//
// Pure functions over their arguments; safe from any thread.
#pragma once

#include <string>
#include <string_view>

class XMLDoc;
struct _xmlNode;

// The log level of a "Level" text, compared without regard to case: debug
// 0, info 1, warn 2, error 3, fatal 4; anything else 3.
int LogLevelFromText(std::string_view level);
// The level a log-level document gives: the "Level" attribute of the
// document element's child "LogLevel"; 3 when the text is not XML or lacks
// either.
int LogLevelFromXml(const std::string& text);
// The same for a file; 3 when it is missing or unreadable.
int LogLevelFromFile(const std::string& path);

// The first child element of node named name, into out; whether one was
// found.
bool XFindChildElement(const XMLDoc& doc, _xmlNode* node, const std::string& name, _xmlNode*& out);
