// A certifier for tests, made with the openssl tool: a certifier's root
// certificate (the trust file), a signer's certificate issued by it, and a
// stranger's self-issued one; signed records are CMS messages made by
// `openssl cms -sign`, so the reader is checked against an outside writer.
#pragma once

#include "testsupport/tool.h"

#include <optional>
#include <string>
#include <vector>

namespace qvtest {

class TestCertifier {
public:
    // signerName: the common name of the signer's certificate.
    explicit TestCertifier(const std::string& signerName = "Ann Reporter") : m_dir("certifier-")
    {
        const std::string d = m_dir.Path() + "/";
        const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        auto req = [&](std::vector<std::string> args) {
            std::vector<std::string> all = {"openssl", "req"};
            all.insert(all.end(), ec.begin(), ec.end());
            all.insert(all.end(), args.begin(), args.end());
            return RunTool(all).has_value();
        };
        m_ok = req({"-x509", "-days", "3650", "-subj", "/CN=Test Certifier", "-keyout", d + "ca.key", "-out",
                    d + "ca.pem"}) &&
               req({"-subj", "/CN=" + signerName, "-keyout", d + "signer.key", "-out", d + "signer.csr"}) &&
               RunTool({"openssl", "x509", "-req", "-in", d + "signer.csr", "-CA", d + "ca.pem", "-CAkey",
                        d + "ca.key", "-set_serial", "2", "-days", "3650", "-out", d + "signer.pem"})
                   .has_value() &&
               req({"-x509", "-days", "3650", "-subj", "/CN=" + signerName, "-keyout", d + "stranger.key", "-out",
                    d + "stranger.pem"});
    }

    bool Ok() const { return m_ok; }
    std::string TrustFile() const { return m_dir.Path() + "/ca.pem"; }

    enum class Signer { Issued, IssuedWithoutCertificate, Stranger };
    // The DER CMS message with record as its content; empty on failure.
    std::vector<uint8_t> Sign(const std::string& record, Signer signer = Signer::Issued) const
    {
        const std::string d = m_dir.Path() + "/";
        const std::string who = signer == Signer::Stranger ? "stranger" : "signer";
        std::vector<std::string> args = {"openssl", "cms",  "-sign", "-binary", "-nodetach", "-outform", "DER",
                                         "-signer", d + who + ".pem", "-inkey", d + who + ".key"};
        if (signer == Signer::IssuedWithoutCertificate)
            args.push_back("-nocerts");
        const std::optional<Bytes> out = RunTool(args, Bytes(record.begin(), record.end()));
        return out ? *out : std::vector<uint8_t>();
    }

private:
    TempDir m_dir;
    bool m_ok = false;
};

}  // namespace qvtest
