// A zipped HTML report that the remote access server made, unpacked beside
// the HTML path the user chose: the report page (the member whose name ends
// in ".html", letter case kept) becomes that path, every other member goes
// below its folder under its own name (folders inside the name made as
// needed). Each file is written whole or not at all.
//
// Member names are outside input: a name that is absolute, holds "..", or a
// drive is not written, and the extraction answers false.
//
// Threads: one caller at a time per object. Failures are logged as
// warnings and answered with false; nothing throws but std::bad_alloc.
#pragma once

#include <memory>
#include <string>

class ZlibEngineEx;

class IReportHtmlZipUtil {
public:
    virtual ~IReportHtmlZipUtil() = default;
    virtual bool Run(const std::string& path) = 0;
    virtual bool ExtractZipToClientHTMLPath(const std::string& htmlPath) = 0;
    // Not used here; answered false.
    virtual bool Reserved(const std::string& path) = 0;
};

class CReportHtmlZipBase : public IReportHtmlZipUtil {
public:
    explicit CReportHtmlZipBase(const std::string& zipPath);
    ~CReportHtmlZipBase() override;
    CReportHtmlZipBase(const CReportHtmlZipBase&) = delete;
    CReportHtmlZipBase& operator=(const CReportHtmlZipBase&) = delete;

    bool ExtractZipToClientHTMLPath(const std::string& /*htmlPath*/) override { return false; }
    bool Reserved(const std::string& /*path*/) override { return false; }

protected:
    std::unique_ptr<ZlibEngineEx> m_engine;
    std::string m_strExtractFolder;
    std::string m_strHtmlPath;
    std::string m_strZipPath;
};

class CReportHtmlUnZipper : public CReportHtmlZipBase {
public:
    explicit CReportHtmlUnZipper(const std::string& zipPath) : CReportHtmlZipBase(zipPath) {}

    bool Run(const std::string& path) override { return ExtractZipToClientHTMLPath(path); }
    // Extracts once: a second call answers true without reading the zip.
    bool ExtractZipToClientHTMLPath(const std::string& htmlPath) override;
    bool Reserved(const std::string& /*path*/) override { return false; }
};

// An unzipper for the zip file at zipPath; none when memory runs out.
std::unique_ptr<CReportHtmlUnZipper> CreateReportHtmlUnZipper(const std::string& zipPath);
