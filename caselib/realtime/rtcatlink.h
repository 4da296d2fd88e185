// The controller's CAT connection over the CAT feed manager: the connection
// profiles (loaded from "SOFTWARE\Quovella\Harl Quovella\Realtime
// Connection", a serial profile made first), the feed manager opened at
// once, and the feeds' host calls for message boxes and the server road.
//
// Threads: the user-interface thread.
#pragma once

#include "caselib/realtime/rtcontroller.h"

#include <memory>

class LConnectProfileSet;
class CatSystemMgrClass;

inline constexpr const char* kRtConnectionKey = "SOFTWARE\\Quovella\\Harl Quovella\\Realtime Connection";

class CRtCatConnection : public IRtCatConnection {
public:
    CRtCatConnection();
    ~CRtCatConnection() override;

    bool Init() override;
    void DeInit() override;
    bool HasCurrentFeed() override;
    int32_t GetCurrentFeedId() override;
    CTranscriptFileQVRT* GetCurrentTranscript() override;
    void CloseConnection() override;
    bool OpenConnection(CTranscriptFileQVRT* file) override;
    bool ConnectUDP() override;
    bool IsFeedConnected() override;
    bool HasCurrentProfile() override;
    void ProcessInput(const qvsvr::TranscriptPacket& packet) override;
    bool GetServerProfile(RtServerProfile& profile) override;

    LConnectProfileSet& GetProfiles() { return *m_profiles; }
    CatSystemMgrClass& GetManager() { return *m_manager; }

private:
    std::unique_ptr<LConnectProfileSet> m_profiles;
    std::unique_ptr<CatSystemMgrClass> m_manager;
};
