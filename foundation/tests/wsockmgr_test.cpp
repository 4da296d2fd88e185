/*
 * Checks the socket manager, its error texts, datagram sockets and host name lookup, using real
 * sockets on the loopback interface and substitute lookup functions. The tests share process-wide
 * state: one manager object, one installed lookup function and a last error kept per thread. They
 * therefore reset or restore what they depend on, and read an error on the thread that caused it.
 */
#include "foundation/wsockmgr.h"

#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <poll.h>

TEST(WinsockMgr, StartsOnceAndForwards)
{
    // Drops any manager left by earlier tests, so that the load count below starts from a fresh
    // object.
    DeleteWinsockManager();
    WinsockMgrClass* manager = GetWinsockManager();
    EXPECT_EQ(GetWinsockManager(), manager);
    ASSERT_TRUE(manager->Start());
    ASSERT_TRUE(manager->Start());
    EXPECT_EQ(manager->GetLoadCount(), 1u);
    // The parentheses keep a function-like macro named htons from expanding here. The expected
    // swap, 0x1234 to 0x3412, holds on a little-endian host.
    EXPECT_EQ((manager->htons)(0x1234), 0x3412);
    EXPECT_EQ((manager->ntohs)(0x3412), 0x1234);
    EXPECT_EQ(manager->inet_addr("127.0.0.1"), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(manager->inet_addr("not an address"), INADDR_NONE);
    manager->Stop();
    EXPECT_FALSE(manager->IsStarted());
    ASSERT_TRUE(manager->Start());
    // Stop leaves the count alone, so a start after a stop raises it from 1 to 2.
    EXPECT_EQ(manager->GetLoadCount(), 2u);
    DeleteWinsockManager();
}

TEST(LSocketException, TextCarriesCodeName)
{
    // The one-argument constructor below takes its code from this thread's last error.
    GetWinsockManager()->WSASetLastError(10061);
    const QVFC::LSocketException refused("Connect failed: ");
    EXPECT_EQ(refused.GetCode(), 10061);
    EXPECT_EQ(refused.GetText(), "Connect failed: ECONNREFUSED");
    const QVFC::LSocketException unknown("x ", 11001);
    EXPECT_EQ(unknown.GetText(), "x No description available");
    // Both ends of the table and a gap in it.
    EXPECT_STREQ(QVFC::LSocketException::CodeName(10004), "WSAEINTR");
    EXPECT_STREQ(QVFC::LSocketException::CodeName(10112), "WSAEREFUSED");
    EXPECT_STREQ(QVFC::LSocketException::CodeName(10090), "No description available");
    EXPECT_STREQ(QVFC::LSocketException::CodeName(-5), "No description available");
}

namespace {

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

// Two sockets on loopback: a datagram sent by one waits at the other and is
// received with its sender's address; a refused bind keeps the error code.
TEST(DatagramSocket, LoopbackExchange)
{
    DatagramSocketClass receiver, sender;
    ASSERT_TRUE(receiver.Open());
    ASSERT_TRUE(receiver.Open());  // already open
    ASSERT_TRUE(sender.Open());
    // Port 0 lets the system pick a free port; getsockname then tells which one the sender must
    // address.
    ASSERT_EQ(receiver.Bind(Loopback(0)), 0);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ASSERT_EQ(::getsockname(receiver.GetHandle(), reinterpret_cast<sockaddr*>(&bound), &length), 0);
    ASSERT_EQ(sender.Bind(Loopback(0)), 0);

    // The port is taken: a second bind is refused.
    DatagramSocketClass third;
    ASSERT_TRUE(third.Open());
    sockaddr_in same = bound;
    EXPECT_EQ(third.Bind(same), -1);
    // 10048 is what EADDRINUSE is translated to.
    EXPECT_EQ(GetWinsockManager()->WSAGetLastError(), 10048);

    ASSERT_EQ(sender.SendTo("hello", 5, bound), 5);
    // Waits for delivery first, so the IsWaiting check does not race the datagram.
    pollfd p{receiver.GetHandle(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 20000), 1);
    EXPECT_TRUE(receiver.IsWaiting());
    char buffer[16];
    sockaddr_in from{};
    ASSERT_EQ(receiver.ReceiveFrom(buffer, sizeof buffer, from), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));

    {
        qvtest::LogWatch watch;
        // The only datagram has been taken, so the query succeeds with 0 bytes and that case is
        // logged.
        EXPECT_FALSE(receiver.IsWaiting());
        EXPECT_NE(watch.Text().find("DatagramSocketClass::IsWaiting len=0"), std::string::npos);
    }
    EXPECT_EQ(receiver.Close(), 0);
    EXPECT_EQ(receiver.Close(), -1);
    {
        qvtest::LogWatch watch;
        // The handle is now -1: the query fails with EBADF, 10009, which is reported as 10038,
        // ENOTSOCK.
        EXPECT_FALSE(receiver.IsWaiting());
        EXPECT_NE(watch.Text().find("DatagramSocketClass::IsWaiting() Socket error: ENOTSOCK"), std::string::npos);
    }
}

namespace {
int g_lookups = 0;
bool CountingLookup(const char*, uint32_t& address)
{
    ++g_lookups;
    address = htonl(0x0A000001);
    return true;
}
bool FailingLookup(const char*, uint32_t&)
{
    return false;
}
}  // namespace

TEST(ResolveAddress, NumericNamesAndFailures)
{
    g_lookups = 0;
    const HostLookupFn previous = SetHostLookup(&CountingLookup);
    EXPECT_EQ(ResolveAddress("192.168.1.20"), htonl(0xC0A80114));
    // Numeric text is converted directly, without calling the lookup.
    EXPECT_EQ(g_lookups, 0);
    EXPECT_EQ(ResolveAddress("reporter.example"), htonl(0x0A000001));
    EXPECT_EQ(g_lookups, 1);

    SetHostLookup(&FailingLookup);
    try {
        ResolveAddress("nowhere.example");
        ADD_FAILURE() << "no exception";
    } catch (const QVFC::LSocketException& e) {
        EXPECT_EQ(e.GetCode(), 11001);
        EXPECT_EQ(e.GetText(), "Error obtaining ip address : No description available");
    }
    // The lookup is global; left in place, the failing one would affect later callers in this
    // process.
    SetHostLookup(previous);
}
