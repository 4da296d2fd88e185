#include "base/lfiletest.h"
#include "foundation/serialport.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal pair: the port opens the terminal end, the test writes
// to the master end as the CAT system would.
class SerialPortTest : public testing::Test {
protected:
    void SetUp() override
    {
        char name[256] = {};
        ASSERT_EQ(::openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
        m_path = name;
    }
    void TearDown() override
    {
        (void)m_port.Close();
        ::close(m_slave);
        ::close(m_master);
    }
    void Send(const std::string& bytes)
    {
        ASSERT_EQ(::write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Reads until something arrives (a pending read waits at most the port's
    // 100 ms read time-out); a generous bound on the number of tries.
    std::string ReadSome(uint32_t want)
    {
        char buffer[512];
        for (int i = 0; i < 200; ++i) {
            uint32_t count = want;
            EXPECT_TRUE(m_port.Read(buffer, count)) << m_port.GetErrorText();
            if (count > 0)
                return std::string(buffer, count);
        }
        return {};
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    SerialPortClass m_port;
};

}  // namespace

TEST_F(SerialPortTest, RefusedSettingsLeaveThePortClosed)
{
    EXPECT_FALSE(m_port.Open(m_path.c_str(), 2401, 8, 1, 0));
    EXPECT_EQ(m_port.GetErrorText(), "Invalid baud rate");
    EXPECT_FALSE(m_port.IsOpen());
    EXPECT_FALSE(m_port.Open(m_path.c_str(), 9600, 8, 3, 0));
    EXPECT_EQ(m_port.GetErrorText(), "Invalid stop bits");
    EXPECT_FALSE(m_port.Open(nullptr, 9600, 8, 1, 0));
    ASSERT_TRUE(m_port.Open(m_path.c_str(), 9600, 8, 1, 0)) << m_port.GetErrorText();
    EXPECT_TRUE(m_port.IsOpen());
    EXPECT_TRUE(m_port.Close());
    EXPECT_TRUE(m_port.Close());  // closed already
}

// The line settings reach the terminal, as a second reader of it sees them.
// (A pseudo-terminal keeps 8 data bits and no parity whatever it is told.)
TEST_F(SerialPortTest, LineSettingsApplied)
{
    ASSERT_TRUE(m_port.Open(m_path.c_str(), 19200, 7, 2, 2)) << m_port.GetErrorText();
    termios tio{};
    ASSERT_EQ(::tcgetattr(m_slave, &tio), 0);
    EXPECT_TRUE(tio.c_cflag & CSTOPB);
    EXPECT_FALSE(tio.c_cflag & CRTSCTS);
    EXPECT_TRUE(tio.c_iflag & INPCK);
    EXPECT_FALSE(tio.c_iflag & IXON);
    EXPECT_EQ(::cfgetispeed(&tio), static_cast<speed_t>(B19200));

    // A rate without a termios constant.
    ASSERT_TRUE(m_port.Open(m_path.c_str(), 14400, 8, 1, 0)) << m_port.GetErrorText();
    ASSERT_EQ(::tcgetattr(m_slave, &tio), 0);
    EXPECT_FALSE(tio.c_cflag & CSTOPB);
    EXPECT_FALSE(tio.c_iflag & INPCK);
    EXPECT_FALSE(m_port.Open(m_path.c_str(), 9600, 9, 1, 0));  // no such byte size
    EXPECT_FALSE(m_port.IsOpen());
}

TEST_F(SerialPortTest, ReadErrorsAndBufferLimit)
{
    char buffer[64];
    uint32_t count = 10;
    EXPECT_FALSE(m_port.Read(buffer, count));
    EXPECT_EQ(m_port.GetErrorText(), "No buffer allocated");
    ASSERT_TRUE(m_port.SetBufferSize(4));
    EXPECT_FALSE(m_port.Read(buffer, count));
    EXPECT_EQ(m_port.GetErrorText(), "Port not open");

    ASSERT_TRUE(m_port.Open(m_path.c_str(), 9600, 8, 1, 0));
    Send("0123456789");
    EXPECT_EQ(ReadSome(100), "0123");
    EXPECT_EQ(ReadSome(100), "4567");
    EXPECT_EQ(ReadSome(100), "89");
    EXPECT_TRUE(m_port.GetErrorText().empty());
}

// A read that finds nothing stays pending until the port's read time-out,
// 100 ms after it began: a read just after waits out the rest and returns
// nothing, a read a tick later is not held at all, and a byte sent then
// arrives. An idle line never holds the feed's tick.
TEST_F(SerialPortTest, APendingReadEndsOnThePortsReadTimeOut)
{
    using std::chrono::milliseconds;
    using std::chrono::steady_clock;
    ASSERT_TRUE(m_port.SetBufferSize(16));
    ASSERT_TRUE(m_port.Open(m_path.c_str(), 9600, 8, 1, 0));
    char buffer[16];
    for (const int tickMs : {0, 500}) {
        SCOPED_TRACE(tickMs);
        uint32_t count = 16;
        ASSERT_TRUE(m_port.Read(buffer, count));
        EXPECT_EQ(count, 0u);
        EXPECT_TRUE(m_port.IsReadPending());
        const auto began = steady_clock::now();
        std::this_thread::sleep_for(milliseconds(tickMs));
        const auto start = steady_clock::now();
        count = 16;
        ASSERT_TRUE(m_port.Read(buffer, count));
        const auto held = steady_clock::now() - start;
        EXPECT_EQ(count, 0u);
        EXPECT_FALSE(m_port.IsReadPending());
        if (tickMs == 0) {
            EXPECT_GE(steady_clock::now() - began, milliseconds(90));
            EXPECT_LT(held, milliseconds(400));
        } else {
            EXPECT_LT(held, milliseconds(50));
        }
    }
    Send("A");
    EXPECT_EQ(ReadSome(16), "A");
    EXPECT_FALSE(m_port.IsReadPending());
}

TEST(SerialPortNames, DevicePathsAndNonTerminals)
{
    EXPECT_EQ(SerialPortClass::DevicePath("COM1"), "/dev/ttyS0");
    EXPECT_EQ(SerialPortClass::DevicePath("com3"), "/dev/ttyS2");
    EXPECT_EQ(SerialPortClass::DevicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(SerialPortClass::DevicePath("../etc/passwd"), "");
    EXPECT_EQ(SerialPortClass::DevicePath(".."), "");
    EXPECT_EQ(SerialPortClass::DevicePath(""), "");

    qvtest::TempDir dir("qvserial-");
    const std::string file = dir.Path() + "/plain";
    std::ofstream(file) << "x";
    SerialPortClass port;
    EXPECT_FALSE(port.Open(file.c_str(), 9600, 8, 1, 0));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.GetErrorText().empty());
}

TEST(FolderPath, ValidationTexts)
{
    const struct {
        const char* path;
        bool valid;
        const char* error;
    } cases[] = {
        {"C:\\logs", true, ""},
        {"c:/logs", true, ""},
        {"/var/tmp/x", true, ""},
        {"\\\\server\\share", true, ""},
        {"\\\\ser|ver\\share", false, ""},
        {"\\\\server\\", false, ""},
        {"C:logs", false, "Expected '\\' after ':'"},
        {"Cx\\logs", false, "Expected ':' after drive letter"},
        {"1:\\logs", false, "Invalid drive letter"},
    };
    for (const auto& c : cases) {
        FolderPath probe("", 0);
        EXPECT_EQ(probe.IsValidPath(c.path), c.valid) << c.path;
        if (*c.error) {
            EXPECT_EQ(probe.GetErrorText(), c.error) << c.path;
        }
        FolderPath kept(c.path, 0);
        EXPECT_EQ(kept.GetPath(), c.valid ? c.path : "") << c.path;
        EXPECT_TRUE(kept.GetErrorText().empty());
    }
}

TEST(FolderPath, CreatesMissingLevels)
{
    qvtest::TempDir dir("qvfolder-");
    const std::string deep = dir.Path() + "/a/b/c";
    FolderPath path(deep.c_str(), 0);
    ASSERT_TRUE(path.Create()) << path.GetErrorText();
    struct stat st;
    ASSERT_EQ(::stat(deep.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(path.Create());  // exists now

    FolderPath refused("C:logs", 0);
    EXPECT_FALSE(refused.Create());
    EXPECT_EQ(refused.GetErrorText(), "Invalid path");

    // A level that is a file cannot become a folder.
    std::ofstream(dir.Path() + "/file") << "x";
    const std::string blocked = dir.Path() + "/file/sub";
    FolderPath blockedPath(blocked.c_str(), 0);
    EXPECT_FALSE(blockedPath.Create());
    EXPECT_EQ(blockedPath.GetErrorText(), "Could not create directory: " + blocked);
}

TEST(PathUtilities, FindCompareCopyOpen)
{
    EXPECT_EQ(FindNoCase("Court REPORTER", "reporter"), std::optional<size_t>(6));
    EXPECT_EQ(FindNoCase("abc", ""), std::optional<size_t>(0));
    EXPECT_EQ(FindNoCase("abc", "abcd"), std::nullopt);

    EXPECT_TRUE(SameFileName("C:\\Feeds\\Input.LOG", "input.log", true));
    EXPECT_TRUE(SameFileName("/feeds/Input.log", "INPUT", false));
    EXPECT_FALSE(SameFileName("/feeds/Input.log", "input", true));

    std::string out = "old";
    EXPECT_TRUE(CopyPath(out, std::string(258, 'p')));
    EXPECT_EQ(out.size(), 258u);
    EXPECT_FALSE(CopyPath(out, std::string(259, 'p')));
    EXPECT_TRUE(out.empty());

    qvtest::TempDir dir("qvstream-");
    const std::string file = dir.Path() + "/store.qvm";
    EXPECT_FALSE(QVFC::PathExists(file));
    std::fstream stream;
    OpenStream(stream, file, std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    ASSERT_TRUE(stream.is_open());
    EXPECT_TRUE(QVFC::PathExists(file));
    stream << "abc";
    stream.close();
    // An existing file opened for writing only is readable as well and keeps
    // its bytes.
    OpenStream(stream, file, std::ios_base::out | std::ios_base::binary);
    ASSERT_TRUE(stream.is_open());
    std::string first;
    stream >> first;
    EXPECT_EQ(first, "abc");
}

// The settings themselves, as a real line gets them: byte size, stop bits,
// the five parities and the refusals.
TEST(SerialLineSettings, BitsAndParity)
{
    const struct {
        uint8_t data, stop, parity;
        bool ok;
        tcflag_t size, set, clear;
    } cases[] = {
        {8, 1, 0, true, CS8, 0, PARENB | CSTOPB},
        {7, 2, 1, true, CS7, PARENB | PARODD | CSTOPB, CMSPAR},
        {7, 1, 2, true, CS7, PARENB, PARODD | CMSPAR},
        {8, 1, 3, true, CS8, PARENB | PARODD | CMSPAR, 0},
        {5, 1, 4, true, CS5, PARENB | CMSPAR, PARODD},
        {9, 1, 0, false, 0, 0, 0},
        {8, 1, 5, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        termios tio{};
        tio.c_cflag = CRTSCTS | PARENB | CSTOPB;
        tio.c_iflag = IXON | INPCK;
        const bool ok = SerialPortClass::BuildLineSettings(tio, c.data, c.stop, c.parity);
        EXPECT_EQ(ok, c.ok) << int(c.data) << "/" << int(c.parity);
        if (!c.ok)
            continue;
        EXPECT_EQ(tio.c_cflag & CSIZE, c.size);
        EXPECT_EQ(tio.c_cflag & c.set, c.set);
        EXPECT_EQ(tio.c_cflag & c.clear, 0u);
        EXPECT_FALSE(tio.c_cflag & CRTSCTS);
        EXPECT_FALSE(tio.c_iflag & IXON);
        EXPECT_EQ((tio.c_iflag & INPCK) != 0, c.parity != 0);
    }
}
