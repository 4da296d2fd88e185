// The internet feed as the server road sees it, for the road's tests and
// fuzz target: the session's file is its transcript, the server's lines go
// into it, and closing it ends the server road; and the prompts of its
// logon.
#pragma once

#include "caselib/realtime/rtcontroller.h"
#include "caselib/realtime/rtfile.h"
#include "caselib/realtime/rtserver.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace rttest {

class CRoadFeed : public IRtCatConnection {
public:
    bool Init() override { return true; }
    void DeInit() override {}
    bool HasCurrentFeed() override { return file != nullptr; }
    int32_t GetCurrentFeedId() override { return kRtInternetFeed; }
    CTranscriptFileQVRT* GetCurrentTranscript() override { return file; }
    void CloseConnection() override
    {
        if (!file)
            return;
        file = nullptr;
        CQVRealTimeUICtlr::GetInstance()->GetServerMgr()->Disconnect(true);
    }
    bool OpenConnection(CTranscriptFileQVRT* f) override
    {
        file = f;
        return true;
    }
    bool ConnectUDP() override
    {
        ++udpTries;
        return false;
    }
    void ProcessInput(const qvsvr::TranscriptPacket& packet) override
    {
        if (!file)
            return;
        TextLineClass line;
        for (const std::string& text : packet.lines) {
            line.SetText(text);
            file->AddLine(&line, 0, nullptr);
        }
    }

    CTranscriptFileQVRT* file = nullptr;
    int udpTries = 0;
};

// Prompts that log on as the profile says and join the first session.
class CRoadPrompts : public IRealtimeConnectPrompts {
public:
    bool ConfirmLogon(RtServerProfile&, bool) override { return true; }
    int32_t ChooseSession() override { return 0; }
    bool RequestDepositionID(std::string&) override { return true; }
};

// Runs the road's posted work (the user-interface thread's share) until
// done() holds; false when it does not within the time given.
inline bool PumpRoadUntil(LServerMgr& road, const std::function<bool()>& done,
                          std::chrono::seconds within = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (road.ProcessPosted() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace rttest
