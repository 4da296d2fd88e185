// Our request and a generated reply, checked against Wireshark's SLP
// dissector ("srvloc"): both go into a small capture file (raw IPv4/UDP,
// headers written here) which tshark decodes. Skipped when tshark is absent.
#include "platform/slp/slp_wire.h"
#include "platform/slp/tests/slp_test_support.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qvslp;

namespace {

namespace fs = std::filesystem;

void Le32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Le16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Be16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

struct Packet {
    uint32_t src, dst;  // host order
    uint16_t sport, dport;
    std::vector<uint8_t> payload;
};

// Classic pcap, link type 101 (raw IP): global header, then per packet a
// record header, an IPv4 header with its checksum and a UDP header
// (checksum 0: none, allowed over IPv4).
std::vector<uint8_t> Pcap(const std::vector<Packet>& packets)
{
    std::vector<uint8_t> out;
    Le32(out, 0xA1B2C3D4);
    Le16(out, 2);
    Le16(out, 4);
    Le32(out, 0);
    Le32(out, 0);
    Le32(out, 65535);
    Le32(out, 101);
    uint32_t second = 1700000000;
    for (const auto& p : packets) {
        const uint32_t udpLength = 8 + static_cast<uint32_t>(p.payload.size());
        const uint32_t ipLength = 20 + udpLength;
        std::vector<uint8_t> ip;
        ip.insert(ip.end(), {0x45, 0});
        Be16(ip, ipLength);
        Be16(ip, 1);  // identification
        Be16(ip, 0x4000);  // don't fragment
        ip.insert(ip.end(), {64, 17, 0, 0});
        Be16(ip, p.src >> 16);
        Be16(ip, p.src & 0xFFFF);
        Be16(ip, p.dst >> 16);
        Be16(ip, p.dst & 0xFFFF);
        uint32_t sum = 0;
        for (size_t i = 0; i < ip.size(); i += 2)
            sum += (uint32_t(ip[i]) << 8) | ip[i + 1];
        while (sum >> 16)
            sum = (sum & 0xFFFF) + (sum >> 16);
        const uint32_t checksum = ~sum & 0xFFFF;
        ip[10] = static_cast<uint8_t>(checksum >> 8);
        ip[11] = static_cast<uint8_t>(checksum);
        Be16(ip, p.sport);
        Be16(ip, p.dport);
        Be16(ip, udpLength);
        Be16(ip, 0);
        ip.insert(ip.end(), p.payload.begin(), p.payload.end());

        Le32(out, second++);
        Le32(out, 0);
        Le32(out, ipLength);
        Le32(out, ipLength);
        out.insert(out.end(), ip.begin(), ip.end());
    }
    return out;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::stringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

}  // namespace

TEST(Tshark, DissectorAgreesWithOurMessages)
{
    if (!qvtest::ToolAvailable("tshark"))
        GTEST_SKIP() << "tshark is not installed";

    wire::SrvRqst request;
    request.xid = 0xBEEF;
    request.multicast = true;
    request.prList = "10.0.0.7,10.0.0.8";
    request.serviceType = "service:quovella-repo";
    request.scopeList = "DEFAULT,LAW";
    request.predicate = "(version>=2)";
    std::vector<uint8_t> rqst;
    ASSERT_TRUE(wire::BuildSrvRqst(request, rqst));

    const std::vector<wire::UrlEntry> entries = {{600, "service:quovella-repo://10.0.0.7:3050/cases"},
                                                 {1200, "service:quovella-repo://[::1]/"}};
    // The dissector reads an authentication block only up to its SPI, so
    // ours carry no structured authenticator here.
    const auto rply = test::EncodeSrvRply(0xBEEF, 0, entries, 0, "en", true, 0);
    // Our reader and the dissector must read the same reply.
    wire::SrvRply parsed;
    ASSERT_EQ(wire::ParseSrvRply(rply.data(), rply.size(), parsed), wire::ReplyParse::Ok);
    ASSERT_EQ(parsed.entries.size(), 2u);
    const auto error = test::EncodeSrvRply(0xBEF0, 4, {});

    const uint32_t ua = 0x7F000001, sa = 0x0A000007, group = 0xEFFFFFFD;
    qvtest::TempDir tempDir("slp_tshark_");
    ASSERT_FALSE(tempDir.Path().empty());
    const fs::path dir = tempDir.Path();
    const fs::path file = dir / "slp.pcap";
    {
        const auto bytes = Pcap({{ua, group, 50000, 427, rqst}, {sa, ua, 427, 50000, rply}, {sa, ua, 427, 50000, error}});
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    const char* fields[] = {"srvloc.version",         "srvloc.function",         "srvloc.pktlen",
                            "srvloc.xid",             "srvloc.langtag",          "srvloc.flags_v2.reqmulti",
                            "srvloc.srvreq.prlist",   "srvloc.srvreq.srvtypelist",   "srvloc.srvreq.scopelist",
                            "srvloc.srvreq.predicate", "srvloc.srvreq.slpspilen", "srvloc.errv2",
                            "srvloc.srvreq.urlcount", "srvloc.url.lifetime",     "srvloc.url.url",
                            "srvloc.url.numauths",    "_ws.malformed"};
    std::vector<std::string> args = {"tshark", "-n", "-r", file.string(), "-T", "fields",
                                     "-E", "separator=/t", "-E", "aggregator=|", "-E", "occurrence=a"};
    for (const char* f : fields) {
        args.push_back("-e");
        args.push_back(f);
    }
    const auto output = qvtest::RunToolText(args);
    if (std::getenv("QUOVELLA_KEEP_PCAP"))
        tempDir.Keep();
    ASSERT_TRUE(output) << "tshark failed";

    const auto lines = Split(*output, '\n');
    ASSERT_GE(lines.size(), 3u) << *output;
    auto row = [&](size_t i) {
        auto cells = Split(lines[i], '\t');
        cells.resize(std::size(fields));
        return cells;
    };

    const auto q = row(0);
    EXPECT_EQ(q[0], "2");
    EXPECT_EQ(q[1], "1");
    EXPECT_EQ(q[2], std::to_string(rqst.size()));
    EXPECT_EQ(q[3], std::to_string(0xBEEF));
    EXPECT_EQ(q[4], "en");
    EXPECT_EQ(q[5], "1");
    EXPECT_EQ(q[6], "10.0.0.7,10.0.0.8");
    EXPECT_EQ(q[7], "service:quovella-repo");
    EXPECT_EQ(q[8], "DEFAULT,LAW");
    EXPECT_EQ(q[9], "(version>=2)");
    EXPECT_EQ(q[10], "0");
    EXPECT_EQ(q[16], "");

    const auto r = row(1);
    EXPECT_EQ(r[0], "2");
    EXPECT_EQ(r[1], "2");
    EXPECT_EQ(r[2], std::to_string(rply.size()));
    EXPECT_EQ(r[3], std::to_string(0xBEEF));
    EXPECT_EQ(r[4], "en");
    EXPECT_EQ(r[11], "0");
    EXPECT_EQ(r[12], "2");
    EXPECT_EQ(r[13], std::to_string(parsed.entries[0].lifetime) + "|" + std::to_string(parsed.entries[1].lifetime));
    EXPECT_EQ(r[14], parsed.entries[0].url + "|" + parsed.entries[1].url);
    EXPECT_EQ(r[15], "1|1");
    EXPECT_EQ(r[16], "");

    const auto e = row(2);
    EXPECT_EQ(e[1], "2");
    EXPECT_EQ(e[11], "4");
    EXPECT_EQ(e[16], "");
}
