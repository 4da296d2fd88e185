// The direct CAT feeds: LCatSystem reads a CAT system's bytes (a serial
// line, a simulation file played in a loop, a text file another program
// keeps writing) and writes finished and edited lines through the session
// transcript's line sink; one parser class per CAT system runs a small
// state machine over the bytes.
//
// The host (the realtime controller) installs CatFeedHost: message boxes,
// questions and the server road's calls. Without one, messages are logged
// and questions answered No.
//
// Threads: the user-interface thread, like the manager's timer. Failures of
// opening are told to the user and answered false; a read failure counts
// as nothing read. Nothing throws but std::bad_alloc.
#pragma once

#include "caselib/realtime/rtfile.h"
#include "foundation/lident.h"

#include <cstdint>
#include <functional>
#include <string>

class LConnectProfile;

// Message-box icons.
enum class CatIcon { kInformation, kWarning, kError };

struct CatFeedHost {
    std::function<void(const std::string& text, CatIcon icon)> showMessage;
    std::function<bool(const std::string& text, CatIcon icon)> askYesNo;
    // The server road (simulated or real connect and disconnect).
    std::function<bool(bool simulated)> serverConnect;
    std::function<void(bool simulated)> serverDisconnect;
    // A thread timer of the user-interface thread: its id (0 when none
    // could be started), and killing it.
    std::function<uint32_t(uint32_t ms, std::function<void()> tick)> startTimer;
    std::function<void(uint32_t id)> killTimer;
    // The server manager joins this session again (a reconnect request).
    std::function<void(const QVFC::LIdent& depositionId)> rejoinSession;
    // The folder of the host program (a relative simulation file is looked
    // for there); empty: the folder of this process's executable.
    std::string programFolder;
};

void SetCatFeedHost(const CatFeedHost& host);
const CatFeedHost& GetCatFeedHost();
void CatFeedMessage(const std::string& text, CatIcon icon);
bool CatFeedAsk(const std::string& text, CatIcon icon);

class LCatSystem {
public:
    enum InputKind : int32_t { kSerialInput = 0, kSimulationInput = 2, kTextFileInput = 3 };
    static constexpr int32_t kMaxLine = 127;

    LCatSystem() = default;
    LCatSystem(const LCatSystem&) = delete;
    LCatSystem& operator=(const LCatSystem&) = delete;
    virtual ~LCatSystem();

    virtual bool Open(LConnectProfile* profile, CTranscriptFileQVRT* transcript);
    virtual void Close();
    // Reads what is waiting and parses it; true when anything was read.
    virtual bool ProcessInput() = 0;
    virtual bool ProcessInputWithPages() { return false; }
    virtual int32_t GetId() { return 0; }
    virtual void Reset() = 0;

    bool IsOpen() const { return m_open != 0; }
    CTranscriptFileQVRT* GetTranscript() const { return m_transcript; }
    void SetQuiet(bool on) { m_quiet = on ? 1 : 0; }
    bool IsQuiet() const { return m_quiet != 0; }
    const char* GetLineText() const { return line.GetText(); }
    int32_t GetCursor() const { return m_cursor; }

protected:
    int32_t ReadInput(uint8_t* buffer, int32_t size);
    bool StartNewLine();
    void TakeBackLastLine();
    void TakeBackLastCharacter();
    // After a refused line: the last kept line becomes the line edited
    // (loaded into the buffer, not taken back); false when none was refused.
    bool ResumeLastKeptLine();
    void UpdateLastLine();

    // ---- the line machine's actions -----------------------------------
    void ClearLine();
    void Begin(uint8_t b);
    void Append(uint8_t b);
    void Blank();
    // Cuts a full line at its last space; true when a remainder began a new
    // line (the caller stays in the line), false when it goes between lines.
    bool Wrap();
    // Backspace between lines and in a line; state is 0 between, 1 in line.
    void BackspaceBetween(int32_t& state);
    void BackspaceInLine(int32_t& state);
    int32_t TranscriptLines();

    TextLineClass line;
    int32_t m_cursor = 0;
    int32_t m_sent = 0;
    // The line being edited was refused by a full transcript: edits of it
    // must not replace the transcript's last line, which is another one.
    bool m_lineRefused = false;
    CTranscriptFileQVRT* m_transcript = nullptr;
    int32_t m_inputKind = kSerialInput;
    int m_inputFd = -1;
    uint8_t m_logInput = 0;
    int m_logFd = -1;
    uint8_t m_open = 0;
    uint8_t m_quiet = 0;

private:
    bool OpenSerial(LConnectProfile* profile);
    bool OpenSimulation(LConnectProfile* profile);
    bool OpenTextFile(LConnectProfile* profile);
    void CloseInput();
    void CloseLog();
};

// The serial-line feeds: bytes 249, 250, 251 and 255 are control bytes.
class LCatSystemTID : public LCatSystem {
public:
    bool Open(LConnectProfile* profile, CTranscriptFileQVRT* transcript) override;
    virtual bool IsControlByte(uint8_t b) { return b == 249 || b == 250 || b == 251 || b == 255; }
};

// How a line-machine parser reads its CAT system's stream.
struct CatLineRules {
    uint8_t lineEnd1 = 13;
    int16_t lineEnd2 = -1;
    bool controlBytes = true;
    bool backspace = false;
    bool wrap = false;
    // Bytes that become spaces first; inLineOnly: only while in a line.
    int16_t toSpace1 = -1;
    int16_t toSpace2 = -1;
    bool toSpaceInLineOnly = false;
    // A form feed skips this many bytes (0: no field); notCounted: further
    // form feeds while skipping are not counted.
    int32_t formFeedSkip = 0;
    bool formFeedNotCounted = false;
};

// The two-state line machine most CAT systems share.
class LLineCatSystem : public LCatSystemTID {
public:
    // One tick: reads 300 bytes at a time and, while the reads come back full,
    // up to four reads, so a tick that came late catches up; the line being
    // edited reaches the transcript once, after the last read.
    bool ProcessInput() override;
    void Reset() override { m_state = kBetween; }
    // One byte through the machine (ProcessInput's loop; fuzzing drives it).
    virtual void ParseByte(uint8_t b);
    // What ProcessInput does after the last byte of a read.
    virtual void EndOfRead();
    int32_t GetState() const { return m_state; }

protected:
    enum State : int32_t { kBetween = 0, kInLine = 1, kSkip = 2, kFirstOwnState = 3 };
    explicit LLineCatSystem(const CatLineRules& rules) : m_rules(rules) {}
    bool IsText(uint8_t b);
    bool IsLineEnd(uint8_t b) const { return b == m_rules.lineEnd1 || b == m_rules.lineEnd2; }
    // Text, line end and backspace in the two line states.
    void LineByte(uint8_t b);
    virtual int32_t ReadSize() const { return 300; }

    CatLineRules m_rules;
    int32_t m_state = kBetween;
    int32_t m_count = 0;
};

class SimCatSystemClass : public LCatSystem {
public:
    bool Open(LConnectProfile* profile, CTranscriptFileQVRT* transcript) override;
    void Close() override;
    bool ProcessInput() override;
    int32_t GetId() override { return 1; }
    void Reset() override { m_state = 0; }
    void ParseByte(uint8_t b);

private:
    int32_t m_state = 0;
};

class AdvoCatSystemClass : public LLineCatSystem {
public:
    AdvoCatSystemClass();
    int32_t GetId() override { return 3; }
    void Reset() override;
    void ParseByte(uint8_t b) override;
    void EndOfRead() override;

private:
    enum : int32_t { kHeader = kFirstOwnState, kPrefix };
    int32_t m_prefix = 0;
};

class AristoCatSystemClass : public LLineCatSystem {
public:
    AristoCatSystemClass();
    int32_t GetId() override { return 4; }
};

class ASCIICatSystemClass : public LLineCatSystem {
public:
    ASCIICatSystemClass();
    int32_t GetId() override { return 5; }
};

class ASCIIWrapCatSystemClass : public LLineCatSystem {
public:
    ASCIIWrapCatSystemClass();
    int32_t GetId() override { return 6; }
};

// The VidiZizo family keeps the recent bytes to tell what a backspace takes
// back.
class VidiZizoCatSystemClass : public LLineCatSystem {
public:
    VidiZizoCatSystemClass();
    ~VidiZizoCatSystemClass() override;
    int32_t GetId() override { return 7; }
    void Reset() override;
    void ParseByte(uint8_t b) override;
    void EndOfRead() override;

    // The ring of recent bytes.
    void Push(uint8_t b);
    void Pop();
    uint8_t Last() const;
    int32_t RingCount() const { return m_ringCount; }

private:
    enum : int32_t { kText = kFirstOwnState, kSkipField, kSkipRecorded };
    void HandOver();
    void Backspace();

    uint8_t m_lineEnded = 1;
    int32_t m_ringCapacity = 0;
    int32_t m_ringCount = 0;
    int32_t m_ringStart = 0;
    uint8_t* m_ring = nullptr;
};

class CICBoltCatSystemClass : public LLineCatSystem {
public:
    CICBoltCatSystemClass();
    int32_t GetId() override { return 8; }
};

class EclipseCatSystemClass : public VidiZizoCatSystemClass {
public:
    int32_t GetId() override { return 9; }
};

class GlobalCatSystemClass : public LLineCatSystem {
public:
    GlobalCatSystemClass();
    int32_t GetId() override { return 10; }
};

class OmniCatSystemClass : public LLineCatSystem {
public:
    OmniCatSystemClass();
    int32_t GetId() override { return 11; }
};

class PalantypeCatSystemClass : public LLineCatSystem {
public:
    PalantypeCatSystemClass();
    int32_t GetId() override { return 12; }
};

class ProCatSystemClass : public LLineCatSystem {
public:
    ProCatSystemClass();
    int32_t GetId() override { return 13; }
    void Reset() override;
    void ParseByte(uint8_t b) override;

private:
    enum : int32_t { kField18 = kFirstOwnState, kField22, kField20 };
    int32_t m_savedState = kBetween;
    int32_t m_fieldCount = 0;
};

class RapidtextCatSystemClass : public LLineCatSystem {
public:
    RapidtextCatSystemClass();
    int32_t GetId() override { return 14; }
};

class SCATSystemClass : public LLineCatSystem {
public:
    SCATSystemClass();
    int32_t GetId() override { return 15; }
};

class StenoCatSystemClass : public LLineCatSystem {
public:
    StenoCatSystemClass();
    int32_t GetId() override { return 16; }
};

class TomCatSystemClass : public LLineCatSystem {
public:
    TomCatSystemClass();
    int32_t GetId() override { return 17; }
};

class TurboCatSystemClass : public VidiZizoCatSystemClass {
public:
    int32_t GetId() override { return 18; }
};

class XEC2001CatSystemClass : public LLineCatSystem {
public:
    XEC2001CatSystemClass();
    int32_t GetId() override { return 19; }
};

// The local feed for a catalogue id (1, 3 to 19); null for any other.
LCatSystem* MakeLocalCatSystem(int32_t id);
