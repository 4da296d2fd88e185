#include "foundation/serialport.h"

#include "base/lascii.h"
#include "base/lfiletest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxErrorText = 255;

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlnum(char c) { return IsAlpha(c) || (c >= '0' && c <= '9'); }
// The port's read time-out: a read that found nothing is over this long
// after it began, with nothing.
constexpr auto kReadTimeOut = std::chrono::milliseconds(100);

bool ExactBaud(uint32_t baud, speed_t& out)
{
    switch (baud) {
    case 110: out = B110; return true;
    case 300: out = B300; return true;
    case 600: out = B600; return true;
    case 1200: out = B1200; return true;
    case 2400: out = B2400; return true;
    case 4800: out = B4800; return true;
    case 9600: out = B9600; return true;
    case 19200: out = B19200; return true;
    case 38400: out = B38400; return true;
    case 57600: out = B57600; return true;
    case 115200: out = B115200; return true;
    default: return false;
    }
}

bool AcceptedBaud(uint32_t baud)
{
    speed_t unused;
    return ExactBaud(baud, unused) || baud == 14400 || baud == 56000 || baud == 128000 || baud == 256000;
}

}  // namespace

// Rates without a termios constant go through the kernel's free rate.
bool SetFreeBaudRate(int fd, uint32_t baud);

SerialPortClass::~SerialPortClass()
{
    (void)Close();  // a destructor has no one to tell
    delete[] m_buffer;
}

void SerialPortClass::SetError(const char* text)
{
    m_errorText = text;
    if (m_errorText.size() > kMaxErrorText)
        m_errorText.resize(kMaxErrorText);
}

void SerialPortClass::SetSystemError(int code)
{
    SetError(std::strerror(code));
}

bool SerialPortClass::SetBufferSize(uint32_t n)
{
    if (m_bufferSize >= n)
        return true;
    delete[] m_buffer;
    m_buffer = new (std::nothrow) uint8_t[n];
    m_bufferSize = m_buffer ? n : 0;
    return m_buffer != nullptr;
}

std::string SerialPortClass::DevicePath(const char* portName)
{
    if (!portName || !*portName)
        return {};
    const std::string name(portName);
    if (name[0] == '/')
        return name;
    if (name.find('/') != std::string::npos || name == "." || name == "..")
        return {};
    if (name.size() > 3 && QVFC::AsciiEqualNoCase(name.substr(0, 3), "COM")) {
        const std::string digits = name.substr(3);
        if (digits.size() <= 3 && digits.find_first_not_of("0123456789") == std::string::npos) {
            const int n = std::stoi(digits);
            if (n >= 1)
                return "/dev/ttyS" + std::to_string(n - 1);
        }
    }
    return "/dev/" + name;
}

bool SerialPortClass::BuildLineSettings(termios& tio, uint8_t dataBits, uint8_t stopBits, uint8_t parity)
{
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | PARMRK | IGNPAR);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS | CMSPAR | HUPCL);
    tio.c_cflag |= CLOCAL | CREAD;
    bool ok = true;
    switch (dataBits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    case 8: tio.c_cflag |= CS8; break;
    default: ok = false; break;
    }
    if (stopBits == 2)
        tio.c_cflag |= CSTOPB;
    switch (parity) {
    case 0: break;
    case 1: tio.c_cflag |= PARENB | PARODD; break;
    case 2: tio.c_cflag |= PARENB; break;
    case 3: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: tio.c_cflag |= PARENB | CMSPAR; break;
    default: ok = false; break;
    }
    if (parity != 0)
        tio.c_iflag |= INPCK;
    return ok;
}

bool SerialPortClass::Open(const char* portName, uint32_t baudRate, uint8_t dataBits, uint8_t stopBits,
                           uint8_t parity)
{
    if (m_open)
        (void)Close();  // the old port's output was purged; a failed close loses nothing more
    const std::string device = DevicePath(portName);
    if (device.empty())
        return false;

    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetSystemError(errno);
        return false;
    }
    termios tio{};
    if (!::isatty(fd) || ::tcgetattr(fd, &tio) != 0) {
        SetSystemError(ENOTTY);
        ::close(fd);
        return false;
    }
    // Not shared: a second open of the terminal is refused while we hold it.
    ::ioctl(fd, TIOCEXCL);

    if (!AcceptedBaud(baudRate)) {
        SetError("Invalid baud rate");
        ::close(fd);
        return false;
    }
    if (stopBits != 1 && stopBits != 2) {
        SetError("Invalid stop bits");
        ::close(fd);
        return false;
    }

    bool ok = BuildLineSettings(tio, dataBits, stopBits, parity);
    // Reads return at once with what has arrived.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    speed_t speed = B9600;
    const bool exact = ExactBaud(baudRate, speed);
    if (exact) {
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
    }
    int code = EINVAL;
    if (ok) {
        if (::tcsetattr(fd, TCSANOW, &tio) != 0)
            code = errno, ok = false;
        else if (!exact && !SetFreeBaudRate(fd, baudRate))
            code = errno, ok = false;
    }
    if (!ok) {
        SetSystemError(code);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_open = 1;
    m_readPending = 0;
    return true;
}

bool SerialPortClass::ReadNow(void* buffer, uint32_t& count, bool& nothing)
{
    nothing = false;
    const ssize_t n = ::read(m_fd, m_buffer, count);
    if (n > 0) {
        std::memcpy(buffer, m_buffer, static_cast<size_t>(n));
        count = static_cast<uint32_t>(n);
        return true;
    }
    count = 0;
    if (n == 0 || errno == EAGAIN || errno == EINTR) {
        nothing = true;
        return true;
    }
    SetSystemError(errno);
    return false;
}

bool SerialPortClass::Read(void* buffer, uint32_t& count)
{
    m_errorText.clear();
    if (!m_buffer) {
        SetError("No buffer allocated");
        return false;
    }
    if (count > m_bufferSize)
        count = m_bufferSize;
    if (!m_open) {
        SetError("Port not open");
        return false;
    }
    bool nothing = false;
    if (m_readPending) {
        // Wait only for what is left of the pending read's time-out: a tick
        // that comes later finds it over and is not held.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            m_pendingSince + kReadTimeOut - std::chrono::steady_clock::now());
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
        if (ready == 0) {
            m_readPending = 0;
            count = 0;
            return true;
        }
        if (ready < 0 && errno == EINTR) {
            count = 0;
            return true;
        }
        if (ready < 0) {
            SetError("Comms error");
            return false;
        }
        const bool ok = ReadNow(buffer, count, nothing);
        if (ok && !nothing)
            m_readPending = 0;
        return ok;
    }
    const bool ok = ReadNow(buffer, count, nothing);
    if (ok && nothing) {
        m_readPending = 1;
        m_pendingSince = std::chrono::steady_clock::now();
    }
    return ok;
}

void SerialPortClass::Purge()
{
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIOFLUSH);
}

bool SerialPortClass::Close()
{
    if (!m_open)
        return true;
    Purge();
    bool ok = true;
    if (::close(m_fd) != 0) {
        SetSystemError(errno);
        ok = false;
    }
    m_fd = -1;
    m_open = 0;
    m_readPending = 0;
    return ok;
}

SerialPortClass& GetSerialPort()
{
    static SerialPortClass port;
    return port;
}

// ---- FolderPath

namespace {

constexpr size_t kMaxPath = 259;

bool IsNetworkPath(const std::string& p)
{
    return p.size() > 4 && p[0] == '\\' && p[1] == '\\' && IsAlnum(p[2]);
}

// The end of "\\server\" (the position after its backslash), or npos when
// the server name is not well formed or nothing follows.
size_t ServerEnd(const std::string& p)
{
    const size_t slash = p.find('\\', 2);
    if (slash == std::string::npos || slash + 1 >= p.size())
        return std::string::npos;
    if (p.substr(2, slash - 2).find_first_of("/|<>*?\"") != std::string::npos)
        return std::string::npos;
    return slash + 1;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

FolderPath::FolderPath(const char* path, int32_t)
{
    if (path && std::strlen(path) <= kMaxPath && IsValidPath(path))
        m_path = path;
    m_errorText.clear();
}

bool FolderPath::IsValidPath(const char* path)
{
    const std::string p = path ? path : "";
    if (IsNetworkPath(p))
        return ServerEnd(p) != std::string::npos;
    if (!p.empty() && p[0] == '/')
        return true;
    if (p.empty() || !IsAlpha(p[0])) {
        m_errorText = "Invalid drive letter";
        return false;
    }
    if (p.size() < 2 || p[1] != ':') {
        m_errorText = "Expected ':' after drive letter";
        return false;
    }
    if (p.size() < 3 || (p[2] != '\\' && p[2] != '/')) {
        m_errorText = "Expected '\\' after ':'";
        return false;
    }
    return true;
}

bool FolderPath::Create()
{
    if (m_path.empty()) {
        m_errorText = "Invalid path";
        return false;
    }
    if (Exists(m_path))
        return true;
    // Only this system's own paths can be made here; drive and network
    // paths name places it does not have.
    if (m_path[0] != '/') {
        m_errorText = "Could not create directory: " + m_path;
        return false;
    }
    for (size_t at = 1; at <= m_path.size(); ++at) {
        if (at < m_path.size() && m_path[at] != '/')
            continue;
        const std::string part = m_path.substr(0, at);
        if (!Exists(part) && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            m_errorText = "Could not create directory: " + part;
            return false;
        }
    }
    return true;
}

// ---- text utilities

std::optional<size_t> FindNoCase(const std::string& text, const std::string& part)
{
    if (part.empty())
        return 0;
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (QVFC::AsciiEqualNoCase(std::string_view(text).substr(i, part.size()), part))
            return i;
    }
    return std::nullopt;
}

bool SameFileName(const std::string& path, const std::string& name, bool withExtension)
{
    const size_t slash = path.find_last_of("\\/");
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!withExtension) {
        const size_t dot = file.rfind('.');
        if (dot != std::string::npos)
            file.resize(dot);
    }
    return QVFC::AsciiEqualNoCase(file, name);
}

bool CopyPath(std::string& destination, const std::string& path)
{
    if (path.size() < kMaxPath) {
        destination = path;
        return true;
    }
    destination.clear();
    return false;
}

void OpenStream(std::fstream& stream, const std::string& path, std::ios_base::openmode mode)
{
    const bool exists = QVFC::PathExists(path);
    if ((mode & std::ios_base::in) && !exists)
        std::ofstream(path, std::ios_base::out | std::ios_base::binary).close();
    if (exists)
        mode |= std::ios_base::in;
    stream.open(path, mode);
}
