#include "samples/samplebundle.h"

#include "bundle/bundlemanager.h"
#include "bundle/datafolder.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "bundle/translinks.h"
#include "util/settings.h"

#include <tiffio.h>

#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr char kTranscriptGuid[] = "6b1f0c2e-5d7a-4e93-8a41-2f0b9c7d3e15";
constexpr char kExhibitGuid[] = "c4e2a9d1-7b36-4f08-9e5a-18d3b6f0a7c2";
constexpr char kLocatorGuid[] = "e8a71f35-0c94-4b2d-a6e3-5f19d2c8b407";

// A letter-size page at 100 dpi, 1 bit: ruled "text" lines and a box.
bool WriteExhibitImage(const std::string& path)
{
    const uint32_t width = 850, height = 1100;
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 100.0);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 100.0);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> row((width + 7) / 8);
    bool ok = true;
    for (uint32_t y = 0; y < height && ok; ++y) {
        std::fill(row.begin(), row.end(), 0);
        auto set = [&row](uint32_t x) { row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); };
        const bool frame = (y >= 60 && y < 64) || (y >= 1036 && y < 1040);
        for (uint32_t x = 60; x < width - 60; ++x) {
            if (frame || ((x < 64 || x >= width - 64) && y >= 60 && y < 1040))
                set(x);
        }
        // Lines of "text": words of varying width every 30 rows.
        if (y > 120 && y < 1000 && (y % 30) < 8) {
            uint32_t x = 100;
            uint32_t seed = y * 2654435761u;
            while (x < width - 120) {
                seed = seed * 1103515245u + 12345u;
                uint32_t word = 20 + (seed >> 16) % 70;
                for (uint32_t i = 0; i < word && x + i < width - 100; ++i)
                    set(x + i);
                x += word + 14;
            }
        }
        ok = TIFFWriteScanline(tiff, row.data(), y, 0) >= 0;
    }
    TIFFClose(tiff);
    return ok;
}

bool LinkTranscriptToExhibit(CBundleManager& manager, const CContentId& transcript)
{
    std::unique_ptr<CTranscriptLinkList> list;
    if (!manager.GetTranscriptLinkList(transcript, list, true))
        return false;
    const std::string path = manager.GetTranscriptLinksPath(transcript);
    list.reset();
    CTranscriptLinkList links;
    CTranscriptLinks set;
    set.SetGuid(kTranscriptGuid);
    // page index, first line, last line, last column: over one to three
    // lines, on early pages where the reader sees them first.
    const int spans[][4] = {{1, 3, 3, 40}, {2, 5, 7, 20}, {4, 10, 11, 60}, {9, 1, 2, 30}};
    for (const auto& span : spans) {
        CTranscriptLink link;
        link.SetExhibitId(kExhibitGuid);
        link.SetStartPoint(CTranscriptPoint(span[0], span[1], 0));
        link.SetEndPoint(CTranscriptPoint(span[0], span[2], span[3]));
        if (!set.AddLink(link))
            return false;
    }
    return links.AddLinks(set) && links.SaveAs(path);
}

}  // namespace

bool WriteSampleBundle(const std::string& folder,
                       const std::function<bool(const std::string& folder, const std::string& name)>& writeTranscript)
{
    if (!SettingsRootKeyPath())
        SetSettingsRootKeyPath(std::string(kMainProgramSettingsRoot));
    const std::string data = folder + "/bundle-data";
    mkdir(data.c_str(), 0700);
    SetBundleDataFolder(data);

    CBundleManager* manager = CBundleManager::GetInstance();
    if (!manager)
        return false;
    bool ok = false;
    do {
        const std::string work = manager->GetWorkingFolder();
        CPubBundle* bundle = manager->GetCurrentBundle();
        if (work.empty() || !bundle)
            break;

        CCaseDescriptor descriptor;
        descriptor.strPlaintiff = "Harriet Vell";
        descriptor.strDefendant = "Marrow Freight Limited";
        descriptor.strCaseName = "Vell v. Marrow Freight Limited";
        descriptor.strNumber = "SC-2024-0117";
        descriptor.strType = "Civil";
        bundle->SetCaseDescriptor(descriptor);
        bundle->SetShowCoverPage(true);

        CPubBundleTranscript transcript;
        transcript.strGuid = kTranscriptGuid;
        transcript.nPID = 0;
        transcript.strName = "Deposition of Harriet Vell";
        transcript.strType = "Deposition";
        transcript.strPath = std::string(".\\Transcripts\\") + kTranscriptGuid + ".ptx";
        transcript.strPathType = "RELATIVE";
        transcript.date = COleDateTime(2024, 6, 11, 9, 30, 0);
        if (!writeTranscript(manager->GetTranscriptsFolder(), std::string(kTranscriptGuid) + ".ptx") ||
            !bundle->AddTranscript(transcript))
            break;

        const std::string image = folder + "/sample-exhibit.tif";
        const std::string pex = manager->GetExhibitsFolder() + "/" + kExhibitGuid + ".pex";
        CPexAuxData aux;
        const bool built = WriteExhibitImage(image) &&
                           CPEXFileFactory::ConstructImagePEXFileFromFile(pex, image, &aux, 1, {}) == kPexBuildOk;
        std::remove(image.c_str());
        if (!built)
            break;
        CPubBundleExhibit exhibit;
        exhibit.strGuid = kExhibitGuid;
        exhibit.strExhibitName = "Exhibit 4";
        exhibit.strExhibitTitle = "Bill of Lading";
        exhibit.strExhibitNum = "4";
        exhibit.date = COleDateTime(2024, 6, 11, 9, 30, 0);
        CPubBundleLocator locator;
        locator.strGuid = kLocatorGuid;
        locator.strPath = std::string(".\\Exhibits\\") + kExhibitGuid + ".pex";
        locator.strPathType = "RELATIVE";
        exhibit.AddLocator(locator);
        if (!bundle->AddExhibit(exhibit))
            break;

        if (!LinkTranscriptToExhibit(*manager, CContentId(0, kTranscriptGuid)))
            break;

        bundle->SetPTZFileName(folder + "/sample-bundle.ptz");
        ok = manager->SaveCurrentBundle(false);
    } while (false);
    CBundleManager::DeleteInstance();
    return ok;
}
