// The fixed-location options: where the outside services are
// (CServerLocationOpts, read from "\Settings\Servers", never saved) and the
// machine-wide values an administrator provides for every user
// (CLocalMachineOpts, read from HKEY_LOCAL_MACHINE "SOFTWARE\Quovella\Data").
// Nothing in the case library reads their fields; the host does, through
// the options controller.
//
// Failures: nothing is raised; what cannot be read keeps its default.
// Threads: the user-interface thread.
#pragma once

#include "util/settings.h"

#include <cstdint>
#include <string>

// The default host names of the outside services: settings the host
// program installs (empty until then).
struct SServiceHosts {
    std::string citationUpdate;
    std::string onlineResearch;
    std::string usageReporting;
};
void SetDefaultServiceHosts(const SServiceHosts& hosts);
SServiceHosts GetDefaultServiceHosts();

class CServerLocationOpts : public CDrxSettings {
public:
    CServerLocationOpts();
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "\\Settings\\Servers"; }

    std::string QuillmarkUpdateServer;
    std::string QuillmarkUpdateURL = "quillmarkflags";
    std::string HarlScopeSearchServer;
    std::string HarlScopeSearchParams = "?Test=true&query=";
    std::string HarlScopeSearchURL = "search/caseanalysisv2.aspx";
    const std::string EntityLinkPath = "/UrlCreator.svc/V1/entity.pox";
    std::string UsageReportingServer;
    std::string UsageReportingURL = "registration/usage.aspx";
    const std::string ClientIdQuery = "&clientid=";
    bool HarlScopeSearchSecure = true;
};

class CLocalMachineOpts {
public:
    static constexpr const char* kMachineKey = "SOFTWARE\\Quovella\\Data";
    static constexpr uint32_t kValueChars = 512;

    CLocalMachineOpts() = default;
    virtual ~CLocalMachineOpts() = default;
    // Every value through LoadKey; a non-empty text replaces the field
    // (numbers as decimal text, a text that is not a number giving 0).
    virtual bool Load(const char* location = nullptr);
    virtual std::string GetKeyName() const { return "\\Settings\\LocalMachine"; }
    // The text of a value of the machine key; empty when it cannot be read.
    std::string LoadKey(const char* valueName) const;

    std::string ServiceProviderName = "Quovella";
    std::string ServiceProviderURL;
    std::string ServiceProviderPhone;
    std::string UserName;
    std::string Organization;
    std::string MessagesTxtAnnotFingerprint = "0000-0000-0000-0000-0000-0000-0000-0000";
    int32_t MessagesTxtAnnotStartLine = 170;
    int32_t MessagesTxtAnnotStartCol = 0;
    int32_t MessagesTxtAnnotEndLine = 174;
    int32_t MessagesTxtAnnotEndCol = 0;
    std::string AnnotTranscriptGUID = "00000000-0000-0000-0000-000000000000";
    // Packed transcript points: page 15 line 24 column 5, page 16 line 2
    // column 17.
    uint32_t AnnotStart = 989189;
    uint32_t AnnotEnd = 1049105;
};
