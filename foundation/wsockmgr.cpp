/*
 * Wraps the system's socket calls in a Winsock-style interface and builds datagram sockets and
 * name resolution on it. A failing call has its errno translated to a Winsock number and stored
 * per thread, where WSAGetLastError and the one-argument LSocketException constructor pick it up.
 * DatagramSocketClass owns one descriptor and goes through the shared manager, which is created on
 * first use. ResolveAddress tries numeric text first, then a replaceable lookup function, and
 * reports failure by throwing.
 */
#include "foundation/wsockmgr.h"

#include "base/sdlogger.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <memory>
#include <netdb.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace QVFC {

namespace {

struct CodeNameEntry {
    int32_t offset;  // code - 10000
    const char* name;
};

// Must stay sorted by ascending offset, because CodeName searches it by bisection; an entry out of
// order could make names unfindable.
constexpr CodeNameEntry kCodeNames[] = {
    {4, "WSAEINTR"}, {9, "WSAEBADF"}, {13, "WSAEACCES"}, {14, "WSAEFAULT"}, {22, "WSAEINVAL"},
    {24, "WSAEMFILE"}, {35, "EWOULDBLOCK"}, {36, "EINPROGRESS"}, {37, "EALREADY"}, {38, "ENOTSOCK"},
    {39, "EDESTADDRREQ"}, {40, "EMSGSIZE"}, {41, "EPROTOTYPE"}, {42, "ENOPROTOOPT"},
    {43, "EPROTONOSUPPORT"}, {44, "ESOCKTNOSUPPORT"}, {45, "EOPNOTSUPP"}, {46, "EPFNOSUPPORT"},
    {47, "EAFNOSUPPORT"}, {48, "EADDRINUSE"}, {49, "EADDRNOTAVAIL"}, {50, "ENETDOWN"},
    {51, "ENETUNREACH"}, {52, "ENETRESET"}, {53, "ECONNABORTED"}, {54, "ECONNRESET"}, {55, "ENOBUFS"},
    {56, "EISCONN"}, {57, "ENOTCONN"}, {58, "ESHUTDOWN"}, {59, "ETOOMANYREFS"}, {60, "ETIMEDOUT"},
    {61, "ECONNREFUSED"}, {62, "ELOOP"}, {63, "ENAMETOOLONG"}, {64, "EHOSTDOWN"}, {65, "EHOSTUNREACH"},
    {66, "ENOTEMPTY"}, {67, "EPROCLIM"}, {68, "EUSERS"}, {69, "EDQUOT"}, {70, "ESTALE"}, {71, "EREMOTE"},
    {91, "WSASYSNOTREADY"}, {92, "WSAVERNOTSUPPORTED"}, {93, "WSANOTINITIALISED"}, {101, "WSAEDISCON"},
    {102, "WSAENOMORE"}, {103, "WSAECANCELLED"}, {104, "WSAEINVALIDPROCTABLE"},
    {105, "WSAEINVALIDPROVIDER"}, {106, "WSAEPROVIDERFAILEDINIT"}, {107, "WSASYSCALLFAILURE"},
    {108, "WSASERVICE_NOT_FOUND"}, {109, "WSATYPE_NOT_FOUND"}, {110, "WSA_E_NO_MORE"},
    {111, "WSA_E_CANCELLED"}, {112, "WSAEREFUSED"},
};

// Each thread sees only its own last error, so a failure on one thread does not overwrite the code
// another is about to read.
thread_local int t_lastError = 0;

}  // namespace

LSocketException::LSocketException(const char* text)
    : LSocketException(text, GetWinsockManager()->WSAGetLastError())
{
}

// A null text counts as empty. The code's name is appended directly, so the caller's text has to
// bring its own separator, as in "Connect failed: ".
LSocketException::LSocketException(const char* text, int32_t code) : LSystemException(EmptyTag{})
{
    m_code = code;
    m_text = LString(text ? text : "") + CodeName(code);
}

const char* LSocketException::CodeName(int32_t code)
{
    const int32_t offset = code - 10000;
    const auto* end = std::end(kCodeNames);
    // Finds the first entry not below the offset, which need not be a match: 10061 gives 61 and
    // hits ECONNREFUSED, while 10090 gives 90 and lands on 91, so the equality test below rejects
    // it.
    const auto* at = std::lower_bound(std::begin(kCodeNames), end, offset,
                                      [](const CodeNameEntry& e, int32_t v) { return e.offset < v; });
    return at != end && at->offset == offset ? at->name : "No description available";
}

}  // namespace QVFC

// ---- WinsockMgrClass

WinsockMgrClass::~WinsockMgrClass()
{
    Stop();
}

// Repeated calls do not nest: while started, further calls succeed without counting, and a single
// Stop undoes them all. The load count rises only on a change from stopped to started.
bool WinsockMgrClass::Start()
{
    if (m_started)
        return true;
    if (WSAStartup(0x0101) != 0)
        return false;
    ++m_loads;
    m_started = 1;
    return true;
}

void WinsockMgrClass::Stop()
{
    if (!m_started)
        return;
    WSACleanup();
    m_started = 0;
}

int WinsockMgrClass::WSACleanup()
{
    return 0;
}

int WinsockMgrClass::WSAGetLastError() const
{
    return QVFC::t_lastError;
}

void WinsockMgrClass::WSASetLastError(int code)
{
    QVFC::t_lastError = code;
}

// There is no library to load here, so the requested version is ignored and startup succeeds.
int WinsockMgrClass::WSAStartup(uint16_t)
{
    return 0;
}

// Codes without a case pass through unchanged, so a result below 10000 is a plain errno value, for
// which CodeName has no description.
int32_t WinsockMgrClass::FromErrno(int code)
{
    switch (code) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so this case covers both; a second label
    // would not compile.
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    case EUSERS: return 10068;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    case EREMOTE: return 10071;
    default: return code;
    }
}

// Has to wrap the system call directly, since another call in between could change errno. Success
// leaves the previous error in place, so the last error means something only after a failure.
int WinsockMgrClass::Failed(int result)
{
    if (result < 0)
        QVFC::t_lastError = FromErrno(errno);
    return result;
}

int WinsockMgrClass::bind(int s, const sockaddr* address, socklen_t length)
{
    return Failed(::bind(s, address, length));
}

int WinsockMgrClass::closesocket(int s)
{
    return Failed(::close(s));
}

// The parentheses around the name stop a macro called htons from expanding in this definition and
// in the call below.
uint16_t(WinsockMgrClass::htons)(uint16_t value) const
{
    return static_cast<uint16_t>((::htons)(value));
}

uint32_t WinsockMgrClass::inet_addr(const char* text) const
{
    in_addr address{};
    if (!text || ::inet_pton(AF_INET, text, &address) != 1)
        return INADDR_NONE;
    return address.s_addr;
}

int WinsockMgrClass::ioctlsocket(int s, unsigned long command, uint32_t* argument)
{
    // The system call works on a signed int copy; the caller's value is overwritten only when the
    // call succeeds.
    int value = argument ? static_cast<int>(*argument) : 0;
    const int result = Failed(::ioctl(s, command, &value));
    if (result == 0 && argument)
        *argument = static_cast<uint32_t>(value);
    return result;
}

uint16_t(WinsockMgrClass::ntohs)(uint16_t value) const
{
    return static_cast<uint16_t>((::ntohs)(value));
}

int WinsockMgrClass::recvfrom(int s, void* buffer, int length, int flags, sockaddr* from, socklen_t* fromLength)
{
    // Rejected before the cast below, where -1 would turn into a huge unsigned size. The comma
    // expression stores 10022, the code for EINVAL, and returns -1.
    if (length < 0)
        return QVFC::t_lastError = 10022, -1;
    return Failed(static_cast<int>(::recvfrom(s, buffer, static_cast<size_t>(length), flags, from, fromLength)));
}

int WinsockMgrClass::sendto(int s, const void* bytes, int length, int flags, const sockaddr* to, socklen_t toLength)
{
    if (length < 0)
        return QVFC::t_lastError = 10022, -1;
    // MSG_NOSIGNAL makes a broken connection come back as an error instead of raising SIGPIPE,
    // which by default ends the process.
    return Failed(static_cast<int>(::sendto(s, bytes, static_cast<size_t>(length), flags | MSG_NOSIGNAL, to, toLength)));
}

int WinsockMgrClass::socket(int family, int type, int protocol)
{
    // SOCK_CLOEXEC keeps the descriptor from being inherited by a program started through exec.
    return Failed(::socket(family, type | SOCK_CLOEXEC, protocol));
}

namespace {
std::unique_ptr<WinsockMgrClass> g_manager;
}

WinsockMgrClass* GetWinsockManager()
{
    if (!g_manager)
        g_manager = std::make_unique<WinsockMgrClass>();
    return g_manager.get();
}

// Pointers obtained earlier from GetWinsockManager dangle after this; the next call there creates
// a new manager with its own count.
void DeleteWinsockManager()
{
    g_manager.reset();
}

// ---- DatagramSocketClass

DatagramSocketClass::~DatagramSocketClass()
{
    (void)Close();  // a destructor has no one to tell
}

// Opening an open socket keeps the existing descriptor and its binding.
bool DatagramSocketClass::Open()
{
    if (m_socket >= 0)
        return true;
    m_socket = GetWinsockManager()->socket(AF_INET, SOCK_DGRAM, 0);
    return m_socket >= 0;
}

int DatagramSocketClass::Close()
{
    if (m_socket < 0)
        return -1;
    const int result = GetWinsockManager()->closesocket(m_socket);
    // Cleared even if closing failed, so the destructor or a second Close cannot close a number
    // the system may have given to another file meanwhile.
    m_socket = -1;
    return result;
}

int DatagramSocketClass::Bind(const sockaddr_in& address)
{
    return GetWinsockManager()->bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

int DatagramSocketClass::ReceiveFrom(void* buffer, int size, sockaddr_in& sender)
{
    // Tells the system how much room the sender address has; the length it writes back is not
    // passed on.
    socklen_t length = sizeof sender;
    return GetWinsockManager()->recvfrom(m_socket, buffer, size, 0, reinterpret_cast<sockaddr*>(&sender), &length);
}

int DatagramSocketClass::SendTo(const void* bytes, int length, const sockaddr_in& address)
{
    return GetWinsockManager()->sendto(m_socket, bytes, length, 0, reinterpret_cast<const sockaddr*>(&address),
                                       sizeof address);
}

bool DatagramSocketClass::IsWaiting()
{
    WinsockMgrClass* manager = GetWinsockManager();
    uint32_t waiting = 0;
    // FIONREAD puts the number of readable bytes into waiting; the call does not block or consume
    // the datagram.
    if (manager->ioctlsocket(m_socket, FIONREAD, &waiting) != 0) {
        const int code = manager->WSAGetLastError();
        // WSAEFAULT, WSAEINPROGRESS, WSAENOTSOCK, WSAENETDOWN, WSANOTINITIALISED;
        // a closed handle is a bad descriptor here, which the library calls
        // not a socket.
        const int named = code == 10009 ? 10038 : code;
        // Other failures also return false, but without a log entry.
        if (named == 10014 || named == 10036 || named == 10038 || named == 10050 || named == 10093) {
            SDLOG_ERROR(std::string("DatagramSocketClass::IsWaiting() Socket error: ") +
                        QVFC::LSocketException::CodeName(named));
        }
        return false;
    }
    if (waiting == 0) {
        SDLOG_ERROR("DatagramSocketClass::IsWaiting len=0");
        return false;
    }
    return true;
}

// ---- ResolveAddress

namespace {

bool SystemLookup(const char* name, uint32_t& address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return false;
    // The hints limit results to IPv4, which makes this cast valid. The first address is copied
    // out before the list is freed.
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return true;
}

HostLookupFn g_lookup = &SystemLookup;

}  // namespace

// Null reinstates the system lookup, so g_lookup stays callable. The returned previous function
// lets a caller restore it later.
HostLookupFn SetHostLookup(HostLookupFn lookup)
{
    const HostLookupFn previous = g_lookup;
    g_lookup = lookup ? lookup : &SystemLookup;
    return previous;
}

uint32_t ResolveAddress(const char* name)
{
    WinsockMgrClass* manager = GetWinsockManager();
    in_addr numeric{};
    if (name && ::inet_pton(AF_INET, name, &numeric) == 1)
        return numeric.s_addr;
    uint32_t address = 0;
    if (name && *name && g_lookup(name, address))
        return address;
    // Must come before the throw, because the exception reads its code from the last error. Every
    // failure is thus reported as host not found, whatever the lookup met.
    manager->WSASetLastError(WinsockMgrClass::kHostNotFound);
    throw QVFC::LSocketException("Error obtaining ip address : ");
}
