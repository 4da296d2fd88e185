// A zipped HTML report that the remote access server made, unpacked beside
// the HTML path the user chose: the report page (the member whose name ends
// in ".html", letter case kept) becomes that path, every other member goes
// below its folder under its own name (folders inside the name made as
// needed). Files are written beside their targets and put in place
// together once every member is read (the page last): a report that cannot
// be written, or one past the bounds below, changes no file, and the page
// the user had stays.
//
// Member names are outside input: a name that is absolute, holds "..", or a
// drive is not written, and the extraction answers false; so does a damaged
// member, whose file is not written. The others are put in place. Names
// are matched without case against the files already in the folder, whose
// listing is read once, so each member costs no reading of the folder.
//
// Threads: one caller at a time per object. Failures are logged as
// warnings and answered with false; nothing throws but std::bad_alloc.
#pragma once

#include <cstdint>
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
    // Bounds of a report, checked on the members' declared sizes before
    // anything is inflated (and on the bytes as they are written); past
    // one the extraction answers false and writes nothing. A report is a
    // page and the pictures and styles it names: these are far above the
    // largest a case makes and keep a zip that inflates a thousandfold from
    // filling the user's disk.
    // Every member is a file in the user's folder.
    static constexpr int32_t kMaxMembers = 32768;
    // A page of a case's 100,000 annotations is some tens of MiB.
    static constexpr uint32_t kMaxMemberBytes = uint32_t(256) << 20;
    // All files together, what the extraction may take of the disk.
    static constexpr uint64_t kMaxTotalBytes = uint64_t(512) << 20;

    explicit CReportHtmlUnZipper(const std::string& zipPath) : CReportHtmlZipBase(zipPath) {}

    bool Run(const std::string& path) override { return ExtractZipToClientHTMLPath(path); }
    // Extracts once: a second call answers true without reading the zip.
    bool ExtractZipToClientHTMLPath(const std::string& htmlPath) override;
    bool Reserved(const std::string& /*path*/) override { return false; }
};

// An unzipper for the zip file at zipPath; none when memory runs out.
std::unique_ptr<CReportHtmlUnZipper> CreateReportHtmlUnZipper(const std::string& zipPath);
