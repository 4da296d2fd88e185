/*
 * Streams a document's offset XML into the word list, one entry for each paragraph that closes,
 * and falls back to a loaded tree when there is no stream reader. Open stores the path and delete
 * flag, then tries ReadWithSax; only its false answer leads to ReadWithDom, while read errors
 * leave as exceptions. In the stream, start tags push states, characters land in the top entry,
 * and end tags fold finished text into the entry below or into the list. One running count bounds
 * the text on each route. CloseReader serves both Close and the destructor.
 */
#include "docviewer/viewertechwordinfoparser.h"

#include "base/sdexception.h"
#include "docviewer/vtdetail_p.h"
#include "platform/codepage/codepage.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xmlstream.h"

#include <cstring>
#include <deque>
#include <fcntl.h>
#include <string_view>

namespace {

// Process-wide, so it affects each parser in the process. ReadWithSax looks at it once, on entry.
bool g_bNoSaxReader = false;

enum class EState : uint32_t {
    Document = 0,  // outside any paragraph (the bottom entry)
    Text = 1,      // a paragraph or a visible run: characters gathered
    Hidden = 2,    // a hidden run: one filler per character
    Ignored = 3,   // content left out
    Linked = 4,    // a field that is a linked object: left out
    Field = 5,     // any other field: characters gathered
};

// Only paragraphs carry a real offset; runs, fields and ignored content are pushed with 0. For a
// paragraph, offset + text.size() is the offset its next character will take.
struct SStackEntry {
    EState state;
    uint32_t offset;
    std::string text;  // Windows-1252, one byte per character
};

// The content handler: a stack of states over the word list it fills.
class CVTWordInfoSAXParser : public XMLStreamHandler {
public:
    // Clearing here, before the file is opened, means that a file that cannot be opened leaves an
    // empty list rather than the previous document's words.
    explicit CVTWordInfoSAXParser(CViewerTechWordList& words) : m_words(words)
    {
        m_words.clear();
        m_stack.push_back({EState::Document, 0, {}});
    }

    void OnStartElement(const std::string& name, const std::vector<XMLStreamAttribute>& attributes) override;
    void OnEndElement(const std::string& name) override;
    void OnCharacters(std::string_view text) override;
    bool HasFailed() const override { return Failed(); }

    // The first failure of the handler; the parse stops at it.
    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }
    // The first message wins, so a later and more general one cannot hide the cause. The text must
    // not be empty, because Failed tests nothing else.
    void Fail(std::string error)
    {
        if (m_error.empty())
            m_error = std::move(error);
    }

private:
    SStackEntry& Top()
    {
        // Puts the bottom entry back if the stack has run empty, so callers can use the reference
        // without a check of their own.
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
        // The entry wanted need not be on top. A field may open in one paragraph and end in a
        // later one, and its entry then lies beneath that paragraph's; the entries above it stay
        // in place.
        for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
            if (it->state != state)
                continue;
            if (offset)
                *offset = it->offset;
            if (text)
                *text = std::move(it->text);
            // A reverse iterator's base() points one element past the one it denotes, so the step
            // to next gives the forward iterator of the found entry itself.
            m_stack.erase(std::next(it).base());
            return true;
        }
        return false;
    }
    // Counts what is gathered against the bound; false (and the parse
    // failed) past it.
    bool Gather(size_t count)
    {
        // Compares with the room left instead of adding first, so a huge count cannot wrap.
        // m_gathered never exceeds kMaxText, so the subtraction cannot go below zero: with 10
        // characters of room, a count of 11 fails and m_gathered stays as it was.
        if (count > CViewerTechWordInfoParser::kMaxText - m_gathered) {
            Fail(vtdetail::Format("The text exceeds %zu characters.", CViewerTechWordInfoParser::kMaxText));
            return false;
        }
        m_gathered += count;
        return true;
    }
    // For text that will be held twice, which is therefore counted again. Text that merely moves
    // between entries is added directly, without this.
    void Append(std::string& to, const std::string& text)
    {
        if (Gather(text.size()))
            to += text;
    }
    // The attribute's value; fails the parse when it is missing.
    bool Required(const std::string& element, const std::vector<XMLStreamAttribute>& attributes,
                  std::string_view name, std::string* value)
    {
        for (const XMLStreamAttribute& a : attributes) {
            if (a.name == name) {
                *value = a.value;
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

void CVTWordInfoSAXParser::OnStartElement(const std::string& name, const std::vector<XMLStreamAttribute>& attributes)
{
    const bool hasAttributes = !attributes.empty();
    std::string value;
    switch (Top().state) {
    case EState::Document:
        if (name == "p") {
            uint32_t offset = Top().offset;
            // A paragraph with no attributes at all is accepted and starts at 0, the bottom
            // entry's offset; one that has attributes but no "offset" fails the parse.
            if (hasAttributes) {
                if (!Required(name, attributes, "offset", &value))
                    return;
                offset = vtdetail::CrtDecimalU32(value);
            }
            Push(EState::Text, offset);
        }
        // Elements outside a paragraph push nothing, and their end tags find the Document state
        // and pop nothing, so wrapper elements of any depth are passed through.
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
            // Two entries for one tag: the Ignored one swallows the content of begin_tag itself
            // and goes at its end tag, while the one below stays until the matching end_tag.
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
            // Negative values wrap: "-1" reads as 4294967295, which in a paragraph at offset 0
            // asks for more padding than the bound allows and fails the parse.
            const uint32_t target = vtdetail::CrtDecimalU32(value);
            SStackEntry& top = Top();
            // A marker at or behind the offset reached adds nothing.
            const uint64_t reached = uint64_t{top.offset} + top.text.size();
            // In a paragraph at offset 100 holding 5 characters, 105 is reached; a marker of 108
            // adds three fillers, so the next character gets index 8 and stands at 108. The sum is
            // 64 bits wide because offset plus length could pass the 32-bit range.
            if (target > reached) {
                const uint64_t pad = target - reached;
                // The pad is tested in 64 bits before the cast, which could cut it short where
                // size_t is narrower.
                if (pad > CViewerTechWordInfoParser::kMaxText || !Gather(static_cast<size_t>(pad))) {
                    Fail(vtdetail::Format("The text exceeds %zu characters.", CViewerTechWordInfoParser::kMaxText));
                    return;
                }
                top.text.append(static_cast<size_t>(pad), CViewerTechWordInfoParser::kFillerChar);
            }
        } else {
            // The entry keeps the stack level with the open elements: the end tag of a skipped
            // element pops exactly this one.
            Push(EState::Ignored, 0);
        }
        break;
    case EState::Linked:
        // A field nested in a linked object gets its own Linked entry, so its end_tag takes out
        // the inner one and the outer object's text stays left out.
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

void CVTWordInfoSAXParser::OnEndElement(const std::string& name)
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
            // a paragraph always stands on the stack at its end tag; an empty one adds an empty word
            (void)TakeOut(EState::Text, &offset, &text);
            // The field is still open at the paragraph's end. With "ab" in the paragraph and "cd"
            // in the field, the word becomes "abcd"; the emptied field entry stays for the
            // paragraphs that follow, until its end_tag.
            if (Top().state == EState::Field) {
                text += Top().text;  // already counted
                Top().text.clear();
            }
            // Entries are added as paragraphs close, so a nested paragraph comes before the one
            // enclosing it. The text is copied because the enclosing entry may need it next.
            m_words.push_back({offset, text});
            // An enclosing paragraph or run holds the nested one's text too.
            if (Top().state == EState::Text)
                Append(Top().text, text);
        } else if (name == "r") {
            // The text must be taken before Pop destroys its entry. For a hidden run this carries
            // the fillers over: "ab", three hidden characters and "c" in a paragraph at 10 leave
            // "c" at 15.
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
            // a field without its run leaves the text empty: nothing to add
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

void CVTWordInfoSAXParser::OnCharacters(std::string_view text)
{
    // Characters met in the Document, Ignored and Linked states are dropped and do not count
    // against the bound.
    SStackEntry& top = Top();
    if (top.state == EState::Text || top.state == EState::Field) {
        if (Gather(text.size()))
            top.text += text;
    } else if (top.state == EState::Hidden) {
        // One byte per character: as many fillers as characters.
        if (Gather(text.size()))
            top.text.append(text.size(), CViewerTechWordInfoParser::kFillerChar);
    }
}

// Leaves Open by exception, before the open flag is set and without a Close.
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
    // Calls the non-virtual part directly, since a virtual call from a destructor would not reach
    // a derived class's Close.
    CloseReader();
}

void CViewerTechWordInfoParser::Close()
{
    CloseReader();
}

// May run more than once, for example from Close and then the destructor. The path is kept, so
// removal is tried again and its result is ignored.
void CViewerTechWordInfoParser::CloseReader()
{
    m_bOpen = false;
    m_pDom.reset();
    if (m_bDeleteFile && !m_path.empty())
        // a scratch file left behind only costs its folder's space; the words are read
        (void)pathfs::Remove(StoredPath(m_path));
}

bool CViewerTechWordInfoParser::Open(std::string xmlPath, bool deleteFile)
{
    // Stored before any reading, so that if reading raises, a later Close or the destructor still
    // knows which file to delete.
    m_bDeleteFile = deleteFile;
    m_path = std::move(xmlPath);

    if (!ReadWithSax()) {
        VT_LOG_ERRORF("CViewerTechWordInfoParser unable to use SAX parser on xml file '%s'.", m_path.c_str());
        if (!ReadWithDom()) {
            // The virtual Close, so a derived class drops its own state too. m_path survives it
            // and is still good for the log line.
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
    // Returns before a handler exists, so the word list is not cleared on this way to the
    // fallback.
    if (g_bNoSaxReader)
        return false;

    CVTWordInfoSAXParser handler(m_words);
    const int fd = pathfs::Open(StoredPath(m_path), O_RDONLY, 0);
    if (fd < 0)
        RaiseReadError(m_path, std::string("the file cannot be opened: ") + std::strerror(errno));
    std::string parseError;
    const XMLStreamResult result = StreamXMLFile(fd, handler, &parseError);
    (void)platform::fs::Current().Close(fd);  // the file was only read

    if (result == XMLStreamResult::NoReader)
        return false;
    // Checked ahead of the parser's result so that the handler's specific message is the one
    // reported. The descriptor is already closed here, so raising does not leak it.
    if (handler.Failed())
        RaiseReadError(m_path, handler.Error());
    if (result == XMLStreamResult::NotWellFormed)
        RaiseReadError(m_path, parseError.empty() ? "The document is not well-formed." : parseError);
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
            // Returning here skips the whole subtree: visible text after the hidden run and
            // paragraphs nested in this one get no entry either.
            if ((firstName == "r" && doc.HasAttribute(first, "hidden") && doc.GetAttributeValue(first, "hidden") == "on") ||
                (firstName == "begin_tag" && doc.HasAttribute(first, "type") &&
                 doc.GetAttributeValue(first, "type") == "linked_object"))
                return;
        }
        SViewerTechWord word;
        // Unlike the streamed route, a missing "offset" reads as 0 even when other attributes are
        // present.
        word.offset = doc.HasAttribute(node, "offset") ? vtdetail::CrtDecimalU32(doc.GetAttributeValue(node, "offset")) : 0;
        word.text = doc.GetNodeText(node);
        if (word.text.size() > CViewerTechWordInfoParser::kMaxText - gathered)
            RaiseReadError(path, vtdetail::Format("The text exceeds %zu characters.", CViewerTechWordInfoParser::kMaxText));
        // The size has to be counted before the next line moves the word away.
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
    // A document without a root element adds no entries and still counts as read.
    if (XMLNodePtr root = m_pDom->GetRootElement())
        CollectParagraphs(*m_pDom, root, m_words, gathered, m_path);
    return true;
}

// Remembers the earlier value so that scopes can nest: an inner one saves true and restores true,
// and only the end of the outer one allows the stream reader again.
CVTScopedNoSaxReader::CVTScopedNoSaxReader() : m_bWas(g_bNoSaxReader)
{
    g_bNoSaxReader = true;
}

CVTScopedNoSaxReader::~CVTScopedNoSaxReader()
{
    g_bNoSaxReader = m_bWas;
}
