// Streaming an XML file through libxml2's SAX2 interface, for documents too
// large to hold as a tree: the handler hears each element's start (with its
// attributes) and end, and the text between, in document order.
//
// Texts as in XMLDoc: names, attribute values and character data reach the
// handler as Windows-1252 bytes, one byte per character (a character the
// page lacks as '?'); names are qualified ("prefix:local").
//
// Safety of parsing: never the network; no DTD is read and no entity is
// declared, so only the predefined entities and character references
// resolve; libxml2's size limits stay on.
//
// Threads: one stream per handler; no lock is taken. Nothing throws but
// std::bad_alloc and what the handler throws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct XMLStreamAttribute {
    std::string name;
    std::string value;
};

class XMLStreamHandler {
public:
    virtual ~XMLStreamHandler() = default;
    virtual void OnStartElement(const std::string& name, const std::vector<XMLStreamAttribute>& attributes) = 0;
    virtual void OnEndElement(const std::string& name) = 0;
    // Character data, CDATA and white space alike, in one or more pieces.
    virtual void OnCharacters(std::string_view text) = 0;
    // True once the handler has failed: the parse stops there and no call
    // follows.
    virtual bool HasFailed() const = 0;
};

enum class XMLStreamResult {
    Read,           // the whole document was read (the handler may have failed)
    NoReader,       // no parser could be made; nothing was read
    NotWellFormed,  // the document is not well-formed; parseError says why
};

// Reads the document from the open file descriptor (through platform/fs's
// file layer; the descriptor stays open) into the handler. parseError, when
// given, receives the first error the parser reported (Windows-1252, with
// " (line N)" when it has a line).
XMLStreamResult StreamXMLFile(int fd, XMLStreamHandler& handler, std::string* parseError = nullptr);

