// The internet feed's datagram sockets.
//
// WinsockMgrClass: the process-wide owner of the socket library
// (GetWinsockManager). The system's sockets need no loading, so Start only
// marks the library started (counting it, once per Start that found it
// stopped); the forwarders call the system's sockets and keep the calling
// thread's last error in the Windows Sockets numbering (WSAGetLastError).
// DatagramSocketClass: one IPv4 UDP socket. LSocketException: a socket error
// with its code and the code's name. ResolveAddress: a host name or dotted
// address as an IPv4 address.
//
// Threads: the manager's last error is per thread; everything else is used
// from one thread. Only ResolveAddress throws.
#pragma once

#include "foundation/lexception.h"

#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

namespace QVFC {

class LSocketException : public LSystemException {
public:
    // The code is the calling thread's last socket error.
    explicit LSocketException(const char* text);
    LSocketException(const char* text, int32_t code);
    LSocketException(const LSocketException&) = default;

    // "ECONNREFUSED" for 10061; "No description available" for a code
    // without a name.
    static const char* CodeName(int32_t code);
};

}  // namespace QVFC

class WinsockMgrClass {
public:
    // Error numbers of the socket library that the system has no errno for.
    static constexpr int32_t kHostNotFound = 11001;

    WinsockMgrClass() = default;
    WinsockMgrClass(const WinsockMgrClass&) = delete;
    WinsockMgrClass& operator=(const WinsockMgrClass&) = delete;
    virtual ~WinsockMgrClass();

    bool Start();
    void Stop();
    bool IsStarted() const { return m_started != 0; }
    // How many times the library was started from stopped.
    uint32_t GetLoadCount() const { return m_loads; }

    int WSACleanup();
    int WSAGetLastError() const;
    void WSASetLastError(int code);
    // Asks for version 1.1 (0x0101); answers 0.
    int WSAStartup(uint16_t version);
    int bind(int s, const sockaddr* address, socklen_t length);
    int closesocket(int s);
    // Parenthesised: the C library may define htons and ntohs as macros;
    // callers write (manager->htons)(x).
    uint16_t(htons)(uint16_t value) const;
    // INADDR_NONE for a text that is not a dotted address.
    uint32_t inet_addr(const char* text) const;
    int ioctlsocket(int s, unsigned long command, uint32_t* argument);
    uint16_t(ntohs)(uint16_t value) const;
    int recvfrom(int s, void* buffer, int length, int flags, sockaddr* from, socklen_t* fromLength);
    int sendto(int s, const void* bytes, int length, int flags, const sockaddr* to, socklen_t toLength);
    int socket(int family, int type, int protocol);

    // The Windows Sockets number of an errno value (the value itself when it
    // has none).
    static int32_t FromErrno(int code);

private:
    // A failed call (-1): keeps errno as the thread's last error.
    int Failed(int result);

    uint8_t m_started = 0;
    uint32_t m_loads = 0;
};

// Created on first call.
WinsockMgrClass* GetWinsockManager();
// Deletes the manager (the feed manager does at its end); a later call of
// GetWinsockManager makes a new one.
void DeleteWinsockManager();

class DatagramSocketClass {
public:
    DatagramSocketClass() = default;
    DatagramSocketClass(const DatagramSocketClass&) = delete;
    DatagramSocketClass& operator=(const DatagramSocketClass&) = delete;
    virtual ~DatagramSocketClass();

    bool Open();
    // The close result, or -1 when it was closed.
    [[nodiscard]] int Close();
    int Bind(const sockaddr_in& address);
    // Bytes received or -1; sender gets the peer's address.
    int ReceiveFrom(void* buffer, int size, sockaddr_in& sender);
    int SendTo(const void* bytes, int length, const sockaddr_in& address);
    // Whether bytes wait to be read; logs a socket error or nothing waiting.
    bool IsWaiting();
    int GetHandle() const { return m_socket; }

private:
    int m_socket = -1;
};

// A host look-up: true with the first IPv4 address (network order).
using HostLookupFn = bool (*)(const char* name, uint32_t& address);
// Replaces the look-up (null: the system's); answers the previous one.
HostLookupFn SetHostLookup(HostLookupFn lookup);

// The dotted form when name is one, else the first address of a look-up.
// Throws LSocketException("Error obtaining ip address : ") when the look-up
// fails.
uint32_t ResolveAddress(const char* name);
