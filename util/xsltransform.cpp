// XMLDoc::Transform over libxslt.
#include "util/xsltransform.h"

#include "base/sdlogger.h"
#include "platform/codepage/codepage.h"
#include "util/xmldoc.h"

#include <libxml/tree.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <map>
#include <memory>

// Walks the whole list without stopping at a match, so the last one wins: after a=1, a=2 it
// answers "2". The pointer looks into the list, and a later Add may invalidate it.
const std::string* CXslParamList::Find(const std::string& name) const {
    const std::string* found = nullptr;
    for (const auto& item : m_params)
        if (item.first == name)
            found = &item.second;
    return found;
}

// Counts repeats too: a=1, a=2 counts 2, though Transform passes a single a.
size_t CXslParamList::Count(const std::string& name) const {
    size_t n = 0;
    for (const auto& item : m_params)
        n += item.first == name ? 1 : 0;
    return n;
}

namespace {

// These deleters let unique_ptr release each libxslt or libxml2 object with its own free function
// on every return path.
struct XslStyleFree {
    void operator()(xsltStylesheet* s) const { xsltFreeStylesheet(s); }
};
struct XslContextFree {
    void operator()(xsltTransformContext* c) const { xsltFreeTransformContext(c); }
};
struct XslDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct XslPrefsFree {
    void operator()(xsltSecurityPrefs* p) const { xsltFreeSecurityPrefs(p); }
};

}  // namespace

bool XMLDoc::Transform(const XMLDoc& styleSheet, const CXslParamList& params, IXslOutput& out) const {
    if (!m_pDoc || !styleSheet.GetDocument()) {
        SDLOG_ERROR("An empty document cannot be transformed");
        return false;
    }
    // Compiling a style sheet takes its document; the caller keeps its own.
    xmlDoc* copy = xmlCopyDoc(styleSheet.GetDocument(), 1);
    if (!copy)
        return false;
    // On success the style sheet owns the copy and frees it with itself; on failure the copy is
    // still ours, hence the xmlFreeDoc below.
    std::unique_ptr<xsltStylesheet, XslStyleFree> style(xsltParseStylesheetDoc(copy));
    if (!style) {
        xmlFreeDoc(copy);
        SDLOG_ERROR("The style sheet does not compile");
        return false;
    }
    std::unique_ptr<xsltTransformContext, XslContextFree> context(xsltNewTransformContext(style.get(), m_pDoc));
    std::unique_ptr<xsltSecurityPrefs, XslPrefsFree> prefs(xsltNewSecurityPrefs());
    if (!context || !prefs)
        return false;
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
    // The context keeps only a pointer to the preferences, so prefs must live until the transform
    // has run.
    if (xsltSetCtxtSecurityPrefs(prefs.get(), context.get()) != 0)
        return false;

    // One value a name, the last one given; passed as strings, not XPath.
    std::map<std::string, std::string> values;
    // Keeps the names in the order first given, as the map sorts them. Items a=1, b=2, a=3 become
    // the list a, 3, b, 2, null.
    std::vector<std::string> order;
    for (const auto& [name, value] : params.Items()) {
        if (!values.count(name))
            order.push_back(name);
        values[name] = codepage::ToUtf8(codepage::CodePage::Ansi1252, value);
    }
    // Holds bare pointers into order and values, so it is filled only once both are complete; the
    // null ends it.
    std::vector<const char*> list;
    for (const auto& name : order) {
        list.push_back(name.c_str());
        list.push_back(values[name].c_str());
    }
    list.push_back(nullptr);
    if (xsltQuoteUserParams(context.get(), list.data()) != 0) {
        SDLOG_ERROR("The transform's parameters were refused");
        return false;
    }
    // The parameters already sit in the context, so the params argument is null, like output and
    // profile.
    std::unique_ptr<xmlDoc, XslDocFree> result(
        xsltApplyStylesheetUser(style.get(), m_pDoc, nullptr, nullptr, nullptr, context.get()));
    // A result tree can exist even when the run broke off, for example at a terminating
    // xsl:message, so the state is checked as well.
    if (!result || context->state == XSLT_STATE_ERROR || context->state == XSLT_STATE_STOPPED) {
        SDLOG_ERROR("The transform failed");
        return false;
    }
    xmlChar* bytes = nullptr;
    int length = 0;
    // Serialises by the style sheet's xsl:output settings into a buffer that xmlFree must release.
    if (xsltSaveResultToString(&bytes, &length, result.get(), style.get()) != 0) {
        SDLOG_ERROR("The transform's result could not be serialised");
        return false;
    }
    // An empty result counts as success without calling Write.
    const bool ok = length <= 0 || out.Write(bytes, static_cast<size_t>(length));
    xmlFree(bytes);
    if (!ok)
        SDLOG_ERROR("The transform's output refused a write");
    return ok;
}
