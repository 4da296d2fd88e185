// CLoadFileMgr: the load-file state of one content wizard sheet. It holds
// the supported kinds (name to settings), the marker lists the delimiter
// boxes offer, the field-mapping names, the chosen load file, the combined
// filter of the load-file open dialog and the settings currently in force,
// which the load-file pages edit and the import uses.
//
// Built by the sheet with the host's store (Init); lives as long as the
// sheet. User-interface thread only. Failures: SetLoadFile shows its
// message through the base kit's report hook.
#pragma once

#include "contentwizard/core/loadfiledatastore.h"
#include "contentwizard/core/loadfilemarker.h"
#include "contentwizard/wizard_export.h"

#include <map>
#include <string>
#include <vector>

class CLoadFileContentProcessor;

class WIZARD_EXPORT CLoadFileMgr {
public:
    CLoadFileMgr() = default;
    CLoadFileMgr(const CLoadFileMgr&) = delete;
    CLoadFileMgr& operator=(const CLoadFileMgr&) = delete;

    // Kinds and filter from the store (InitSupportedLSP), the first kind
    // made current, the marker lists (defaults, then the store's custom
    // entries; a repeated entry keeps its first marker) and the mapping
    // names. processor: not owned, kept for the pages.
    void Init(CLoadFileDataStore& store, CLoadFileContentProcessor* processor);
    // The kinds and the combined file filter ("All Files" first). A name
    // given twice updates one kind: the later markers and flag, the later
    // mappings appended. No kind at all: "Custom" alone.
    void InitSupportedLSP(CLoadFileDataStore& store);

    // True when path opens for reading; it becomes the load-file path.
    // Otherwise the path is emptied and "Unable to open Load File %s. CFile
    // cause %d" is shown.
    bool SetLoadFile(const std::string& path);
    // The named kind becomes current, "Custom" when there is none.
    void SelectLSP(const std::string& name);
    bool GetLSPSettings(const std::string& name, CLoadFileSettings& settings) const;

    // Each empties the list and fills it in map order.
    void GetLSPNames(std::vector<std::string>& names) const;
    void GetFieldDelims(std::vector<std::string>& texts) const;
    void GetTextQuals(std::vector<std::string>& texts) const;
    void GetRowDelims(std::vector<std::string>& texts) const;

    const std::string& GetFileFilter() const { return m_fileFilter; }

    std::vector<std::string>& GetFieldMappingNames() { return m_fieldMappings; }
    const std::string& GetLoadFilePath() const { return m_loadFilePath; }
    void SetLoadFilePath(const std::string& path) { m_loadFilePath = path; }
    const std::string& GetCurrentLSPName() const { return m_currentLSP; }
    void SetCurrentLSPName(const std::string& name) { m_currentLSP = name; }
    CLoadFileSettings& GetCurrentSettings() { return m_currentSettings; }
    const CLoadFileSettings& GetCurrentSettings() const { return m_currentSettings; }
    CLoadFileContentProcessor* GetContentProcessor() const { return m_processor; }
    void SetContentProcessor(CLoadFileContentProcessor* processor) { m_processor = processor; }

private:
    std::map<std::string, CLoadFileSettings> m_kinds;
    std::map<std::string, CLoadFileMarker> m_fieldDelims;
    std::map<std::string, CLoadFileMarker> m_textQuals;
    std::map<std::string, CLoadFileMarker> m_rowDelims;
    std::vector<std::string> m_fieldMappings;
    std::string m_loadFilePath;
    std::string m_currentLSP;
    std::string m_fileFilter;
    CLoadFileSettings m_currentSettings;
    CLoadFileContentProcessor* m_processor = nullptr;
};
