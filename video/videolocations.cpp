/*
 * Reads the remembered folders into a map once, answers lookups and takes changes there, and
 * writes the map back whole. The parsed XML tree is only a source for loading: later changes do
 * not reach it, and the saved text is built from the map.
 */
#include "video/videolocations.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"

#include <cstring>

CVideoLocationDoc::CVideoLocationDoc(const std::string& path) : m_path(path)
{
    if (!Load(path))
        LoadXML(kEmptyDocument);
    if (!m_locations.empty())
        return;
    for (XMLNodePtr node : SelectNodes(GetRootElement(), "/VideoLocations/VideoLocation")) {
        // emplace keeps the first element of an id.
        m_locations.emplace(GetAttributeValue(node, "GUID"), GetNodeText(node));
    }
}

CVideoLocationDoc::~CVideoLocationDoc()
{
    // Must happen here, while the path and the map still exist; the base destructor runs after
    // both are gone.
    if (m_bDirty)
        (void)WriteLocations();  // logged; nothing is left to tell
}

std::string CVideoLocationDoc::GetLocation(const std::string& id) const
{
    // find, unlike operator[], adds no entry for an unknown id.
    const auto found = m_locations.find(id);
    return found == m_locations.end() ? std::string() : found->second;
}

void CVideoLocationDoc::SetLocation(const std::string& id, const std::string& folder)
{
    m_locations[id] = folder;
    m_bDirty = true;
}

std::string CVideoLocationDoc::BuildText(const std::map<std::string, std::string>& locations)
{
    std::string text = "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n<VideoLocations>\r\n";
    // The map iterates in id order, so equal entries give equal text.
    for (const auto& [id, folder] : locations)
        text += "<VideoLocation GUID=\"" + XMLEscape(id) + "\">" + XMLEscape(folder) + "</VideoLocation>\r\n";
    text += "</VideoLocations>";
    return text;
}

bool CVideoLocationDoc::WriteLocations()
{
    const std::string text = BuildText(m_locations);
    const int error = pathfs::ReplaceFileContents(StoredPath(m_path), text.data(), text.size());
    if (error != 0) {
        SDLOG_ERROR("Error writing the video locations to " + m_path + ": " + std::strerror(error));
        return false;
    }
    // Cleared only after success, so the destructor tries a failed write again.
    m_bDirty = false;
    return true;
}
