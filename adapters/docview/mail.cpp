/*
 * Turns a mail message into one HTML page that can be converted like any other HTML. MessageToHtml
 * parses the file with GMime, and Visit sorts its parts into a Parts on the stack: the first HTML
 * body, the first plain text body, and the attachments. Bodies pass through ToUtf8, because the
 * page declares UTF-8. An HTML body then goes through SanitizeHtml, where Clean cuts down the tree
 * libxml2 built; without one, the plain text goes through TextAsHtml. Other message text is
 * escaped on its way in.
 */
#include "adapters/docview/mail.h"

#include "base/sdlogger.h"
#include "foundation/lxmlescape.h"
#include "adapters/docview/docviewkit.h"

#include <gmime/gmime.h>
#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/tree.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace docview::mail {

namespace {

// GMime must be initialised before its other calls, so MessageToHtml calls this first; the once
// flag covers several threads arriving together.
void Initialise()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

std::string Escape(std::string_view text)
{
    return QVFC::XmlEscaped(text, QVFC::kXmlEscapeMarkupOnly);
}

// Text in UTF-8 from the part's character set; what cannot be converted
// becomes '?', and what is left invalid is mended.
std::string ToUtf8(const std::string& bytes, const char* charset)
{
    // A label is not enough by itself: text labelled utf-8 or us-ascii that is not valid UTF-8 is
    // read as Windows-1252. The bytes 43 61 66 E9 labelled utf-8 fail the test, so E9 becomes C3
    // A9 and the word comes out as Café. Without a label, the same test decides between the two.
    const bool valid = g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
    if (!charset || !*charset)
        charset = valid ? "UTF-8" : "WINDOWS-1252";
    if (g_ascii_strcasecmp(charset, "utf-8") == 0 || g_ascii_strcasecmp(charset, "us-ascii") == 0) {
        if (valid)
            return bytes;
        charset = "WINDOWS-1252";
    }
    gsize written = 0;
    gchar* converted = g_convert_with_fallback(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", charset, "?",
                                               nullptr, &written, nullptr);
    std::string out;
    if (converted) {
        out.assign(converted, written);
        g_free(converted);
    } else {
        out = bytes;
    }
    gchar* mended = g_utf8_make_valid(out.data(), static_cast<gssize>(out.size()));
    std::string result(mended);
    g_free(mended);
    return result;
}

// The decoded content of a part.
std::string Content(GMimePart* part)
{
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    if (!wrapper)
        return {};
    GMimeStream* stream = g_mime_stream_mem_new();
    // Writing the wrapper out undoes the transfer encoding, so base64 content arrives as plain
    // bytes and the size listed for an attachment is its decoded size.
    g_mime_data_wrapper_write_to_stream(wrapper, stream);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    // The byte array belongs to the stream, so it is copied before the unref.
    std::string out(reinterpret_cast<const char*>(bytes->data), bytes->len);
    g_object_unref(stream);
    return out;
}

struct Parts {
    std::string html;  // the first HTML body, UTF-8
    std::string text;  // the first plain-text body, UTF-8
    std::vector<std::pair<std::string, size_t>> attachments;
};

// Callback of g_mime_message_foreach; data is the Parts being filled. Containers such as
// multiparts are not GMimePart objects and are passed over, as their children come in calls of
// their own.
void Visit(GMimeObject*, GMimeObject* object, gpointer data)
{
    auto* parts = static_cast<Parts*>(data);
    if (!GMIME_IS_PART(object))
        return;
    GMimePart* part = GMIME_PART(object);
    GMimeContentType* type = g_mime_object_get_content_type(object);
    const char* filename = g_mime_part_get_filename(part);
    // A file name alone makes a part an attachment, so a named text file is listed and does not
    // become the body.
    const bool attachment = g_mime_part_is_attachment(part) || (filename && *filename);
    if (!attachment && type && g_mime_content_type_is_type(type, "text", "html") && parts->html.empty()) {
        parts->html = ToUtf8(Content(part), g_mime_object_get_content_type_parameter(object, "charset"));
        return;
    }
    if (!attachment && type && g_mime_content_type_is_type(type, "text", "plain") && parts->text.empty()) {
        parts->text = ToUtf8(Content(part), g_mime_object_get_content_type_parameter(object, "charset"));
        return;
    }
    // Unnamed text that was not taken as a body, such as a second text/plain part, is left out of
    // the page. Anything else unnamed, such as an image/png part without a file name, is listed as
    // (unnamed).
    if (attachment || !type || !g_mime_content_type_is_type(type, "text", "*")) {
        const std::string name = filename && *filename ? ToUtf8(filename, "UTF-8") : "(unnamed)";
        parts->attachments.emplace_back(name, Content(part).size());
    }
}

std::string AddressLine(InternetAddressList* list)
{
    if (!list || internet_address_list_length(list) == 0)
        return {};
    char* text = internet_address_list_to_string(list, nullptr, FALSE);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// Plain text as paragraphs: blank lines part them, line ends stay.
std::string TextAsHtml(const std::string& text)
{
    std::string out = "<p>";
    size_t start = 0;
    bool blank = false;
    // The test is <= so that what follows the last line feed is handled even when empty; end + 1
    // then passes the size and ends the loop. Blank lines in a row break the paragraph once: a,
    // two blank lines, b gives two paragraphs, because blank stays true until a line with text.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            if (!blank)
                out += "</p>\n<p>";
            blank = true;
        } else {
            out += Escape(line) + "<br>\n";
            blank = false;
        }
        start = end + 1;
    }
    out += "</p>\n";
    return out;
}

bool NameIs(const xmlChar* name, const char* const* names)
{
    for (; *names; ++names)
        if (xmlStrcasecmp(name, reinterpret_cast<const xmlChar*>(*names)) == 0)
            return true;
    return false;
}

// Elements that run code, load something or take input: taken out whole.
const char* const kDropped[] = {"script", "style", "iframe", "frame", "frameset", "object", "embed", "applet",
                                "link", "meta", "base", "form", "input", "button", "select", "textarea",
                                "noscript", "svg", "math", "audio", "video", "source", "track", "template",
                                "head", "title", "param", "portal", nullptr};
// Attributes that load something (or could, through a style).
const char* const kLoading[] = {"src", "srcset", "background", "poster", "data", "action", "formaction", "lowsrc",
                                "dynsrc", "longdesc", "cite", "manifest", "ping", "codebase", "usemap", "style",
                                "xmlns", "profile", "classid", "archive", nullptr};

bool StartsWith(const xmlChar* value, const char* prefix)
{
    return value && xmlStrncasecmp(value, reinterpret_cast<const xmlChar*>(prefix),
                                   static_cast<int>(std::strlen(prefix))) == 0;
}

// Works on what lies below node, not on node itself. Whatever is dropped goes with everything
// inside it, and the recursion enters only elements that stay.
void Clean(xmlNodePtr node)
{
    for (xmlNodePtr child = node->children; child;) {
        // Taken before the child can be freed, since a freed node's next pointer can no longer be
        // read.
        xmlNodePtr next = child->next;
        bool drop = child->type == XML_COMMENT_NODE || child->type == XML_PI_NODE || child->type == XML_DTD_NODE;
        if (child->type == XML_ELEMENT_NODE) {
            if (NameIs(child->name, kDropped)) {
                drop = true;
            } else if (xmlStrcasecmp(child->name, BAD_CAST "img") == 0) {
                // A picture stays only when it is carried inline.
                xmlChar* src = xmlGetProp(child, BAD_CAST "src");
                // An img without a src gives null here, which has no prefix, so it is dropped too.
                drop = !StartsWith(src, "data:image/");
                xmlFree(src);
            }
        }
        if (drop) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
            child = next;
            continue;
        }
        if (child->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attr = child->properties; attr;) {
                xmlAttrPtr nextAttr = attr->next;
                // kLoading contains src, so it is first marked for removal here; the next test
                // takes that back for an img with inline picture data.
                bool remove = StartsWith(attr->name, "on") || NameIs(attr->name, kLoading);
                if (xmlStrcasecmp(attr->name, BAD_CAST "src") == 0 && xmlStrcasecmp(child->name, BAD_CAST "img") == 0) {
                    // An inline picture keeps its source (others were dropped).
                    xmlChar* src = xmlNodeListGetString(child->doc, attr->children, 1);
                    remove = !StartsWith(src, "data:image/");
                    xmlFree(src);
                }
                if (!remove && xmlStrcasecmp(attr->name, BAD_CAST "href") == 0) {
                    xmlChar* href = xmlNodeListGetString(child->doc, attr->children, 1);
                    // Only absolute web and mail links stay. A relative link, a #fragment or a
                    // javascript: address loses its href, while the element and its text remain.
                    remove = !(StartsWith(href, "http:") || StartsWith(href, "https:") || StartsWith(href, "mailto:"));
                    xmlFree(href);
                }
                if (remove)
                    xmlRemoveProp(attr);
                attr = nextAttr;
            }
            Clean(child);
        }
        child = next;
    }
}

}  // namespace

std::string SanitizeHtml(const std::string& html)
{
    // The parser takes an int length, so input past INT32_MAX bytes is not read. UTF-8 is named
    // outright because ToUtf8 has already converted the text, whatever character set the message's
    // own HTML declares.
    htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(std::min<size_t>(html.size(), INT32_MAX)),
                                    nullptr, "UTF-8",
                                    HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER);
    if (!doc)
        return {};
    std::string out;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    // Without a body element the root's own children are used; head is in kDropped, so it does not
    // reach the output.
    xmlNodePtr body = root;
    for (xmlNodePtr n = root ? root->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrcasecmp(n->name, BAD_CAST "body") == 0)
            body = n;
    if (body) {
        Clean(body);
        xmlBufferPtr buffer = xmlBufferCreate();
        // Only the children are written, so the body element and its attributes, which Clean does
        // not touch, do not appear, and MessageToHtml can put the result inside its own body.
        for (xmlNodePtr n = body->children; n; n = n->next)
            htmlNodeDump(buffer, doc, n);
        out.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
        xmlBufferFree(buffer);
    }
    xmlFreeDoc(doc);
    return out;
}

// *html is assigned only at the end, so on a failure the caller's string stays as it was.
uint32_t MessageToHtml(const std::string& path, std::string* html)
{
    Initialise();
    GError* error = nullptr;
    GMimeStream* stream = g_mime_stream_fs_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0, &error);
    if (!stream) {
        SDLogPPErrorF("The kit cannot open the message '%s': %s", path.c_str(), error ? error->message : "");
        if (error)
            g_error_free(error);
        return kKitFileOpenFailed;
    }
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_object_unref(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    // A message without a single header is not one.
    if (!message || g_mime_header_list_get_count(g_mime_object_get_header_list(GMIME_OBJECT(message))) == 0) {
        if (message)
            g_object_unref(message);
        SDLogPPErrorF("The message '%s' cannot be read", path.c_str());
        return kKitFileCorrupt;
    }

    Parts parts;
    g_mime_message_foreach(message, Visit, &parts);

    const char* subject = g_mime_message_get_subject(message);
    std::string date;
    if (GDateTime* when = g_mime_message_get_date(message)) {
        char* text = g_mime_utils_header_format_date(when);
        date = text ? text : "";
        g_free(text);
    }
    // Subject, date and address lists belong to the message, so they are copied into strings
    // before the unref below. The title reads headers[4], which ties that index to Subject's place
    // in the list.
    const std::pair<const char*, std::string> headers[] = {
        {"From", AddressLine(g_mime_message_get_from(message))},
        {"To", AddressLine(g_mime_message_get_to(message))},
        {"Cc", AddressLine(g_mime_message_get_cc(message))},
        {"Date", date},
        {"Subject", subject ? ToUtf8(subject, "UTF-8") : std::string()},
    };
    g_object_unref(message);

    std::string out = "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                      "charset=utf-8\"><title>" +
                      Escape(headers[4].second) + "</title></head>\n<body>\n<table>\n";
    for (const auto& [name, value] : headers)
        if (!value.empty())
            out += std::string("<tr><td><b>") + name + ":</b></td><td>" + Escape(value) + "</td></tr>\n";
    out += "</table>\n<hr>\n";
    if (!parts.html.empty())
        out += SanitizeHtml(parts.html);
    else
        out += TextAsHtml(parts.text);
    if (!parts.attachments.empty()) {
        out += "\n<hr>\n<p><b>Attachments:</b></p>\n<ul>\n";
        for (const auto& [name, size] : parts.attachments)
            out += "<li>" + Escape(name) + " (" + std::to_string(size) + " bytes)</li>\n";
        out += "</ul>\n";
    }
    out += "</body></html>\n";
    *html = std::move(out);
    return kKitOk;
}

}  // namespace docview::mail
