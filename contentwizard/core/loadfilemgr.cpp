/*
 * Loads the kinds, marker lists and mapping names from a store and answers the pages' questions
 * about them. The lists live in maps, so they come back sorted by byte value, not in the store's
 * order. Choosing a kind changes only the current name; its settings are fetched as a copy with
 * GetLSPSettings, and nothing here writes the settings in force.
 */
#include "contentwizard/core/loadfilemgr.h"

#include "contentwizard/core/loadfileio_p.h"

#include "base/sdlogger.h"
#include "util/messagebox.h"

#include <set>
#include <unistd.h>

namespace {

// Compared with the store's filters character by character; a different spelling is sorted in with
// the others.
const char* const kAllFilesFilter = "All Files (*.*)|*.*";

// "a,,b" gives "a" and "b". In a mapping list an unused column must therefore be written "[none]",
// or the names after it move one column to the left.
std::vector<std::string> SplitDropEmpty(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// A default list and a custom one in one map of markers by display text.
void FillMarkers(std::map<std::string, CLoadFileMarker>& markers, const std::string& defaults,
                 const std::string& custom)
{
    markers.clear();
    // The blank keeps the last default and the first custom entry apart.
    std::string joined = defaults + " " + custom;
    // White space at the ends goes first, a tab typed as itself included.
    const size_t first = joined.find_first_not_of(" \t\n\v\f\r");
    // Text of white space alone gives npos, for which substr would throw.
    joined = first == std::string::npos ? std::string()
                                        : joined.substr(first, joined.find_last_not_of(" \t\n\v\f\r") - first + 1);
    for (const std::string& piece : SplitDropEmpty(joined, ' '))
        markers.emplace(piece, CLoadFileMarker(piece));
}

template <typename Map>
void KeysOf(const Map& map, std::vector<std::string>& keys)
{
    keys.clear();
    for (const auto& entry : map)
        keys.push_back(entry.first);
}

}  // namespace

void CLoadFileMgr::Init(CLoadFileDataStore& store, CLoadFileContentProcessor* processor)
{
    m_processor = processor;
    // Comes before the next line, which takes the first kind by name: "CaseCentral" with the
    // built-in table.
    InitSupportedLSP(store);
    m_currentLSP = m_kinds.empty() ? std::string() : m_kinds.begin()->first;
    FillMarkers(m_fieldDelims, store.GetDefaultFieldDelims(), store.GetCustomFieldDelims());
    FillMarkers(m_textQuals, store.GetDefaultTextQuals(), store.GetCustomTextQuals());
    FillMarkers(m_rowDelims, store.GetDefaultRowDelims(), store.GetCustomRowDelims());
    m_fieldMappings = SplitDropEmpty(store.GetFieldMappings(), ',');
}

void CLoadFileMgr::InitSupportedLSP(CLoadFileDataStore& store)
{
    SDLogPPDebug("CLoadFileMgr::InitSupportedLSP(CLoadFileDataStore&)");
    std::vector<CLSPDataStore> entries;
    store.GetLSPData(entries);
    m_kinds.clear();
    // A set, so a filter shared by several kinds appears once.
    std::set<std::string> filters;
    for (const CLSPDataStore& entry : entries) {
        // Finds the kind of an earlier entry with this name or creates one with default settings.
        CLoadFileSettings& kind = m_kinds[entry.m_name];
        kind.m_fieldDelimiter.SetDisplayText(entry.m_fieldDelim);
        kind.m_textQualifier.SetDisplayText(entry.m_textQual);
        kind.m_rowDelimiter.SetDisplayText(entry.m_rowDelim);
        kind.m_firstRowHasNames = entry.m_firstRowHasNames != 0;
        for (std::string piece : SplitDropEmpty(entry.m_columnMappings, ',')) {
            CLoadFileColumnMapping mapping;
            // "%[none]" becomes mode 1 with the name "[none]". The first character exists because
            // empty pieces were dropped.
            if (piece[0] == '%') {
                mapping.m_newDocMode = 1;
                piece.erase(0, 1);
            }
            // A lone "%" is empty by now, hence the test. With "%*" in front the star wins and the
            // mode is 2.
            if (!piece.empty() && piece[0] == '*') {
                mapping.m_newDocMode = 2;
                piece.erase(0, 1);
            }
            mapping.m_name = piece;
            kind.m_columnMappings.push_back(mapping);
        }
        filters.insert(entry.m_fileFilter);
    }
    if (entries.empty()) {
        m_kinds.emplace("Custom", CLoadFileSettings());
        filters.insert(kAllFilesFilter);
    }
    // Each filter is followed by "|", the last one too: "All Files (*.*)|*.*|" and then the others
    // in sorted order.
    m_fileFilter.clear();
    if (filters.count(kAllFilesFilter) != 0)
        m_fileFilter = std::string(kAllFilesFilter) + "|";
    for (const std::string& filter : filters)
        if (filter != kAllFilesFilter)
            m_fileFilter += filter + "|";
}

bool CLoadFileMgr::SetLoadFile(const std::string& path)
{
    int cause = 0;
    // Opened only as a test; the path is kept, not the descriptor.
    const int fd = loadfileio::OpenForReading(path, cause);
    if (fd < 0) {
        // Keeps an earlier file from staying selected after a failed choice.
        m_loadFilePath.clear();
        MessageBoxF("Unable to open Load File %s. CFile cause %d", path.c_str(), cause);
        return false;
    }
    ::close(fd);
    m_loadFilePath = path;
    return true;
}

void CLoadFileMgr::SelectLSP(const std::string& name)
{
    // Case counts: "ipro" does not find "IPRO" and selects "Custom".
    m_currentLSP = m_kinds.count(name) != 0 ? name : std::string("Custom");
}

// On false, settings is left as the caller passed it.
bool CLoadFileMgr::GetLSPSettings(const std::string& name, CLoadFileSettings& settings) const
{
    const auto it = m_kinds.find(name);
    if (it == m_kinds.end())
        return false;
    settings = it->second;
    return true;
}

void CLoadFileMgr::GetLSPNames(std::vector<std::string>& names) const
{
    // With the built-in table "IPRO" comes fourth, between "Custom" and "Lextranet".
    KeysOf(m_kinds, names);
}

void CLoadFileMgr::GetFieldDelims(std::vector<std::string>& texts) const
{
    // The built-in list comes out as ",", ";", "{space}", "{tab}", "|", since "{" sorts before
    // "|".
    KeysOf(m_fieldDelims, texts);
}

void CLoadFileMgr::GetTextQuals(std::vector<std::string>& texts) const
{
    KeysOf(m_textQuals, texts);
}

void CLoadFileMgr::GetRowDelims(std::vector<std::string>& texts) const
{
    // The keys are display texts, so a row delimiter appears as "{newline}", not as its bytes.
    KeysOf(m_rowDelims, texts);
}
