/*
 * Runs libxml2's SAX2 parser over an open descriptor and hands each event to the caller's handler
 * as Windows-1252 text. One SStream on the stack serves as the context of both the input and the
 * event callbacks, so they share the descriptor, the handler and the first error. ReadInput feeds
 * bytes in; the element and character callbacks convert what comes out and then ask the handler
 * whether it has failed. A failure stops the parser, and the check at the head of each of these
 * callbacks keeps a late event from reaching the handler.
 */
#include "util/xmlstream.h"

#include "platform/codepage/codepage.h"
#include "platform/fs/fs.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <cerrno>
#include <cstdio>

namespace {

struct SStream {
    XMLStreamHandler* handler = nullptr;
    // Null until StreamXMLFile has its context, hence the test in StopOnFailure.
    xmlParserCtxtPtr ctxt = nullptr;
    std::string parseError;
    int fd = -1;
};

SStream* Stream(void* context)
{
    return static_cast<SStream*>(context);
}

// UTF-8 to Windows-1252, one byte per character; plain ASCII is copied.
void AppendAnsi(std::string& out, std::string_view utf8)
{
    // The ASCII prefix is copied as it stands; conversion starts at the first byte from 0x80 up,
    // which begins a character. "Zoë" copies two bytes and converts C3 AB to the single byte EB.
    size_t ascii = 0;
    while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80)
        ++ascii;
    out.append(utf8.data(), ascii);
    if (ascii < utf8.size())
        out += codepage::FromUtf8(codepage::CodePage::Ansi1252, utf8.substr(ascii));
}

// Prefix "w" and local name "p" give "w:p"; a null or empty prefix gives "p" without a colon.
std::string QualifiedName(const xmlChar* prefix, const xmlChar* local)
{
    std::string name;
    if (prefix && *prefix) {
        AppendAnsi(name, reinterpret_cast<const char*>(prefix));
        name += ':';
    }
    if (local)
        AppendAnsi(name, reinterpret_cast<const char*>(local));
    return name;
}

void StopOnFailure(SStream* stream)
{
    if (stream->handler->HasFailed() && stream->ctxt)
        xmlStopParser(stream->ctxt);
}

void OnStartElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* /*uri*/,
                    int /*nbNamespaces*/, const xmlChar** /*namespaces*/, int nbAttributes, int /*nbDefaulted*/,
                    const xmlChar** attributes)
{
    SStream* stream = Stream(context);
    if (stream->handler->HasFailed())
        return;
    std::vector<XMLStreamAttribute> list(static_cast<size_t>(nbAttributes > 0 ? nbAttributes : 0));
    for (size_t i = 0; i < list.size(); ++i) {
        // Five pointers an attribute: local name, prefix, namespace URI, value start, value end.
        // The second attribute thus begins at index 5. The value has no terminating zero, so its
        // length is end minus start.
        const xmlChar** a = attributes + 5 * i;
        list[i].name = QualifiedName(a[1], a[0]);
        AppendAnsi(list[i].value, std::string_view(reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3])));
    }
    stream->handler->OnStartElement(QualifiedName(prefix, localname), list);
    StopOnFailure(stream);
}

void OnEndElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* /*uri*/)
{
    SStream* stream = Stream(context);
    if (stream->handler->HasFailed())
        return;
    stream->handler->OnEndElement(QualifiedName(prefix, localname));
    StopOnFailure(stream);
}

void OnCharacters(void* context, const xmlChar* text, int length)
{
    SStream* stream = Stream(context);
    if (stream->handler->HasFailed() || length <= 0)
        return;
    std::string ansi;
    AppendAnsi(ansi, std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length)));
    stream->handler->OnCharacters(ansi);
    StopOnFailure(stream);
}

void OnError(void* context, xmlErrorPtr error)
{
    SStream* stream = Stream(context);
    // Warnings are passed over, and the first error is kept because later ones are often only its
    // consequences.
    if (!error || error->level < XML_ERR_ERROR || !stream->parseError.empty())
        return;
    std::string message = error->message ? error->message : "XML error";
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    stream->parseError = codepage::FromUtf8(codepage::CodePage::Ansi1252, message);
    if (error->line > 0) {
        char line[32];
        std::snprintf(line, sizeof line, " (line %d)", error->line);
        stream->parseError += line;
    }
}

int ReadInput(void* context, char* buffer, int length)
{
    const SStream* stream = Stream(context);
    // A read interrupted by a signal is tried again; otherwise it would end the parse as an input
    // error. 0 tells libxml2 the input has ended, -1 that it failed.
    for (;;) {
        const ssize_t n = platform::fs::Current().Read(stream->fd, buffer, static_cast<size_t>(length));
        if (n >= 0)
            return static_cast<int>(n);
        if (errno != EINTR)
            return -1;
    }
}

// The descriptor is the caller's.
int KeepInput(void*)
{
    return 0;
}

}  // namespace

XMLStreamResult StreamXMLFile(int fd, XMLStreamHandler& handler, std::string* parseError)
{
    xmlInitParser();
    // Zeroed, so callbacks not set below stay null and no element tree is built.
    xmlSAXHandler sax{};
    // Without this mark libxml2 ignores the namespace-aware callbacks and serror.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = OnStartElement;
    sax.endElementNs = OnEndElement;
    sax.characters = OnCharacters;
    sax.cdataBlock = OnCharacters;
    sax.ignorableWhitespace = OnCharacters;
    sax.serror = OnError;

    SStream stream;
    stream.handler = &handler;
    stream.fd = fd;
    xmlParserCtxtPtr ctxt = xmlCreateIOParserCtxt(&sax, &stream, ReadInput, KeepInput, &stream, XML_CHAR_ENCODING_NONE);
    // This return leaves parseError untouched.
    if (!ctxt)
        return XMLStreamResult::NoReader;
    // Never the network; no DTD is read and no entity is declared, so only
    // the predefined entities and character references resolve.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);
    stream.ctxt = ctxt;
    (void)xmlParseDocument(ctxt);  // the context's wellFormed answers below
    const bool wellFormed = ctxt->wellFormed != 0;
    // xmlFreeParserCtxt does not free a document hanging on the context, so it goes first.
    if (ctxt->myDoc)
        xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);

    if (parseError)
        *parseError = stream.parseError;
    // The handler's own failure is not reported here; the caller asks HasFailed.
    return wellFormed ? XMLStreamResult::Read : XMLStreamResult::NotWellFormed;
}
