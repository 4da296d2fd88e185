#include "docviewer/viewertechwordinfoparser.h"

#include "base/sdexception.h"
#include "docviewer/vtdetail_p.h"
#include "platform/codepage/codepage.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <deque>
#include <fcntl.h>
#include <string_view>

namespace {

bool g_bNoSaxReader = false;

enum class EState : uint32_t {
    Document = 0,  // outside any paragraph (the bottom entry)
    Text = 1,      // a paragraph or a visible run: characters gathered
    Hidden = 2,    // a hidden run: one filler per character
    Ignored = 3,   // content left out
    Linked = 4,    // a field that is a linked object: left out
    Field = 5,     // any other field: characters gathered
};

struct SStackEntry {
    EState state;
    uint32_t offset;
    std::string text;  // Windows-1252, one byte per character
};

struct SAttribute {
    std::string_view name;  // qualified
    std::string_view value;  // UTF-8
};

std::string QualifiedName(const xmlChar* prefix, const xmlChar* local)
{
    std::string name;
    if (prefix && *prefix) {
        name = reinterpret_cast<const char*>(prefix);
        name += ':';
    }
    if (local)
        name += reinterpret_cast<const char*>(local);
    return name;
}

size_t CountCodePoints(std::string_view utf8)
{
    size_t n = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// UTF-8 to Windows-1252, one byte per character; plain ASCII is copied.
void AppendAnsi(std::string& out, std::string_view utf8)
{
    size_t ascii = 0;
    while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80)
        ++ascii;
    out.append(utf8.data(), ascii);
    if (ascii < utf8.size())
        out += codepage::FromUtf8(codepage::CodePage::Ansi1252, utf8.substr(ascii));
}

// The content handler: a stack of states over the word list it fills.
class CVTWordInfoSAXParser {
public:
    explicit CVTWordInfoSAXParser(CViewerTechWordList& words) : m_words(words)
    {
        m_words.clear();
        m_stack.push_back({EState::Document, 0, {}});
    }

    void StartElement(const std::string& name, const std::vector<SAttribute>& attributes);
    void EndElement(const std::string& name);
    void Characters(std::string_view utf8);

    // The first failure of the handler; the parse stops at it.
    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }
    void Fail(std::string error)
    {
        if (m_error.empty())
            m_error = std::move(error);
    }

    xmlParserCtxtPtr m_ctxt = nullptr;
    std::string m_parseError;  // the first error libxml2 reported

private:
    SStackEntry& Top()
    {
        if (m_stack.empty())
            m_stack.push_back({EState::Document, 0, {}});
        return m_stack.back();
    }
    void Push(EState state, uint32_t offset) { m_stack.push_back({state, offset, {}}); }
    void Pop()
    {
        if (!m_stack.empty())
            m_stack.pop_back();
    }
    // Removes the nearest entry of the state from the top down; false when
    // there is none.
    bool TakeOut(EState state, uint32_t* offset, std::string* text)
    {
        for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
            if (it->state != state)
                continue;
            if (offset)
                *offset = it->offset;
            if (text)
                *text = std::move(it->text);
            m_stack.erase(std::next(it).base());
            return true;
        }
        return false;
    }
    // Counts what is gathered against the bound; false (and the parse
    // failed) past it.
    bool Gather(size_t count)
    {
        if (count > CViewerTechWordInfoParser::kMaxText - m_gathered) {
            Fail(vtdetail::Format("The text exceeds %zu characters.", CViewerTechWordInfoParser::kMaxText));
            return false;
        }
        m_gathered += count;
        return true;
    }
    void Append(std::string& to, const std::string& text)
    {
        if (Gather(text.size()))
            to += text;
    }
    // The attribute's value; fails the parse when it is missing.
    bool Required(const std::string& element, const std::vector<SAttribute>& attributes, std::string_view name,
                  std::string* value)
    {
        for (const SAttribute& a : attributes) {
            if (a.name == name) {
                value->clear();
                AppendAnsi(*value, a.value);
                return true;
            }
        }
        Fail(vtdetail::Format("The element '%s' has no attribute '%.*s'.", element.c_str(),
                              static_cast<int>(name.size()), name.data()));
        return false;
    }

    CViewerTechWordList& m_words;
    std::deque<SStackEntry> m_stack;
    size_t m_gathered = 0;
    std::string m_error;
};

void CVTWordInfoSAXParser::StartElement(const std::string& name, const std::vector<SAttribute>& attributes)
{
    const bool hasAttributes = !attributes.empty();
    std::string value;
    switch (Top().state) {
    case EState::Document:
        if (name == "p") {
            uint32_t offset = Top().offset;
            if (hasAttributes) {
                if (!Required(name, attributes, "offset", &value))
                    return;
                offset = vtdetail::CrtDecimalU32(value);
            }
            Push(EState::Text, offset);
        }
        break;
    case EState::Text:
    case EState::Field:
        if (name == "r") {
            if (hasAttributes && attributes.front().name == "hidden")
                Push(attributes.front().value == "on" ? EState::Hidden : EState::Text, 0);
        } else if (name == "begin_tag") {
            bool linked = false;
            if (hasAttributes) {
                if (!Required(name, attributes, "type", &value))
                    return;
                linked = value == "linked_object";
            }
            Push(linked ? EState::Linked : EState::Field, 0);
            Push(EState::Ignored, 0);
        } else if (name == "p") {
            uint32_t offset = 0;
            if (hasAttributes) {
                if (!Required(name, attributes, "offset", &value))
                    return;
                offset = vtdetail::CrtDecimalU32(value);
            }
            Push(EState::Text, offset);
        } else if (name == "offset") {
            if (!hasAttributes)
                break;
            if (!Required(name, attributes, "value", &value))
                return;
            const uint32_t target = vtdetail::CrtDecimalU32(value);
            SStackEntry& top = Top();
            // A marker at or behind the offset reached adds nothing.
            const uint64_t reached = uint64_t{top.offset} + top.text.size();
            if (target > reached) {
                const uint64_t pad = target - reached;
                if (pad > CViewerTechWordInfoParser::kMaxText || !Gather(static_cast<size_t>(pad))) {
                    Fail(vtdetail::Format("The text exceeds %zu characters.", CViewerTechWordInfoParser::kMaxText));
                    return;
                }
                top.text.append(static_cast<size_t>(pad), CViewerTechWordInfoParser::kFillerChar);
            }
        } else {
            Push(EState::Ignored, 0);
        }
        break;
    case EState::Linked:
        if (name == "begin_tag")
            Push(EState::Linked, 0);
        Push(EState::Ignored, 0);
        break;
    case EState::Hidden:
    case EState::Ignored:
        Push(EState::Ignored, 0);
        break;
    }
}

void CVTWordInfoSAXParser::EndElement(const std::string& name)
{
    switch (Top().state) {
    case EState::Document:
        break;
    case EState::Text:
    case EState::Hidden:
    case EState::Field:
        if (name == "p") {
            uint32_t offset = 0;
            std::string text;
            (void)TakeOut(EState::Text, &offset, &text);
            if (Top().state == EState::Field) {
                text += Top().text;  // already counted
                Top().text.clear();
            }
            m_words.push_back({offset, text});
            // An enclosing paragraph or run holds the nested one's text too.
            if (Top().state == EState::Text)
                Append(Top().text, text);
        } else if (name == "r") {
            std::string text = std::move(Top().text);
            Pop();
            Top().text += text;  // moved, not copied: counted already
        } else if (name == "offset") {
            // nothing
        } else {
            Fail(vtdetail::Format("Unexpected end of element '%s'.", name.c_str()));
        }
        break;
    case EState::Ignored:
        if (name == "end_tag") {
            Pop();
            if (Top().state == EState::Hidden) {
                Pop();
                break;
            }
            std::string text;
            (void)TakeOut(EState::Field, nullptr, &text);
            std::string linked;
            if (TakeOut(EState::Linked, nullptr, &linked))
                text = std::move(linked);
            Top().text += text;  // moved from its field: counted already
        } else {
            Pop();
        }
        break;
    case EState::Linked:
        Pop();
        break;
    }
}

void CVTWordInfoSAXParser::Characters(std::string_view utf8)
{
    SStackEntry& top = Top();
    if (top.state == EState::Text || top.state == EState::Field) {
        const size_t before = top.text.size();
        AppendAnsi(top.text, utf8);
        if (!Gather(top.text.size() - before))
            top.text.resize(before);
    } else if (top.state == EState::Hidden) {
        const size_t n = CountCodePoints(utf8);
        if (Gather(n))
            top.text.append(n, CViewerTechWordInfoParser::kFillerChar);
    }
}

// ------------------------------------------------------------ libxml2 glue

CVTWordInfoSAXParser* Handler(void* context)
{
    return static_cast<CVTWordInfoSAXParser*>(context);
}

void StopOnFailure(CVTWordInfoSAXParser* handler)
{
    if (handler->Failed() && handler->m_ctxt)
        xmlStopParser(handler->m_ctxt);
}

void OnStartElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* /*uri*/,
                    int /*nbNamespaces*/, const xmlChar** /*namespaces*/, int nbAttributes, int /*nbDefaulted*/,
                    const xmlChar** attributes)
{
    CVTWordInfoSAXParser* handler = Handler(context);
    if (handler->Failed())
        return;
    std::vector<SAttribute> list;
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(nbAttributes));
    for (int i = 0; i < nbAttributes; ++i) {
        const xmlChar** a = attributes + 5 * i;
        names.push_back(QualifiedName(a[1], a[0]));
        list.push_back({names.back(), std::string_view(reinterpret_cast<const char*>(a[3]),
                                                       static_cast<size_t>(a[4] - a[3]))});
    }
    handler->StartElement(QualifiedName(prefix, localname), list);
    StopOnFailure(handler);
}

void OnEndElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* /*uri*/)
{
    CVTWordInfoSAXParser* handler = Handler(context);
    if (handler->Failed())
        return;
    handler->EndElement(QualifiedName(prefix, localname));
    StopOnFailure(handler);
}

void OnCharacters(void* context, const xmlChar* text, int length)
{
    CVTWordInfoSAXParser* handler = Handler(context);
    if (handler->Failed() || length <= 0)
        return;
    handler->Characters(std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length)));
    StopOnFailure(handler);
}

void OnError(void* context, xmlErrorPtr error)
{
    CVTWordInfoSAXParser* handler = Handler(context);
    if (!error || error->level < XML_ERR_ERROR || !handler->m_parseError.empty())
        return;
    std::string message = error->message ? error->message : "XML error";
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    handler->m_parseError = codepage::FromUtf8(codepage::CodePage::Ansi1252, message);
    if (error->line > 0)
        handler->m_parseError += vtdetail::Format(" (line %d)", error->line);
}

struct SFileInput {
    int fd = -1;
};

int ReadInput(void* context, char* buffer, int length)
{
    auto* input = static_cast<SFileInput*>(context);
    for (;;) {
        const ssize_t n = platform::fs::Current().Read(input->fd, buffer, static_cast<size_t>(length));
        if (n >= 0)
            return static_cast<int>(n);
        if (errno != EINTR)
            return -1;
    }
}

int CloseInput(void* context)
{
    auto* input = static_cast<SFileInput*>(context);
    if (input->fd >= 0)
        (void)platform::fs::Current().Close(input->fd);
    input->fd = -1;
    return 0;
}

[[noreturn]] void RaiseReadError(const std::string& path, const std::string& reason)
{
    ThrowSDExceptionFn(kSDErrorInvalidData,
                       vtdetail::Format("Error in reading Offset XML document '%s'. (%s)", path.c_str(),
                                        reason.c_str())
                           .c_str(),
                       nullptr, __FILE__, __LINE__, true);
}

}  // namespace

// ------------------------------------------------------------ the reader

CViewerTechWordInfoParser::~CViewerTechWordInfoParser()
{
    CloseReader();
}

void CViewerTechWordInfoParser::Close()
{
    CloseReader();
}

void CViewerTechWordInfoParser::CloseReader()
{
    m_bOpen = false;
    m_pDom.reset();
    if (m_bDeleteFile && !m_path.empty())
        (void)pathfs::Remove(StoredPath(m_path));
}

bool CViewerTechWordInfoParser::Open(std::string xmlPath, bool deleteFile)
{
    m_bDeleteFile = deleteFile;
    m_path = std::move(xmlPath);

    if (!ReadWithSax()) {
        VT_LOG_ERRORF("CViewerTechWordInfoParser unable to use SAX parser on xml file '%s'.", m_path.c_str());
        if (!ReadWithDom()) {
            Close();
            VT_LOG_ERRORF("CViewerTechWordInfoParser unable to open xml file '%s'.", m_path.c_str());
            return false;
        }
    }
    m_bOpen = true;
    return true;
}

bool CViewerTechWordInfoParser::ReadWithSax()
{
    if (g_bNoSaxReader)
        return false;

    xmlInitParser();
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = OnStartElement;
    sax.endElementNs = OnEndElement;
    sax.characters = OnCharacters;
    sax.cdataBlock = OnCharacters;
    sax.ignorableWhitespace = OnCharacters;
    sax.serror = OnError;

    CVTWordInfoSAXParser handler(m_words);
    SFileInput input;
    input.fd = pathfs::Open(StoredPath(m_path), O_RDONLY, 0);
    if (input.fd < 0)
        RaiseReadError(m_path, std::string("the file cannot be opened: ") + std::strerror(errno));

    // Takes over the input: freeing the context closes it.
    xmlParserCtxtPtr ctxt =
        xmlCreateIOParserCtxt(&sax, &handler, ReadInput, CloseInput, &input, XML_CHAR_ENCODING_NONE);
    if (!ctxt) {
        CloseInput(&input);
        return false;
    }
    // Never the network; no DTD is read and no entity is declared, so only
    // the predefined entities and character references resolve.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);
    handler.m_ctxt = ctxt;
    (void)xmlParseDocument(ctxt);
    const bool wellFormed = ctxt->wellFormed != 0;
    if (ctxt->myDoc)
        xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
    CloseInput(&input);

    if (handler.Failed())
        RaiseReadError(m_path, handler.Error());
    if (!wellFormed)
        RaiseReadError(m_path, handler.m_parseError.empty() ? "The document is not well-formed."
                                                            : handler.m_parseError);
    return true;
}

namespace {

// The paragraphs below node, in document order, each before its nested ones.
void CollectParagraphs(const XMLDoc& doc, XMLNodePtr node, CViewerTechWordList& words, size_t& gathered,
                       const std::string& path)
{
    if (doc.GetNodeName(node) == "p") {
        const XMLNodeList children = doc.GetChildNodes(node);
        if (!children.empty()) {
            XMLNodePtr first = children.front();
            const std::string firstName = doc.GetNodeName(first);
            if ((firstName == "r" && doc.HasAttribute(first, "hidden") && doc.GetAttributeValue(first, "hidden") == "on") ||
                (firstName == "begin_tag" && doc.HasAttribute(first, "type") &&
                 doc.GetAttributeValue(first, "type") == "linked_object"))
                return;
        }
        SViewerTechWord word;
        word.offset = doc.HasAttribute(node, "offset") ? vtdetail::CrtDecimalU32(doc.GetAttributeValue(node, "offset")) : 0;
        word.text = doc.GetNodeText(node);
        if (word.text.size() > CViewerTechWordInfoParser::kMaxText - gathered)
            RaiseReadError(path, vtdetail::Format("The text exceeds %zu characters.", CViewerTechWordInfoParser::kMaxText));
        gathered += word.text.size();
        words.push_back(std::move(word));
        for (XMLNodePtr child : children)
            CollectParagraphs(doc, child, words, gathered, path);
        return;
    }
    for (XMLNodePtr child : doc.GetChildNodes(node))
        CollectParagraphs(doc, child, words, gathered, path);
}

}  // namespace

bool CViewerTechWordInfoParser::ReadWithDom()
{
    m_pDom = std::make_unique<XMLDoc>(3, false);
    if (!m_pDom->Load(m_path, true))
        return false;
    size_t gathered = 0;
    if (XMLNodePtr root = m_pDom->GetRootElement())
        CollectParagraphs(*m_pDom, root, m_words, gathered, m_path);
    return true;
}

CVTScopedNoSaxReader::CVTScopedNoSaxReader() : m_bWas(g_bNoSaxReader)
{
    g_bNoSaxReader = true;
}

CVTScopedNoSaxReader::~CVTScopedNoSaxReader()
{
    g_bNoSaxReader = m_bWas;
}
