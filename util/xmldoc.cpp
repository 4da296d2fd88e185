// XMLDoc over libxml2.
#include "util/xmldoc.h"

#include "platform/fs/fs.h"
#include "foundation/lxmlescape.h"

#include "base/sdlogger.h"
#include "foundation/lencode.h"
#include "platform/codepage/codepage.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xerr.h"
#include "util/xmlcatalog.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

using codepage::CodePage;

// The source name our located log lines carry.
constexpr const char* kLogSource = ".\\XMLDoc";

// The strings XMLDoc takes and returns are Windows-1252 while libxml2 works in UTF-8, so text
// passes through this function on its way in and through FromUtf8 on its way out.
std::string ToUtf8(std::string_view ansi) { return codepage::ToUtf8(CodePage::Ansi1252, ansi); }

std::string FromUtf8(const xmlChar* utf8)
{
    if (!utf8)
        return {};
    return codepage::FromUtf8(CodePage::Ansi1252, reinterpret_cast<const char*>(utf8));
}

// A value set into the document: XML 1.0 has no place for the control
// characters below 32 other than tab, line feed and carriage return (not
// even as references), so they become blanks, as XMLEscape makes them.
std::string ToXmlText(std::string_view ansi)
{
    // The control characters can be replaced after the conversion because the bytes of a
    // multi-byte UTF-8 sequence are all 128 or above. The cast to unsigned char keeps those bytes
    // from comparing as negative, thus below 32.
    std::string utf8 = ToUtf8(ansi);
    for (char& c : utf8)
        if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n' && c != '\r')
            c = ' ';
    return utf8;
}

// The pointer is valid only as long as the string is. A temporary such as X(ToUtf8(name)) lasts to
// the end of the full expression, long enough for a libxml2 call that copies its argument.
const xmlChar* X(const std::string& utf8) { return reinterpret_cast<const xmlChar*>(utf8.c_str()); }

// libxml2 content that must be freed, as Windows-1252 text.
std::string TakeContent(xmlChar* utf8)
{
    std::string text = FromUtf8(utf8);
    if (utf8)
        xmlFree(utf8);
    return text;
}

// libxml2 messages go nowhere but to the collector of the scope.
void Silent(void*, const char*, ...) {}

// Swaps the libxml2 error handlers for the length of a block and puts the former ones back on
// every way out, exceptions included. Scopes may nest, since each restores what it found. The
// context must outlive the scope.
class ScopedErrors {
public:
    // The initialisers read the current handlers before the body replaces them; reading them later
    // would save our own.
    ScopedErrors(void* context, xmlStructuredErrorFunc handler)
        : m_oldStructured(xmlStructuredError),
          m_oldStructuredContext(xmlStructuredErrorContext),
          m_oldGeneric(xmlGenericError),
          m_oldGenericContext(xmlGenericErrorContext)
    {
        xmlSetStructuredErrorFunc(context, handler);
        xmlSetGenericErrorFunc(nullptr, Silent);
    }
    ~ScopedErrors()
    {
        xmlSetStructuredErrorFunc(m_oldStructuredContext, m_oldStructured);
        xmlSetGenericErrorFunc(m_oldGenericContext, m_oldGeneric);
    }
    // A copy would restore the handlers a second time, perhaps after another scope has set its
    // own.
    ScopedErrors(const ScopedErrors&) = delete;
    ScopedErrors& operator=(const ScopedErrors&) = delete;

private:
    xmlStructuredErrorFunc m_oldStructured;
    void* m_oldStructuredContext;
    xmlGenericErrorFunc m_oldGeneric;
    void* m_oldGenericContext;
};

// For scopes that want no messages at all; the caller then judges by the result of the libxml2
// call alone.
void IgnoreStructured(void*, xmlErrorPtr) {}

// The first error (a fatal one wins over an earlier plain error); warnings
// (a DTD that the catalog does not have, for one) are not errors.
struct ErrorCollector {
    bool have = false;
    bool fatal = false;
    int line = 0;
    int column = 0;
    int code = 0;
    std::string file;     // UTF-8
    std::string message;  // UTF-8

    static void Collect(void* data, xmlErrorPtr error)
    {
        auto* self = static_cast<ErrorCollector*>(data);
        if (!error || error->level < XML_ERR_ERROR)
            return;
        const bool isFatal = error->level == XML_ERR_FATAL;
        if (self->have && (self->fatal || !isFatal))
            return;
        self->have = true;
        self->fatal = isFatal;
        self->line = error->line;
        // The libxml2 parser puts the column into int2.
        self->column = error->int2;
        self->code = error->code;
        // The strings are copied, because libxml2 reuses the error structure after the handler
        // returns; either pointer may be null.
        self->file = error->file ? error->file : "";
        self->message = error->message ? error->message : "";
        // libxml2 ends its messages with a line break, which would spoil the reason shown or
        // logged later.
        while (!self->message.empty() &&
               (self->message.back() == '\n' || self->message.back() == '\r'))
            self->message.pop_back();
    }
};

struct ReadSource {
    int fd;
};

// The read callback of xmlCtxtReadIO: the number of bytes, 0 at the end of the file, -1 on
// failure. A read interrupted by a signal is repeated, not taken as an error.
int ReadFd(void* context, char* buffer, int length)
{
    auto* source = static_cast<ReadSource*>(context);
    for (;;) {
        const ssize_t n = ::read(source->fd, buffer, static_cast<size_t>(length));
        if (n >= 0)
            return static_cast<int>(n);
        if (errno != EINTR)
            return -1;
    }
}

// May run twice for one source, as the callback of libxml2 and again at the end of Parse. Setting
// fd to -1 makes the second call do nothing, so a descriptor number that was reused meanwhile is
// not closed.
int CloseFd(void* context)
{
    auto* source = static_cast<ReadSource*>(context);
    if (source->fd >= 0)
        ::close(source->fd);
    source->fd = -1;
    return 0;
}

int ParseOptions(bool preserveWhiteSpace)
{
    // Never the network, never external entities substituted (no
    // XML_PARSE_NOENT), the libxml2 limits on (no XML_PARSE_HUGE); the DTD
    // comes only through the catalog, for its IDs and default attributes.
    int options = XML_PARSE_NONET | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR;
    if (!preserveWhiteSpace)
        options |= XML_PARSE_NOBLANKS;
    return options;
}

// ---------------------------------------------------------------- entities

// Entity references stay references in the tree, and every read of a
// node's text expands each one in full: a few bytes of reference can stand
// for a long text, and libxml2 2.9 bounds only what it substitutes itself.
// So a document's references may stand for this many bytes a byte of its
// source: the program's own (&nbsp; and the like) bring less than they take.
constexpr uint64_t kMaxEntityTextPerSourceByte = 4;
// And for this many whatever the source's size: boilerplate entities in a small file.
constexpr uint64_t kMinEntityTextBound = uint64_t{1} << 20;

// The text the entity references of a document stand for, counted as a
// node's text brings it (references within entities included), each
// entity's once; the count stops just past the bound.
class EntityTextCounter {
public:
    // The cap is one above the bound, so a sum equal to the cap means "past the bound". The bound
    // must be below UINT64_MAX or the addition would wrap to 0; EntityTextWithinBound sees to
    // that.
    EntityTextCounter(xmlDocPtr doc, uint64_t bound) : m_doc(doc), m_cap(bound + 1) {}

    // The element whose text or attribute holds the reference at which the
    // references below root pass the bound, or null when they stay within it.
    xmlNodePtr FirstPastBound(xmlNodePtr root)
    {
        // Unlike the sizes of the entities, which are remembered, the total grows with every
        // reference met: an entity of 1000 bytes referred to 50 times adds 50000.
        uint64_t total = 0;
        for (xmlNodePtr node = root; node;) {
            if (node->type == XML_ELEMENT_NODE) {
                for (xmlAttrPtr attr = node->properties; attr; attr = attr->next)
                    for (xmlNodePtr part = attr->children; part; part = part->next)
                        if (part->type == XML_ENTITY_REF_NODE && (total = Add(total, ReferenceText(part))) >= m_cap)
                            return node;
            } else if (node->type == XML_ENTITY_REF_NODE) {
                if ((total = Add(total, ReferenceText(node))) >= m_cap)
                    return node->parent;
            }
            // Depth first through elements only: a reference's children
            // are its entity's declaration.
            if (node->children && node->type == XML_ELEMENT_NODE) {
                node = node->children;
                continue;
            }
            // Climbs until a node has a next sibling, stopping at root so that the walk does not
            // leave the subtree. The loop needs no recursion, whatever the depth of the elements.
            while (node != root && !node->next)
                node = node->parent;
            node = node == root ? nullptr : node->next;
        }
        return nullptr;
    }

private:
    // A sum that sticks at the cap instead of overflowing; a must not be above the cap. With a cap
    // of 11, 8 + 5 gives 11, because 5 is at least 11 - 8, while 8 + 2 gives 10.
    uint64_t Add(uint64_t a, uint64_t b) const { return b >= m_cap - a ? m_cap : a + b; }

    uint64_t ReferenceText(xmlNodePtr reference)
    {
        // A reference to an entity that the document does not declare adds nothing.
        xmlEntityPtr entity = xmlGetDocEntity(m_doc, reference->name);
        if (!entity)
            return 0;
        // The entry goes in as the cap before the entity is counted. If a refers to b and b back
        // to a, the inner look at a finds the cap, so b and then a come out as past the bound and
        // the recursion ends.
        const auto [it, added] = m_sizes.try_emplace(entity, m_cap);
        if (!added)
            return it->second;  // counted, or (a loop) still being counted: past the bound
        // Parsed content hangs below the entity as nodes and may hold further references; an
        // entity without such nodes is measured by its raw text.
        const uint64_t size =
            entity->children ? ListText(entity->children)
                             : (entity->content ? static_cast<uint64_t>(xmlStrlen(entity->content)) : 0);
        // Looked up anew, because counting nested entities may have added to the map and made the
        // iterator invalid. The stored size lets entities that refer to each other ten times a
        // level be counted with one visit each.
        m_sizes[entity] = size;
        return size;
    }

    // Text, CDATA and references of the nodes from first on and below them.
    uint64_t ListText(xmlNodePtr first)
    {
        // Stops as soon as the cap is reached, since more text cannot change the answer. Attribute
        // values of elements inside an entity are counted as well as their text, which is on the
        // high side of what reading the node's text brings.
        uint64_t size = 0;
        for (xmlNodePtr node = first; node && size < m_cap; node = node->next) {
            switch (node->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                if (node->content)
                    size = Add(size, static_cast<uint64_t>(xmlStrlen(node->content)));
                break;
            case XML_ENTITY_REF_NODE:
                size = Add(size, ReferenceText(node));
                break;
            case XML_ELEMENT_NODE:
                for (xmlAttrPtr attr = node->properties; attr; attr = attr->next)
                    size = Add(size, ListText(attr->children));
                size = Add(size, ListText(node->children));
                break;
            default:
                break;
            }
        }
        return size;
    }

    xmlDocPtr m_doc;
    uint64_t m_cap;
    std::unordered_map<xmlEntityPtr, uint64_t> m_sizes;
};

// Refuses a parsed document whose references stand for more text than the
// bound for its source size allows: the error, at the line of the element
// holding the reference that passes it (a reference has no line of its own).
bool EntityTextWithinBound(xmlDocPtr doc, uint64_t sourceSize, ErrorCollector& errors)
{
    // Limits the product to UINT64_MAX - 1, which leaves room for the one that EntityTextCounter
    // adds.
    const uint64_t perByte = sourceSize > (UINT64_MAX - 1) / kMaxEntityTextPerSourceByte
                                 ? UINT64_MAX - 1
                                 : sourceSize * kMaxEntityTextPerSourceByte;
    // The larger of the two bounds holds: a source of 1000 bytes would get 4000 but is allowed
    // 1048576, while one of 1000000 bytes is allowed 4000000.
    const uint64_t bound = std::max(kMinEntityTextBound, perByte);
    EntityTextCounter counter(doc, bound);
    // A document without a root element gives null here, walks nothing and passes.
    xmlNodePtr past = counter.FirstPastBound(xmlDocGetRootElement(doc));
    if (!past)
        return true;
    // Overwrites whatever was collected, since this error is the one that makes the document be
    // refused.
    errors.have = true;
    errors.fatal = true;
    errors.code = XML_ERR_ENTITY_LOOP;  // what libxml2 reports for its own amplification bound
    errors.line = static_cast<int>(std::clamp<long>(xmlGetLineNo(past), 0, INT_MAX));
    errors.column = 0;
    errors.file.clear();
    errors.message = "The entity references expand to more than " + std::to_string(bound) +
                     " bytes, the most a document of " + std::to_string(sourceSize) + " bytes may bring.";
    return false;
}

// ---------------------------------------------------------------- names

// The qualified name equals name (UTF-8).
bool QNameEquals(const xmlChar* prefix, const xmlChar* local, std::string_view name)
{
    // Compares without building the joined name. For the prefix "xlink" and the local name "href",
    // the name "xlink:href" loses its first six characters and "href" is compared; a plain "href"
    // does not match. Without a prefix the whole name must equal the local one.
    const char* l = reinterpret_cast<const char*>(local);
    if (!l)
        return false;
    if (prefix && *prefix) {
        const std::string_view p(reinterpret_cast<const char*>(prefix));
        if (name.size() <= p.size() || name.compare(0, p.size(), p) != 0 || name[p.size()] != ':')
            return false;
        name.remove_prefix(p.size() + 1);
    }
    return name == l;
}

bool NodeNameEquals(const xmlNode* node, std::string_view name)
{
    return QNameEquals(node->ns ? node->ns->prefix : nullptr, node->name, name);
}

bool AttrNameEquals(const xmlAttr* attr, std::string_view name)
{
    return QNameEquals(attr->ns ? attr->ns->prefix : nullptr, attr->name, name);
}

xmlAttrPtr FindAttribute(xmlNodePtr node, std::string_view name)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return nullptr;
    // Compares the prefix as written, not the namespace URI: the same namespace under another
    // prefix is not found.
    for (xmlAttrPtr attr = node->properties; attr; attr = attr->next)
        if (AttrNameEquals(attr, name))
            return attr;
    return nullptr;
}

// A namespace declaration read as an attribute ("xmlns", "xmlns:p").
xmlNsPtr FindNamespaceDeclaration(xmlNodePtr node, std::string_view name)
{
    // libxml2 keeps namespace declarations in nsDef, apart from the properties, so FindAttribute
    // does not see them. An empty prefix here stands for the default declaration "xmlns".
    if (!node || node->type != XML_ELEMENT_NODE)
        return nullptr;
    std::string_view prefix;
    if (name == "xmlns")
        prefix = {};
    else if (name.size() > 6 && name.substr(0, 6) == "xmlns:")
        prefix = name.substr(6);
    else
        return nullptr;
    for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) {
        const char* p = reinterpret_cast<const char*>(ns->prefix);
        if (prefix.empty() ? (p == nullptr || *p == '\0') : (p && prefix == p))
            return ns;
    }
    return nullptr;
}

// A fixed set that does not depend on the locale. The bytes of multi-byte UTF-8 characters are not
// in it, so a no-break space is kept.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Joins neighbouring text nodes and removes empty ones, down through the elements. Pointers to
// text nodes that a caller still holds may be invalid afterwards.
void NormalizeBelow(xmlNodePtr node)
{
    xmlNodePtr child = node->children;
    while (child) {
        // Taken before the child may be freed.
        xmlNodePtr next = child->next;
        if (child->type == XML_TEXT_NODE) {
            // An empty text node is dropped before any merging, so it cannot stand between two
            // others as the node under inspection.
            if (!child->content || !*child->content) {
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            } else if (next && next->type == XML_TEXT_NODE && child->name == next->name) {
                // Merge and look at the same node again.
                xmlTextMerge(child, next);
                // Not moving on lets a run collapse into its first node: "a", "b", "c" become
                // "ab", "c" and then "abc". The names are compared as pointers because libxml2
                // marks text to be written unescaped by a different shared name, and
                // xmlTextMerge() joins only nodes of the same name.
                continue;
            }
        } else if (child->type == XML_ELEMENT_NODE) {
            NormalizeBelow(child);
        }
        child = next;
    }
}

// ---------------------------------------------------------------- saving

struct SaveSink {
    // Collects what libxml2 writes and passes it to fd in large pieces. The first errno stays in
    // error, and once it is set nothing more is written. The last piece stays in the buffer until
    // someone calls Flush.
    int fd = -1;
    int error = 0;
    std::string buffer;

    // True when all that was collected has been handed to the descriptor, also when there was
    // nothing to write.
    bool Flush()
    {
        if (error)
            return false;
        if (!buffer.empty()) {
            if (const int e = platform::fs::WriteAll(fd, buffer.data(), buffer.size()); e != 0) {
                error = e;
                return false;
            }
        }
        buffer.clear();
        return true;
    }

    // The write callback of xmlSaveToIO: returns the length taken or -1, which makes the save
    // fail. The buffer is flushed from 262144 bytes on, so a large document does not gather in
    // memory a second time.
    static int Write(void* context, const char* bytes, int length)
    {
        auto* sink = static_cast<SaveSink*>(context);
        if (sink->error)
            return -1;
        sink->buffer.append(bytes, static_cast<size_t>(length));
        if (sink->buffer.size() >= (1u << 18) && !sink->Flush())
            return -1;
        return length;
    }
};

// Logs the failure with the step that failed and then reports the errno to the program's error
// object; SaveDocument calls it once for each failed save.
void ReportSaveFailure(int error, const std::string& path, const char* what)
{
    SDLogPP(3, SDLocatedText("XMLDoc save of \"" + path + "\" failed (" + what + "): " +
                                 std::strerror(error),
                             kLogSource, __LINE__, __PRETTY_FUNCTION__));
    XFileErrObj::ReportError(error, path.c_str());
}

// Writes the document through the one file-replacement primitive: the
// target is untouched unless everything succeeded.
bool SaveDocument(xmlDocPtr doc, const std::string& path)
{
    platform::fs::FileReplacement replacement;
    if (const int e = pathfs::Begin(replacement, StoredPath(path)); e != 0) {
        ReportSaveFailure(e, path, e == EISDIR ? "target is a folder" : "create");
        return false;
    }
    SaveSink sink;
    sink.fd = replacement.Descriptor();

    const char* encoding = doc->encoding ? reinterpret_cast<const char*>(doc->encoding) : nullptr;
    bool ok = false;
    {
        ErrorCollector errors;
        ScopedErrors scope(&errors, ErrorCollector::Collect);
        // No close callback is given, so closing the save context leaves the descriptor open for
        // the final flush and the commit.
        xmlSaveCtxtPtr save = xmlSaveToIO(SaveSink::Write, nullptr, &sink, encoding, 0);
        if (save) {
            const long written = xmlSaveDoc(save, doc);
            // Closing sends what libxml2 still holds to SaveSink::Write, so its result counts as
            // much as that of xmlSaveDoc(), and the sink can be emptied only after it.
            const int closed = xmlSaveClose(save);
            ok = written >= 0 && closed >= 0 && !errors.have;
        }
        // A failure inside libxml2, such as an encoding it does not know, sets no errno; EIO
        // stands in so that the report has one.
        if (!ok && !sink.error)
            sink.error = EIO;
    }
    // The bytes below the flush size are still in the buffer; without this step the end of the
    // document would be missing from the committed file.
    if (ok && !sink.Flush())
        ok = false;
    if (!ok) {
        ReportSaveFailure(sink.error ? sink.error : EIO, path, "write");
        return false;
    }
    // Reached only with the whole document written; each earlier return leaves the replacement
    // without a commit.
    if (const int e = replacement.Commit(); e != 0) {
        ReportSaveFailure(e, path, "commit");
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- XMLDoc

XMLDoc::XMLDoc(int32_t documentKind, bool freeThreaded)
    : m_nDocumentKind(documentKind), m_bFreeThreaded(freeThreaded)
{
}

// The node pointers handed out by the methods point into this document and end with it.
XMLDoc::~XMLDoc()
{
    if (m_pDoc)
        xmlFreeDoc(m_pDoc);
}


// Gives the object an empty document once; a later call keeps the one there, with its content. For
// a document kind other than 1 or 3 m_pDoc stays null, which LoadFile and LoadXML then treat as
// failure.
bool XMLDoc::CreateDocument()
{
    if (m_pDoc)
        return true;
    // Kind 1: the version-independent document; kind 3: the version 3.0
    // one, free threaded or not. Both are the same libxml2 document;
    // validation on parse is off for every document.
    if (m_nDocumentKind != 1 && m_nDocumentKind != 3)
        return false;
    XMLInstallCatalog();
    m_pDoc = xmlNewDoc(BAD_CAST "1.0");
    return m_pDoc != nullptr;
}

// Replaces the document by the parsed source, or by an empty one when that fails, and leaves the
// outcome in m_parseError; the callers read it through CheckParseError. All node pointers into the
// former document are invalid afterwards. Running out of memory throws std::bad_alloc and leaves
// the former document in place.
void XMLDoc::Parse(Source source, const std::string& pathOrText, bool preserveWhiteSpace)
{
    XMLInstallCatalog();
    // Back to the default state first, so that an error of an earlier parse is not reported for
    // this one.
    m_parseError = XMLParseError{};

    ErrorCollector errors;
    xmlDocPtr parsed = nullptr;
    bool wellFormed = false;
    std::string nativePath;
    // Declared outside the block because libxml2 holds its address until the parser context is
    // freed.
    ReadSource input{-1};
    uint64_t sourceSize = 0;
    {
        ScopedErrors scope(&errors, ErrorCollector::Collect);
        xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
        if (!ctxt)
            throw std::bad_alloc();
        if (source == Source::Text) {
            const std::string utf8 = ToUtf8(pathOrText);
            // xmlCtxtReadMemory() takes the length as an int, so a longer text would be cut or
            // turn negative.
            if (utf8.size() > static_cast<size_t>(INT_MAX)) {
                errors.have = true;
                errors.code = XML_ERR_NO_MEMORY;
                errors.message = "The text is too large";
            } else {
                sourceSize = utf8.size();
                // The text is UTF-8 by now whatever its XML declaration says, so the encoding is
                // given here and the declared one is ignored; a declared "windows-1252" would
                // otherwise be applied to UTF-8 bytes. Blanks are kept for text sources.
                parsed = xmlCtxtReadMemory(ctxt, utf8.data(), static_cast<int>(utf8.size()), nullptr,
                                           "UTF-8", ParseOptions(true) | XML_PARSE_IGNORE_ENC);
            }
        } else {
            nativePath = NativePath(StoredPath(pathOrText)).native();
            const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            // Opening a folder for reading succeeds, so it has to be told apart here, before the
            // parser tries to read it.
            if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
                const int error = fd < 0 ? errno : EISDIR;
                if (fd >= 0)
                    ::close(fd);
                errors.have = true;
                errors.code = XML_IO_LOAD_ERROR;
                errors.message = "failed to load \"" + ToUtf8(pathOrText) + "\": " + std::strerror(error);
            } else {
                input.fd = fd;
                // The size on disk is what the entity bound is measured by; for a small file the
                // fixed minimum applies.
                sourceSize = static_cast<uint64_t>(st.st_size);
                // The native path becomes the document's URL, which libxml2 also puts into its
                // errors; the comparison with errors.file below relies on that.
                parsed = xmlCtxtReadIO(ctxt, ReadFd, CloseFd, &input, nativePath.c_str(), nullptr,
                                       ParseOptions(preserveWhiteSpace));
            }
        }
        // A document with an undeclared prefix is returned by libxml2 although nsWellFormed is 0,
        // so a non-null result alone does not mean success and must still be freed on failure.
        wellFormed = parsed && ctxt->wellFormed && ctxt->nsWellFormed;
        // Checked once here: every later read of a text expands the
        // references again.
        if (wellFormed)
            wellFormed = EntityTextWithinBound(parsed, sourceSize, errors);
        // Frees the input too (after a failed parse it is still open).
        xmlFreeParserCtxt(ctxt);
        // Comes after the context is freed, since until then libxml2 may still use the input. For
        // a text source fd is -1 and nothing happens.
        CloseFd(&input);  // nothing when libxml2 closed it already
    }

    if (!wellFormed) {
        if (parsed)
            xmlFreeDoc(parsed);
        // A failed load leaves an empty document, as the DOM does.
        parsed = xmlNewDoc(BAD_CAST "1.0");
        if (!parsed)
            throw std::bad_alloc();
        // Positive libxml2 codes are negated, so code 76 is kept as -76 and Load can test for a
        // result of at least 0. An error without a code becomes kXMLDocFail, which keeps 0 for
        // success.
        m_parseError.errorCode = errors.code > 0 ? -errors.code : kXMLDocFail;
        m_parseError.line = errors.line;
        m_parseError.linePos = errors.column;
        m_parseError.reason = errors.have ? codepage::FromUtf8(CodePage::Ansi1252, errors.message)
                                          : std::string("The document is not well-formed.");
        // The file the error lies in: the document itself, or a DTD.
        if (!errors.file.empty() && errors.file != nativePath)
            m_parseError.url = codepage::FromUtf8(CodePage::Ansi1252, errors.file);
        else if (source == Source::File)
            m_parseError.url = pathOrText;
    }
    // The former document is freed only now, when its successor exists.
    if (m_pDoc)
        xmlFreeDoc(m_pDoc);
    m_pDoc = parsed;
}

// LoadFile needs a document to be there, so one is created first. On failure the object holds an
// empty document and m_lastParseReason says why.
bool XMLDoc::Load(const std::string& path, bool preserveWhiteSpace)
{
    CreateDocument();
    m_bPreserveWhiteSpace = preserveWhiteSpace;
    // Set before the load, because LoadFile compares it with the path; Save() later writes to it.
    m_fileName = path;
    const bool ok = LoadFile(path) >= 0;
    if (ok)
        CheckDocType();
    return ok;
}

// Unlike Load, this leaves m_fileName as it is, so Save() still goes to the name set before, if
// there is one.
bool XMLDoc::LoadXML(const std::string& text)
{
    if (!CreateDocument())
        return false;
    m_bPreserveWhiteSpace = true;
    Parse(Source::Text, text, true);
    if (CheckParseError() != 0)
        return false;
    CheckDocType();
    return true;
}

// Passes the root name given in the DOCTYPE to OnDocType; for <!DOCTYPE trnx SYSTEM "a.dtd"> that
// is "trnx". Documents without a DOCTYPE cause no call.
void XMLDoc::CheckDocType()
{
    if (!m_pDoc)
        return;
    xmlDtdPtr dtd = xmlGetIntSubset(m_pDoc);
    if (dtd && dtd->name)
        OnDocType(FromUtf8(dtd->name));
}

void XMLDoc::OnDocType(const std::string&) {}

std::string XMLDoc::GetDocTypeName() const
{
    const xmlDtdPtr dtd = m_pDoc ? xmlGetIntSubset(m_pDoc) : nullptr;
    return dtd && dtd->name ? FromUtf8(dtd->name) : std::string();
}

// The system id of a DTD that the document names but that was not loaded, as when the catalog has
// none. Empty when no external DTD is named or when it was read, which libxml2 shows by setting
// extSubset.
std::string XMLDoc::GetMissingDtd() const
{
    if (!m_pDoc)
        return {};
    const xmlDtdPtr dtd = xmlGetIntSubset(m_pDoc);
    if (!dtd || !dtd->SystemID || !*dtd->SystemID || m_pDoc->extSubset)
        return {};
    return FromUtf8(dtd->SystemID);
}

// Returns 0 or the error code of the parse. A document must exist already; Load sees to that.
int32_t XMLDoc::LoadFile(const std::string& path)
{
    if (!m_pDoc)
        return kXMLDocFail;
    Parse(Source::File, path, m_bPreserveWhiteSpace);
    int32_t result = CheckParseError();
    if (m_bDeleteAfterLoad) {
        // The remembered name is normally the path just loaded; only a
        // different one is loaded again.
        if (m_fileName != path) {
            // This second parse replaces the document and the result of the first one, so what is
            // returned belongs to m_fileName.
            Parse(Source::File, m_fileName, m_bPreserveWhiteSpace);
            result = CheckParseError();
        }
        pathfs::Remove(StoredPath(m_fileName));
    }
    return result;
}

// Returns the stored code itself, not the value of ReportParseError, so callers can tell the
// errors apart; 0 means that the parse succeeded and nothing is reported.
int32_t XMLDoc::CheckParseError()
{
    if (m_parseError.errorCode != 0)
        ReportParseError(m_parseError);
    return m_parseError.errorCode;
}

int32_t XMLDoc::ReportParseError(const XMLParseError& error)
{
    HandleReportError(error.line, error.linePos, error.errorCode, error.url, error.reason);
    return kXMLDocFail;
}

bool XMLDoc::HandleReportError(int32_t line, int32_t linePos, int32_t /*errorCode*/,
                               const std::string& url, const std::string& reason)
{
    if (line > 0 && SDLoggingAtLevel(3)) {
        const std::string message = "Error on line " + std::to_string(line) + ", position " +
                                    std::to_string(linePos) + " in \"" + url + "\".\n";
        SDLogPP(3, SDLocatedText(message, kLogSource, __LINE__, __PRETTY_FUNCTION__));
    }
    m_lastParseReason = reason;
    return true;
}

bool XMLDoc::SaveAs(const std::string& path)
{
    if (!m_pDoc)
        return false;
    // The new name stays even when the save fails, and later calls of Save() use it.
    m_fileName = path;
    return SaveDocument(m_pDoc, path);
}

bool XMLDoc::Save()
{
    if (!m_pDoc || m_fileName.empty())
        return false;
    return SaveDocument(m_pDoc, m_fileName);
}

// Null when there is no document or when it is empty, as after a failed parse.
XMLNodePtr XMLDoc::GetRootElement() const
{
    return m_pDoc ? xmlDocGetRootElement(m_pDoc) : nullptr;
}

void XMLDoc::Normalize()
{
    if (XMLNodePtr root = GetRootElement())
        NormalizeBelow(root);
}

void XMLDoc::AppendLineBreak(XMLNodePtr node)
{
    if (!node || !m_pDoc)
        return;
    // The text belongs to the node's own document where it has one.
    xmlNodePtr text = xmlNewDocText(node->doc ? node->doc : m_pDoc, BAD_CAST "\r");
    // When the last child is a text node, xmlAddChild() merges the new text into it and frees the
    // new node, so text must not be used afterwards. It is still ours to free only when the call
    // returns null.
    if (text && !xmlAddChild(node, text))
        xmlFreeNode(text);
}

namespace {

// New nodes go below an element of this document or directly below the document itself. A parent
// from another document is refused, as its nodes would then be owned by a document that did not
// make them.
bool IsParentIn(xmlDocPtr doc, xmlNodePtr parent)
{
    return doc && parent && parent->doc == doc &&
           (parent->type == XML_ELEMENT_NODE || parent == reinterpret_cast<xmlNodePtr>(doc));
}

}  // namespace

XMLNodePtr XMLDoc::AppendElement(XMLNodePtr parent, const std::string& name)
{
    if (!IsParentIn(m_pDoc, parent) || name.empty())
        return nullptr;
    // A prefix in the name is not bound to a namespace: "p:row" becomes the local name as a whole.
    // FindChildElement still finds it, because without a namespace the whole name is compared.
    xmlNodePtr element = xmlNewDocNode(m_pDoc, nullptr, X(ToUtf8(name)), nullptr);
    if (!element)
        return nullptr;
    if (!xmlAddChild(parent, element)) {
        // A node that was not attached belongs to no tree, so the document would not free it.
        xmlFreeNode(element);
        return nullptr;
    }
    return element;
}

// The source element may belong to another document and stays as it is; the copy takes its
// attributes and everything below it along.
XMLNodePtr XMLDoc::AppendCopy(XMLNodePtr parent, XMLNodePtr element)
{
    if (!IsParentIn(m_pDoc, parent) || !element || element->type != XML_ELEMENT_NODE)
        return nullptr;
    // A copy made for this document: its attributes that this document's
    // DTD declares as IDs are entered in its ID table.
    xmlNodePtr copy = xmlDocCopyNode(element, m_pDoc, 1);
    if (!copy)
        return nullptr;
    if (!xmlAddChild(parent, copy)) {
        xmlFreeNode(copy);
        return nullptr;
    }
    // The declarations are in the internal or the external subset; with neither there is nothing
    // that makes an attribute an ID by declaration.
    if (m_pDoc->intSubset || m_pDoc->extSubset) {
        for (xmlNodePtr node = copy; node; ) {
            if (node->type == XML_ELEMENT_NODE) {
                for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
                    // Attributes that the copying has entered already are passed over, as are
                    // those not declared as IDs.
                    if (attr->atype == XML_ATTRIBUTE_ID || !xmlIsID(m_pDoc, node, attr))
                        continue;
                    xmlChar* value = xmlNodeListGetString(m_pDoc, attr->children, 1);
                    if (value) {
                        // xmlAddID() keeps its own copy of the value, so ours is freed next. A
                        // value already in the table keeps its first owner, so NodeFromID goes on
                        // finding the original and not a copy made within the same document.
                        xmlAddID(nullptr, m_pDoc, value, attr);
                        xmlFree(value);
                    }
                }
            }
            // Depth first through the copy only.
            if (node->children && node->type == XML_ELEMENT_NODE) {
                node = node->children;
                continue;
            }
            while (node != copy && !node->next)
                node = node->parent;
            node = node == copy ? nullptr : node->next;
        }
    }
    return copy;
}

// Frees the node with all that is below it, so pointers to any of these nodes are invalid after a
// true result. The document node itself is refused, since this object owns it.
bool XMLDoc::RemoveNode(XMLNodePtr node)
{
    if (!m_pDoc || !node || node->doc != m_pDoc || node == reinterpret_cast<xmlNodePtr>(m_pDoc))
        return false;
    // Attributes hang in the property list of their element, not among its children, and need
    // their own call to be taken out and freed.
    if (node->type == XML_ATTRIBUTE_NODE)
        return xmlRemoveProp(reinterpret_cast<xmlAttrPtr>(node)) == 0;
    xmlUnlinkNode(node);
    xmlFreeNode(node);
    return true;
}

// Gives the names that the DOM uses, such as "#text"; elements and attributes get their prefix in
// front, as in "xlink:href".
std::string XMLDoc::GetNodeName(XMLNodePtr node) const
{
    if (!node)
        return {};
    switch (node->type) {
    case XML_TEXT_NODE:
        return "#text";
    case XML_CDATA_SECTION_NODE:
        return "#cdata-section";
    case XML_COMMENT_NODE:
        return "#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return "#document";
    case XML_DOCUMENT_FRAG_NODE:
        return "#document-fragment";
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: {
        std::string name;
        if (node->ns && node->ns->prefix && *node->ns->prefix)
            name = FromUtf8(node->ns->prefix) + ":";
        return name + FromUtf8(node->name);
    }
    // A namespace declaration is an xmlNs behind a node pointer and has other fields in other
    // places, so node->name must not be read. The other methods turn it away for the same reason.
    case XML_NAMESPACE_DECL:
        return {};
    default:
        return FromUtf8(node->name);
    }
}

std::string XMLDoc::GetNodeText(XMLNodePtr node) const
{
    if (!node || node->type == XML_NAMESPACE_DECL)
        return {};
    // The text of all descendants with references expanded; GetElementText takes only the node's
    // own.
    return TakeContent(xmlNodeGetContent(node));
}

bool XMLDoc::SetNodeText(XMLNodePtr node, const std::string& text)
{
    if (!node)
        return false;
    const std::string utf8 = ToXmlText(text);
    switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE: {
        // Removes all children, elements included. The text is then added as a node of its own,
        // because xmlNodeSetContent() would read an "&" in it as the start of a reference.
        xmlNodeSetContent(node, nullptr);
        if (utf8.empty())
            return true;
        xmlNodePtr child = xmlNewDocText(node->doc, X(utf8));
        if (!child)
            return false;
        if (!xmlAddChild(node, child)) {
            xmlFreeNode(child);
            return false;
        }
        return true;
    }
    case XML_ATTRIBUTE_NODE: {
        auto* attr = reinterpret_cast<xmlAttrPtr>(node);
        // The value is set through the owning element, which keeps the literal text and, for an ID
        // attribute, the ID table in step. An attribute without an element cannot be set.
        if (attr->parent)
            return xmlSetNsProp(attr->parent, attr->ns, attr->name, X(utf8)) != nullptr;
        return false;
    }
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        // Taken literally for these node types.
        xmlNodeSetContent(node, X(utf8));
        return true;
    default:
        return false;
    }
}

// Joins the direct text children and trims the result. Text in child elements and CDATA sections
// is left out: <a> x <b>y</b>z </a> gives " x " and "z ", joined and trimmed to "x z".
std::string XMLDoc::GetElementText(XMLNodePtr node) const
{
    if (!node || node->type == XML_NAMESPACE_DECL)
        return {};
    std::string utf8;
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE) {
            if (child->content)
                utf8 += reinterpret_cast<const char*>(child->content);
        } else if (child->type == XML_ENTITY_REF_NODE) {
            xmlEntityPtr entity = xmlGetDocEntity(child->doc, child->name);
            bool any = false;
            if (entity) {
                // Looks one level into the entity: its own text is taken, while references and
                // elements within it add nothing.
                for (xmlNodePtr part = entity->children; part; part = part->next) {
                    any = true;
                    if (part->type == XML_TEXT_NODE && part->content)
                        utf8 += reinterpret_cast<const char*>(part->content);
                }
            }
            // An undeclared or empty entity becomes one blank, so that the words on both sides do
            // not run together.
            if (!any)
                utf8 += ' ';
        }
    }
    size_t first = 0;
    size_t last = utf8.size();
    while (first < last && IsBlank(utf8[first]))
        ++first;
    while (last > first && IsBlank(utf8[last - 1]))
        --last;
    return codepage::FromUtf8(CodePage::Ansi1252, std::string_view(utf8).substr(first, last - first));
}

// The list is a snapshot of pointers that the document owns. Adding or removing children does not
// change it, but a removed node leaves its pointer dangling.
XMLNodeList XMLDoc::GetChildNodes(XMLNodePtr node) const
{
    XMLNodeList list;
    if (!node || node->type == XML_NAMESPACE_DECL)
        return list;
    xmlNodePtr first = node->children;
    if (node->type == XML_ENTITY_REF_NODE) {
        // The children of a reference are its entity's content.
        xmlEntityPtr entity = xmlGetDocEntity(node->doc, node->name);
        first = entity ? entity->children : nullptr;
    }
    for (xmlNodePtr child = first; child; child = child->next)
        list.push_back(child);
    return list;
}

XMLNodeList XMLDoc::SelectNodes(XMLNodePtr node, const std::string& xpath) const
{
    XMLNodeList list;
    if (!node || node->type == XML_NAMESPACE_DECL)
        return list;
    // A document node stands for the document itself, so it is cast rather than followed.
    xmlDocPtr doc = node->type == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDocPtr>(node) : node->doc;
    if (!doc)
        return list;
    ScopedErrors scope(nullptr, IgnoreStructured);
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    if (!context)
        throw std::bad_alloc();
    // Relative expressions start at this node; those beginning with "/" start at the document.
    context->node = node;
    const std::string utf8 = ToUtf8(xpath);
    // No prefixes are registered, so an expression with a prefix such as "p:row" fails to evaluate
    // and is logged below, even if the document declares p.
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X(utf8), context);
    if (result && result->type == XPATH_NODESET && result->nodesetval) {
        const xmlNodeSetPtr set = result->nodesetval;
        // Namespace nodes in the set are copies that are freed with the result, so their pointers
        // must not leave this method.
        for (int i = 0; i < set->nodeNr; ++i)
            if (set->nodeTab[i] && set->nodeTab[i]->type != XML_NAMESPACE_DECL)
                list.push_back(set->nodeTab[i]);
    } else if (!result) {
        SDLogPP(0, SDLocatedText("XMLDoc::SelectNodes() cannot evaluate \"" + xpath + "\"", kLogSource,
                                 __LINE__, __PRETTY_FUNCTION__));
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return list;
}

// Counts only children with the given name, from 0: index 2 for "row" is the third "row", whatever
// stands between them. Below a reference it does not look, since what hangs there is the entity's
// declaration.
XMLNodePtr XMLDoc::FindChildElement(XMLNodePtr node, const std::string& name, int index) const
{
    if (!node || index < 0 || node->type == XML_NAMESPACE_DECL || node->type == XML_ENTITY_REF_NODE)
        return nullptr;
    const std::string utf8 = ToUtf8(name);
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && NodeNameEquals(child, utf8)) {
            if (index == 0)
                return child;
            --index;
        }
    }
    return nullptr;
}

XMLNodePtr XMLDoc::FindRootChild(const std::string& name, int index) const
{
    return FindChildElement(GetRootElement(), name, index);
}

XMLNodePtr XMLDoc::NodeFromID(const std::string& id) const
{
    if (!m_pDoc)
        return nullptr;
    const std::string utf8 = ToUtf8(id);
    // The table holds attributes that count as IDs, which for most names takes a DTD that declares
    // them; without it an attribute merely called "id" is not found.
    xmlAttrPtr attr = xmlGetID(m_pDoc, X(utf8));
    return attr ? attr->parent : nullptr;
}

// A missing attribute and an empty one both give an empty string; HasAttribute tells them apart.
// Defaults from a loaded DTD are found too, as the parser adds them to the tree.
std::string XMLDoc::GetAttributeValue(XMLNodePtr node, const std::string& name) const
{
    const std::string utf8 = ToUtf8(name);
    if (xmlNsPtr ns = FindNamespaceDeclaration(node, utf8))
        return FromUtf8(ns->href);
    if (xmlAttrPtr attr = FindAttribute(node, utf8))
        return TakeContent(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attr)));
    return {};
}

bool XMLDoc::HasAttribute(XMLNodePtr node, const std::string& name) const
{
    const std::string utf8 = ToUtf8(name);
    return FindNamespaceDeclaration(node, utf8) != nullptr || FindAttribute(node, utf8) != nullptr;
}

bool XMLDoc::PutAttributeValue(XMLNodePtr node, const std::string& name, const std::string& value)
{
    if (!node)
        return false;
    if (node->type != XML_ELEMENT_NODE) {
        SDLogPP(0, SDLocatedText("XMLDoc::PutAttributeValue() error", kLogSource, __LINE__,
                                 __PRETTY_FUNCTION__));
        return false;
    }
    const std::string utf8Name = ToUtf8(name);
    xmlAttrPtr attr = FindAttribute(node, utf8Name);
    // The original name is passed on, not utf8Name, because CreateAttribute converts it itself; a
    // second conversion would garble letters beyond ASCII.
    if (!attr)
        return CreateAttribute(node, name, value);
    // The value is taken literally; an ID attribute stays registered.
    if (!xmlSetNsProp(node, attr->ns, attr->name, X(ToXmlText(value)))) {
        SDLogPP(0, SDLocatedText("XMLDoc::PutAttributeValue() error", kLogSource, __LINE__,
                                 __PRETTY_FUNCTION__));
        return false;
    }
    return true;
}

// Despite the name, an attribute that exists is changed and not doubled, so PutAttributeValue and
// SetTypedAttribute can both rely on it.
bool XMLDoc::CreateAttribute(XMLNodePtr node, const std::string& name, const std::string& value)
{
    if (!node || node->type != XML_ELEMENT_NODE || name.empty())
        return false;
    const std::string utf8Name = ToUtf8(name);
    const std::string utf8Value = ToXmlText(value);
    // An attribute of the same name gets the value in its place.
    if (xmlAttrPtr existing = FindAttribute(node, utf8Name))
        return xmlSetNsProp(node, existing->ns, existing->name, X(utf8Value)) != nullptr;
    // xmlSetProp takes the value literally and binds a declared prefix.
    return xmlSetProp(node, X(utf8Name), X(utf8Value)) != nullptr;
}

bool XMLDoc::SetTypedAttribute(XMLNodePtr node, const std::string& name,
                               const std::optional<std::string>& value)
{
    // No value still writes the attribute, with an empty text; it is not left out or removed.
    return CreateAttribute(node, name, value ? *value : std::string());
}

// ---------------------------------------------------------------- escaping

std::string XMLEscape(const std::string& text)
{
    return QVFC::XmlEscaped(text, QVFC::XmlEscapeRules{});
}

// Reads the text once from left to right and does not look at its own output again, so "&amp;lt;"
// becomes "&lt;" and not "<". What it does not recognise is copied unchanged.
std::string XMLUnescape(const std::string& text)
{
    static constexpr struct {
        std::string_view entity;
        char ch;
    } kEntities[] = {{"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}, {"&gt;", '>'}, {"&lt;", '<'}};

    std::string out;
    // Each reference is longer than the one byte it yields, so the result fits into this space.
    out.reserve(text.size());
    const std::string_view in(text);
    size_t i = 0;
    while (i < in.size()) {
        if (in[i] != '&') {
            out += in[i++];
            continue;
        }
        bool done = false;
        for (const auto& e : kEntities) {
            // compare() shortens the range at the end of the text, so a cut-off "&am" simply does
            // not match.
            if (in.compare(i, e.entity.size(), e.entity) == 0) {
                out += e.ch;
                i += e.entity.size();
                done = true;
                break;
            }
        }
        if (done)
            continue;
        // Only hexadecimal references with a small x are decoded; a decimal one such as "&#65;"
        // stays as it is.
        if (in.compare(i, 3, "&#x") == 0) {
            size_t j = i + 3;
            uint32_t value = 0;
            bool tooBig = false;
            while (j < in.size() && QVFC::HexDigitValue(in[j]) >= 0) {
                // Checked before the multiplication, so value is at most 0x10FFFF when multiplied
                // by 16 and cannot overflow 32 bits. Further digits are still consumed, to find
                // the semicolon.
                if (value > 0x10FFFF)
                    tooBig = true;
                else
                    value = value * 16 + static_cast<uint32_t>(QVFC::HexDigitValue(in[j]));
                ++j;
            }
            // Needs at least one digit, the semicolon and a value other than 0; otherwise the text
            // stays literal, so no NUL gets into the result.
            if (j > i + 3 && j < in.size() && in[j] == ';' && (tooBig || value != 0)) {
                std::optional<uint8_t> byte;
                // The last digit may have taken value past the limit without setting tooBig, hence
                // the second comparison.
                if (!tooBig && value <= 0x10FFFF)
                    byte = codepage::FromUnicode(CodePage::Ansi1252, static_cast<char32_t>(value));
                // "&#x20AC;" becomes the single byte 0x80, the euro sign of Windows-1252. A
                // character that the code page lacks, or a number beyond Unicode, becomes the
                // default character.
                out += byte ? static_cast<char>(*byte) : codepage::kDefaultChar;
                i = j + 1;
                continue;
            }
        }
        // An "&" that starts nothing known is copied alone, and the search goes on with the
        // character after it.
        out += in[i++];
    }
    return out;
}
