/*
 * Carries an XML description over into the manager's current settings, one step after another:
 * load file, document, markers, columns, and last the first row of the load file. It writes
 * straight into the live settings, and the first step that fails ends the work with 0. The parser
 * needs the finished markers, so the row is read only at the end.
 */
#include "contentwizard/core/loadfiledescription.h"

#include "contentwizard/core/loadfilemgr.h"
#include "contentwizard/core/loadfileparser.h"

#include "base/sdlogger.h"
#include "foundation/lstring.h"
#include "util/xmldoc.h"

namespace {

// Case is ignored, but only this word counts: empty text, "1" and "yes" are all false.
bool IsTrue(const std::string& text)
{
    return QVFC::LString(text).CompareNoCase("true") == 0;
}

// A marker attribute of the description, its fallback when empty; false,
// with the debug line, when a delimiter box would refuse it.
bool SetMarker(CLoadFileMarker& marker, std::string text, const char* fallback, const char* invalidLine)
{
    if (text.empty())
        text = fallback;
    // A refused text leaves the marker as it was. The check is narrower than SetDisplayText:
    // "[13][10]" is refused here.
    if (!CLoadFileMarker::IsValid(text)) {
        SDLogPPDebugF(invalidLine, text.c_str());
        return false;
    }
    marker.SetDisplayText(text);
    return true;
}

}  // namespace

int ApplyLoadFileDescription(CLoadFileMgr& mgr, const char* loadFile, const char* description)
{
    SDLogPPDebug("ApplyLoadFileDescription(CLoadFileMgr&, const char*, const char*)");
    // The null tests come first because SetLoadFile takes a std::string, which must not be built
    // from null. SetLoadFile shows its own message.
    if (loadFile == nullptr || description == nullptr || !mgr.SetLoadFile(loadFile))
        return 0;
    // With no kind of that name the choice falls to "Custom". Only the name changes, not the
    // current settings.
    mgr.SelectLSP("");

    XMLDoc doc;
    if (!doc.Load(description)) {
        SDLogPPDebugF("Unable to open load file description file %s.", description);
        return 0;
    }
    const XMLNodePtr root = doc.GetRootElement();
    if (!root) {
        SDLogPPDebug("Unable to locate root in load file description.");
        return 0;
    }
    const XMLNodePtr config = doc.FindChildElement(root, "LoadFileConfig");
    if (!config) {
        SDLogPPDebug("Unable to locate configuration in load file description.");
        return 0;
    }

    CLoadFileSettings& settings = mgr.GetCurrentSettings();
    const std::string fieldDelimiter = doc.GetAttributeValue(config, "FieldDelimiter");
    const std::string textQualifier = doc.GetAttributeValue(config, "TextQualifier");
    const std::string rowDelimiter = doc.GetAttributeValue(config, "RowDelimiter");
    const bool firstRowHasNames = IsTrue(doc.GetAttributeValue(config, "FirstRowContainsFieldNames"));
    // Without this, columns of an earlier description would stay in front of the new ones.
    settings.m_columnMappings.clear();

    if (!SetMarker(settings.m_fieldDelimiter, fieldDelimiter, "{space}",
                   "Invalid field delimiter %s specified in load file description."))
        return 0;
    // No qualifier given: the double quote, the common one.
    if (!SetMarker(settings.m_textQualifier, textQualifier, "\"",
                   "Invalid text qualifier %s specified in load file description."))
        return 0;
    // Set before the row delimiter is checked, so it stays changed even when that delimiter is
    // refused.
    settings.m_firstRowHasNames = firstRowHasNames;
    if (!SetMarker(settings.m_rowDelimiter, rowDelimiter, "{newline}",
                   "Invalid row delimiter %s specified in load file description."))
        return 0;

    CLoadFileParser parser;
    // SetLoadFile only tested the file and closed it again, so it is opened anew here.
    if (!parser.Open(loadFile)) {
        SDLogPPDebugF("Unable to open load file %s.", loadFile);
        return 0;
    }
    for (const XMLNodePtr column : doc.GetChildNodes(config)) {
        if (doc.GetNodeName(column) != "Column")
            continue;
        CLoadFileColumnMapping mapping;
        const std::string type = doc.GetAttributeValue(column, "Type");
        if (!type.empty())
            mapping.m_name = type;
        // A skipped column is still appended, since a mapping belongs to a column by its position
        // alone.
        mapping.m_skip = IsTrue(doc.GetAttributeValue(column, "DoNotImport"));
        const QVFC::LString when(doc.GetAttributeValue(column, "FieldIndicatesNewDocWhen"));
        if (when.CompareNoCase("NotEmpty") == 0)
            mapping.m_newDocMode = 1;
        else if (when.CompareNoCase("FieldChanges") == 0)
            mapping.m_newDocMode = 2;
        settings.m_columnMappings.push_back(mapping);
    }

    parser.SetDelimiters(settings.m_fieldDelimiter.GetValue(), settings.m_textQualifier.GetValue(),
                         settings.m_rowDelimiter.GetValue());
    std::vector<std::string> fields;
    parser.ReadRow(fields);
    // Three "Column" elements and a first row of five fields add two "[none]" mappings; surplus
    // mappings are kept.
    while (settings.m_columnMappings.size() < fields.size())
        settings.m_columnMappings.emplace_back();
    return 1;
}
