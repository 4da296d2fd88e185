/*
 * Builds the sample bundle from scratch: its exhibits are drawn or written in code, packed as .pex
 * files, recorded in the current bundle, linked from the two transcripts and saved as one .ptz.
 * WriteSampleBundle drives the rest through the CBundleManager singleton, while the transcripts
 * themselves come from the caller's writeTranscript callback. Order matters: the video step reads
 * back the second transcript's bundle record and file, so it follows AddTranscript, and the links
 * and the save come last. Image exhibits go through AddExhibit, native documents through
 * AddNativeExhibit, and both end in AddExhibitEntry. The helpers return false on failure, which
 * stops the steps after them.
 */
#include "samples/samplebundle.h"

#include "bundle/bundlemanager.h"
#include "bundle/datafolder.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "bundle/translinks.h"
#include "adapters/docview/docviewkit.h"
#include "platform/fs/fs.h"
#include "platform/jbig2/jb2encoder.h"
#include "adapters/pdf/pdfwriter.h"
#include "platform/spawn/spawn.h"
#include "transcript/txfile.h"
#include "transcript/txxml.h"
#include "util/bindata.h"
#include "util/settings.h"
#include "foundation/lxmlescape.h"
#include "video/historicalvideodoc.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Fixed, so that a run repeats the one before. The same text serves as the .ptx file name, the
// bundle record's id and the key of the link set, so these three follow a change here together.
constexpr char kTranscriptGuid[] = "6b1f0c2e-5d7a-4e93-8a41-2f0b9c7d3e15";
constexpr const char* kSecondTranscriptGuid = kSampleVideoTranscriptGuid;  // the filmed one
// The bill of lading, the first entry of kSampleExhibits; the links of both transcripts use it.
constexpr const char* kExhibitGuid = kSampleExhibits[0].guid;

// 1-bit pixels, 1 black, rows packed from the most significant bit.
struct Bitmap {
    // Rows are padded to whole bytes: 850 pixels give (850 + 7) / 8 = 107 bytes, the last one with
    // 6 unused bits that stay 0.
    Bitmap(uint32_t w, uint32_t h) : width(w), height(h), stride((w + 7) / 8), bits(stride * h) {}
    void Set(uint32_t x, uint32_t y)
    {
        // Points outside the page are dropped, so the drawing code may run over an edge. A
        // negative coordinate cast to uint32_t becomes a huge one and is dropped here too.
        if (x < width && y < height)
            bits[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    // Not bounds-checked, unlike Set: y must be below height. The pointer is writable because the
    // TIFF call takes a plain void*.
    uint8_t* Row(uint32_t y) { return bits.data() + y * stride; }

    uint32_t width, height;
    // Must stay declared before bits: members are initialised in declaration order, and the size
    // of bits is computed from stride.
    size_t stride;
    std::vector<uint8_t> bits;
};

// A page of "text" at 100 dpi: a frame, words of varying width every 30
// rows, and marks squares in the top right corner (0: none) so that the
// pages of one exhibit tell themselves apart. salt varies the words.
Bitmap DrawTextPage(uint32_t width, uint32_t height, uint32_t marks, uint32_t salt)
{
    // The sizes are unsigned and margins of up to 120 pixels are subtracted from them, so width
    // and height must be larger than that or the bounds wrap round to huge values.
    Bitmap page(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        // The frame is 4 pixels thick and lies 60 pixels in from each edge. This flag covers its
        // top and bottom bars; the test inside the x loop adds the two sides.
        const bool frame = (y >= 60 && y < 64) || (y >= height - 64 && y < height - 60);
        for (uint32_t x = 60; x < width - 60; ++x) {
            if (frame || ((x < 64 || x >= width - 64) && y >= 60 && y < height - 60))
                page.Set(x, y);
        }
        // Bands are the rows whose number modulo 30 is 0 to 7. Row 120 itself is excluded, so rows
        // 121 to 127 form a cut-off first band and the first full one starts at row 150, which is
        // where TextPageOcr begins.
        if (y > 120 && y < height - 100 && (y % 30) < 8) {
            uint32_t x = 100;
            // The seed depends on the row and salt alone, with nothing carried over from other
            // rows. That lets TextPageOcr work out a row's dashes again without drawing it.
            // Unsigned overflow wraps by definition, so the numbers are the same on every
            // platform. Changing the constants, the start at 100 or the gap of 14 means changing
            // TextPageOcr as well.
            uint32_t seed = y * 2654435761u + salt * 40503u;
            while (x < width - 120) {
                seed = seed * 1103515245u + 12345u;
                // 20 to 89 pixels wide. A dash starts at least 21 pixels before the right limit of
                // width - 100, so even a clipped one keeps the minimum width of 20.
                uint32_t word = 20 + (seed >> 16) % 70;
                for (uint32_t i = 0; i < word && x + i < width - 100; ++i)
                    page.Set(x + i, y);
                x += word + 14;
            }
        }
    }
    // Squares of 20 by 20 pixels, placed from right to left 30 apart: on a page 850 wide the first
    // covers x 750 to 769 and the second 720 to 739. They sit between the top frame bar and the
    // first band, so they touch neither.
    for (uint32_t m = 0; m < marks; ++m)
        for (uint32_t y = 76; y < 96; ++y)
            for (uint32_t x = 0; x < 20; ++x)
                page.Set(width - 100 - m * 30 + x, y);
    return page;
}

// Rings as of stamps pressed on the page, then a few lines of text below.
Bitmap DrawSealPage(uint32_t width, uint32_t height, uint32_t page)
{
    // The text page is drawn first and the rings are added over it, since Set can only turn pixels
    // black. The salt of 100 + page keeps these words apart from those of the other exhibits,
    // which use 0 to 3.
    Bitmap bitmap = DrawTextPage(width, height, page + 1, 100 + page);
    const int cx[] = {250, 600, 420};
    // The first stamp moves down by 40 and the third up by 60 from page to page: the centres are
    // at 260, 300 and 520 on page 0, and at 300, 300 and 460 on page 1.
    const int cy[] = {260 + int(page) * 40, 300, 520 - int(page) * 60};
    for (int k = 0; k < 3; ++k)
        for (int y = cy[k] - 110; y <= cy[k] + 110; ++y)
            for (int x = cx[k] - 110; x <= cx[k] + 110; ++x) {
                // Squared distance from the centre, compared with squared radii to avoid a square
                // root. It gives an outer ring 10 pixels thick (radius 90 to 100) and a thin inner
                // one (60 to 64); the box of 110 each way holds both.
                const int d = (x - cx[k]) * (x - cx[k]) + (y - cy[k]) * (y - cy[k]);
                if ((d >= 90 * 90 && d < 100 * 100) || (d >= 60 * 60 && d < 64 * 64))
                    bitmap.Set(uint32_t(x), uint32_t(y));
            }
    return bitmap;
}

// Pages as one G4 TIFF at 100 dpi; several pages are marked as the pages
// of one document.
bool WriteTiff(const std::string& path, std::vector<Bitmap>& pages)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return false;
    // Once this turns false the loops do no more work, but control still reaches TIFFClose, so the
    // handle is released on failure as well.
    bool ok = true;
    for (size_t n = 0; n < pages.size() && ok; ++n) {
        Bitmap& page = pages[n];
        // libtiff's tags belong to the current directory and TIFFWriteDirectory starts a new one,
        // so the whole set is given again for each page. They must be in place before the first
        // scanline, because the encoder is set up from them.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        // Min-is-white means that a 0 bit is white, which matches Bitmap's 1 for black; the other
        // photometric would show the pages inverted.
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // The whole page is one strip, so the G4 data of a page is a single run of bytes.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, page.height);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 100.0);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 100.0);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        if (pages.size() > 1) {
            TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            // The page's 0-based number and the total. A file of one page gets neither this tag
            // nor the page subfile type.
            TIFFSetField(tiff, TIFFTAG_PAGENUMBER, uint16_t(n), uint16_t(pages.size()));
        }
        for (uint32_t y = 0; y < page.height && ok; ++y)
            ok = TIFFWriteScanline(tiff, page.Row(y), y, 0) >= 0;
        // Closes the page and begins the next directory. It is skipped after a failed scanline, so
        // a partly written page is not added as a good one here.
        ok = ok && TIFFWriteDirectory(tiff) == 1;
    }
    TIFFClose(tiff);
    return ok;
}

// The words of a text page's bands as OCR would find them: boxes over the
// dashes of each band's first row (DrawTextPage's geometry), 8 rows high,
// read out as the words of the text in turn, a line break after each band.
// The file is laid out as an OCR run stores it in a package: no DOCTYPE,
// CR LF line ends, the page by its 0-based place. Windows-1252 text, ASCII
// here.
std::string TextPageOcr(const std::string& guid, uint32_t width, uint32_t height, uint32_t salt,
                        const std::vector<std::string>& words)
{
    // The page number is fixed at 0, so the text describes a document of one page.
    std::string xml = "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n<OCRDocument GUID=\"" + guid +
                      "\">\r\n  <Page PageNum=\"0\">\r\n";
    size_t next = 0;
    // Starts at the first full band, row 150, and steps by the band spacing. The box's bottom row,
    // y + 7, has to stay inside the area DrawTextPage fills: for a height of 1100 the last band is
    // 990 to 997, below the limit of 1000.
    for (uint32_t y = 150; y + 7 < height - 100; y += 30) {
        uint32_t x = 100;
        // The same seed and step as in DrawTextPage. Worked through for salt 0 and y 150: the
        // first draw gives a word of 27 pixels, so its box runs from X1 100 to X2 126, and the
        // next word starts at 100 + 27 + 14 = 141.
        uint32_t seed = y * 2654435761u + salt * 40503u;
        while (x < width - 120) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t word = 20 + (seed >> 16) % 70;
            // Clipped to the right limit as the drawing is. end is one past the last black pixel,
            // hence the end - 1 written as X2.
            const uint32_t end = std::min(x + word, width - 100);
            // The list starts over when the page has more dashes than words, so it must not be
            // empty. The words go in unescaped: an apostrophe is fine in element text, but an
            // ampersand or a less-than sign would break the XML.
            xml += "    <Word X1=\"" + std::to_string(x) + "\" Y1=\"" + std::to_string(y) + "\" X2=\"" +
                   std::to_string(end - 1) + "\" Y2=\"" + std::to_string(y + 7) + "\">" +
                   words[next++ % words.size()] + "</Word>\r\n";
            x += word + 14;
        }
        xml += "    <CR/>\r\n";
    }
    return xml + "  </Page>\r\n</OCRDocument>\r\n";
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // ReplaceFileContents returns 0 on success, so the result is turned into the true that the
    // callers chain with.
    return platform::fs::ReplaceFileContents(path, bytes.data(), bytes.size()) == 0;
}

bool WriteBillOfLading(const std::string& path)
{
    std::vector<Bitmap> pages;
    // 850 by 1100 pixels at 100 dpi is 8.5 by 11 inches. Size and salt must equal those passed to
    // TextPageOcr in WriteBillOfLadingOcr, or the word boxes no longer lie over the dashes.
    pages.push_back(DrawTextPage(850, 1100, 0, 0));
    return WriteTiff(path, pages);
}

// The bill of lading's OCR text: the image tab's Find and word index read it.
bool WriteBillOfLadingOcr(const std::string& path, const std::string& guid)
{
    const std::vector<std::string> words = {
        "BILL", "OF", "LADING", "Shipper:", "Marrow", "Freight", "Limited,", "depot", "3.", "Consignee:",
        "Harriet", "Vell.", "Trailer", "41,", "seal", "number", "88412.", "Forty", "crates", "of", "machine",
        "parts,", "received", "in", "apparent", "good", "order", "and", "condition.", "Carrier's", "liability",
        "as", "stated", "on", "the", "reverse.", "Signed", "for", "the", "shipper", "at", "21:10."};
    const std::string xml = TextPageOcr(guid, 850, 1100, 0, words);
    // The word list is plain ASCII, so its bytes can be stored unchanged whichever of the usual
    // encodings a reader assumes.
    return WriteBytes(path, std::vector<uint8_t>(xml.begin(), xml.end()));
}

bool WriteDeliveryReceipts(const std::string& path)
{
    // Each page has its own count of marks and its own salt, and the last is landscape, so the
    // file mixes page sizes. The page count given to the package comes from kSampleExhibits, so
    // adding a page here means changing that entry too.
    std::vector<Bitmap> pages;
    pages.push_back(DrawTextPage(850, 1100, 1, 1));
    pages.push_back(DrawTextPage(850, 1100, 2, 2));
    pages.push_back(DrawTextPage(1100, 850, 3, 3));
    return WriteTiff(path, pages);
}

bool WriteSealImpressions(const std::string& path)
{
    std::vector<qvjb2::EncodedPage> pages;
    for (uint32_t n = 0; n < 2; ++n) {
        Bitmap bitmap = DrawSealPage(850, 1100, n);
        qvjb2::EncodedPage page = qvjb2::EncodePage(bitmap.bits.data(), bitmap.stride, bitmap.width, bitmap.height);
        // JBIG2 gives resolution in pixels per metre: 100 / 0.0254 is 3937 when rounded.
        page.xResolution = page.yResolution = 3937;  // 100 dpi
        pages.push_back(std::move(page));
    }
    return WriteBytes(path, qvjb2::WriteFile(pages));
}

// A photograph of sorts: a sky, a ground and a trailer with its door open.
std::vector<uint8_t> DrawPhotograph(int width, int height)
{
    // Three bytes per pixel, red, green and blue, with no padding between rows; the caller passes
    // width * 3 as the row length to match.
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            // The areas overlap, so the tests below run from front to back: door, trailer, ground,
            // sky. At 300 by 200 the trailer covers x 61 to 239 and y 51 to 149, its door starts
            // at x 181, and the ground, which starts at y 134, shows around the trailer's lower
            // part.
            const bool ground = y > height * 2 / 3;
            const bool trailer = x > width / 5 && x < width * 4 / 5 && y > height / 4 && y < height * 3 / 4;
            const bool door = trailer && x > width * 3 / 5;
            if (door) {
                p[0] = 40, p[1] = 40, p[2] = 48;
            } else if (trailer) {
                p[0] = 200, p[1] = 60, p[2] = 40;
            } else if (ground) {
                // The modulo gives the ground a texture, with green between 120 and 139.
                p[0] = 90, p[1] = uint8_t(120 + (x * 7 + y * 3) % 20), p[2] = 60;
            } else {
                // The sky brightens downwards. It ends at two thirds of the height, so red reaches
                // at most 176 and green 200, and the casts to a byte lose nothing.
                p[0] = uint8_t(110 + y * 100 / height), p[1] = uint8_t(160 + y * 60 / height), p[2] = 235;
            }
        }
    return rgb;
}

bool WriteInspectionReport(const std::string& path)
{
    platform::pdf::Writer pdf;
    const char* const findings[] = {
        "The seal on the rear door of trailer 41 was found cut through.",
        "Forty crates were listed on the manifest; thirty-eight were found.",
        "The gate log shows the trailer leaving the yard at 21:10.",
        "No damage to the trailer's body or floor was seen.",
        "The photograph below was taken at the depot on the morning after.",
    };
    // US Letter in points. Positions are counted from the top: the title is at 90 and the page
    // number of the second page at 760. The calls are chained with &&, so the first failure skips
    // the remaining ones.
    bool ok = pdf.BeginPage(612, 792) && pdf.Text(72, 90, 20, "Inspection Report") &&
              pdf.Text(72, 116, 11, "Marrow Freight Limited, depot 3 - trailer 41") &&
              pdf.FillRect({72, 126, 540, 127.5}, 0.0f);
    double y = 160;
    for (const char* line : findings) {
        ok = ok && pdf.Text(72, y, 11, line);
        y += 18;
    }
    const int w = 300, h = 200;
    const std::vector<uint8_t> photo = DrawPhotograph(w, h);
    // The picture's box is 300 by 200 points for 300 by 200 pixels, so the proportions are kept.
    // The second BeginPage in this chain starts page 2, and the text calls after it land there.
    ok = ok && pdf.Picture({72, 280, 372, 480}, w, h, photo.data(), size_t(w) * 3) &&
         pdf.Text(72, 500, 9, "Figure 1: trailer 41, rear door open") && pdf.BeginPage(612, 792) &&
         pdf.Text(72, 90, 16, "Findings") && pdf.Text(72, 120, 11, "The cut seal was kept as evidence.") &&
         pdf.Text(72, 138, 11, "Signed: R. Okafor, inspector") && pdf.Text(500, 760, 9, "Page 2");
    std::vector<uint8_t> bytes;
    return ok && pdf.Finish(&bytes) && WriteBytes(path, bytes);
}

// What AddExhibit needs for one exhibit. file refers into kSampleExhibits and supplies the GUID,
// file name and page count; write produces the source file at the path it is given, and a null
// writeOcr means that no OCR text is packed.
struct ExhibitRecord {
    const SampleExhibit& file;
    const char* locatorGuid;
    const char* name;
    const char* title;
    const char* number;
    COleDateTime date;
    bool (*write)(const std::string& path);
    // The exhibit's OCR XML, or none.
    bool (*writeOcr)(const std::string& path, const std::string& guid);
};

// The bundle's entry of an exhibit whose package is in the exhibits folder.
template <class Record>
bool AddExhibitEntry(CPubBundle& bundle, const Record& record, bool image)
{
    // A template because ExhibitRecord and NativeRecord are separate types that share the field
    // names read here.
    CPubBundleExhibit exhibit;
    exhibit.strGuid = record.file.guid;
    exhibit.strExhibitName = record.name;
    exhibit.strExhibitTitle = record.title;
    exhibit.strExhibitNum = record.number;
    exhibit.date = record.date;
    exhibit.SetImage(image);
    CPubBundleLocator locator;
    locator.strGuid = record.locatorGuid;
    // Relative to the bundle, with backslashes. The last part has to match the file name that
    // AddExhibit and AddNativeExhibit give the package in the exhibits folder; the GUID is the
    // common key.
    locator.strPath = std::string(".\\Exhibits\\") + record.file.guid + ".pex";
    locator.strPathType = "RELATIVE";
    exhibit.AddLocator(locator);
    return bundle.AddExhibit(exhibit);
}

bool AddExhibit(CBundleManager& manager, CPubBundle& bundle, const std::string& folder, const ExhibitRecord& record)
{
    // The source image and the OCR text are temporary files in the output folder; the package is
    // built straight in the manager's exhibits folder.
    const std::string image = folder + "/" + record.file.file;
    const std::string pex = manager.GetExhibitsFolder() + "/" + record.file.guid + ".pex";
    const std::string ocr = record.writeOcr != nullptr ? folder + "/" + record.file.guid + "-ocr.xml" : "";
    CPexAuxData aux;
    // Evaluated left to right: the source must exist before the OCR text is written, and both
    // before the package is built from them. An empty ocr path skips the middle step.
    const bool built =
        record.write(image) && (ocr.empty() || record.writeOcr(ocr, record.file.guid)) &&
        CPEXFileFactory::ConstructImagePEXFileFromFile(pex, image, &aux, record.file.pages, ocr) == kPexBuildOk;
    // Run whether or not the build worked, so that no temporary file is left beside the samples.
    // Removing a file that was never written merely fails, and the result is ignored.
    std::remove(image.c_str());
    if (!ocr.empty())
        std::remove(ocr.c_str());
    // The bundle gets an entry only after its package was built, so no record refers to a package
    // that failed.
    return built && AddExhibitEntry(bundle, record, true);
}

// ---------------------------------------------------------------- native exhibits

// A native document's paragraphs; the kit lays them out and numbers them.
std::string CarriageAgreement()
{
    const char* const paragraphs[] = {
        "CARRIAGE AGREEMENT",
        "This agreement is made between Marrow Freight Limited, the carrier, and Vell Imports, the shipper.",
        ("1. The carrier shall collect forty crates of ceramic tiles from the shipper's warehouse and deliver "
         "them sealed to depot 3."),
        "2. The trailer shall be sealed at loading; the seal number is entered on the bill of lading.",
        "3. The carrier is liable for loss of or damage to the goods from collection until delivery.",
        "4. Claims shall be notified in writing within seven days of delivery.",
        "Signed for the carrier: T. Reyes, transport manager. Signed for the shipper: H. Vell.",
    };
    // One paragraph per line, the last one ended by CR LF as well.
    std::string document;
    for (const char* paragraph : paragraphs)
        document += std::string(paragraph) + "\r\n";
    return document;
}

// The paragraph as HTML text: the page is UTF-8, and LibreOffice's HTML
// import reads no "&apos;".
std::string Escape(const std::string& text)
{
    QVFC::XmlEscapeRules rules;
    rules.apostrophe = false;
    rules.ansiAsReferences = false;
    rules.controls = QVFC::XmlEscapeRules::Controls::Keep;
    return QVFC::XmlEscaped(text, rules);
}

// A research document with star pagination: its own citation at the top,
// then a mark where each printed page of the reports begins (hyperlinks
// whose targets carry the citation); each printed page starts a page of
// its own.
std::string AppealDecision()
{
    // The outer list holds the pages to be laid out, the inner ones their paragraphs. The marks
    // *346 and *347 open the last paragraph of the first and second page, so a page break follows
    // them instead of falling on them.
    const std::vector<std::vector<std::string>> pages = {
        {"12 A.B. 345", "Court of Appeal, 1999", "DANBY HAULAGE v. CARROW SHIPPING CO.",
         "The appellant carrier contends that its liability ended when the sealed trailer left the yard.",
         "*346 We do not accept that contention. A carrier that seals a trailer answers for the goods "
         "until the seal is broken at delivery."},
        {"The judge found that the seal was cut while the trailer stood at the depot overnight, and that "
         "the gate log was not kept.",
         "*347 Where the carrier keeps no record of who entered the depot, the loss is the carrier's to "
         "explain."},
        {"The appeal is dismissed with costs.", "Judgment accordingly."},
    };
    // The marks' link texts, in document order: the citation, then *346 and
    // *347 (kSampleResearchStarLinks).
    std::string document =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Danby Haulage v. Carrow Shipping Co."
        "</title></head><body>\n";
    // Index of the next link target. It advances with each mark found, so kSampleResearchStarLinks
    // must list its targets in the order in which the marks appear here, one for each.
    size_t mark = 0;
    for (size_t p = 0; p < pages.size(); ++p)
        for (size_t i = 0; i < pages[p].size(); ++i) {
            const std::string& paragraph = pages[p][i];
            std::string html = Escape(paragraph);
            // The comparison uses the raw paragraph, not the escaped text, so a title with a
            // character that needs escaping would still match.
            if (paragraph == kSampleResearchTitle) {
                html = std::string("<a href=\"") + kSampleResearchStarLinks[mark++] + "\">" + html + "</a>";
            } else if (paragraph.compare(0, 4, "*346") == 0 || paragraph.compare(0, 4, "*347") == 0) {
                // Only the four characters of the mark become the link. Cutting the escaped text
                // at 4 is correct because neither the asterisk nor digits change when escaped.
                html = std::string("<a href=\"") + kSampleResearchStarLinks[mark++] + "\">" + html.substr(0, 4) +
                       "</a>" + html.substr(4);
            }
            // The first paragraph of each page after the first carries the break, so three lists
            // give three pages with two breaks.
            const bool breaks = p > 0 && i == 0;
            document += std::string(breaks ? "<p style=\"page-break-before: always\">" : "<p>") + html + "</p>\n";
        }
    document += "</body></html>\n";
    return document;
}

// What AddNativeExhibit needs for one exhibit. make returns the whole document as text, and
// research marks the document whose package also carries the citation title and data.
struct NativeRecord {
    const SampleExhibit& file;
    const char* locatorGuid;
    const char* name;
    const char* title;
    const char* number;
    COleDateTime date;
    std::string (*make)();
    bool research;
};

bool WriteText(const std::string& path, const std::string& text)
{
    return platform::fs::ReplaceFileContents(path, text.data(), text.size()) == 0;
}

// A program on the PATH: LibreOffice, which the kit converts native
// documents with, or ffmpeg, which makes the video.
bool HasProgram(const char* name)
{
    // Walks the colon-separated list as a shell does, where an empty entry stands for the current
    // directory. With "/usr/bin:" the loop tries /usr/bin and then ".", because start may equal
    // the length once. An unset PATH is treated as an empty one and gives a single try in ".".
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        if (access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

void ReportKitFailure(const char* step, const std::string& path, uint32_t code)
{
    // Zeroed first, so the message stays printable even if the kit puts no text in it.
    char text[kDAErrorStringSize] = {};
    DAGetErrorString(code, text, sizeof text);
    std::fprintf(stderr, "qvsamples: the viewer kit's %s of %s failed (%u: %s)\n", step, path.c_str(), code, text);
}

// The page XML and word-offset XML of a native file written by the kit
// itself, so their offsets and pages are the ones its viewer shows.
bool ExportThroughKit(const std::string& native, const std::string& pageXml, const std::string& wordXml)
{
    // From here on a successful DAInit is paired with the DADeInit at the end, which is why later
    // failures are kept in code instead of returning at once.
    uint32_t code = DAInit();
    if (code != kKitOk) {
        ReportKitFailure("start", native, code);
        return false;
    }
    DAHandle document = nullptr;
    code = DAOpenDocument(&document, kDASpecAnsiPath, native.c_str(), 0);
    if (code != kKitOk)
        ReportKitFailure("opening", native, code);
    // Both exports come from the same open document, so the page XML and the word offsets describe
    // one and the same layout.
    const struct {
        uint32_t format;
        const std::string& path;
    } exports[] = {{kEXFormatPageXml, pageXml}, {kEXFormatWordOffsetXml, wordXml}};
    for (const auto& e : exports) {
        // After a failed open or export nothing more is tried. The failure was already reported
        // where it happened, so it is not printed twice.
        if (code != kKitOk)
            break;
        EXHandle handle = nullptr;
        code = EXOpenExport(document, e.format, kDASpecAnsiPath, e.path.c_str(), 0, 0, nullptr, nullptr, &handle);
        if (code == kKitOk) {
            code = EXRunExport(handle);
            // Closed even when the run failed, since the handle was opened. The close result
            // counts only if the run succeeded; otherwise the run's own code, the earlier cause,
            // is kept.
            const uint32_t closed = EXCloseExport(handle);
            if (code == kKitOk)
                code = closed;
        }
        if (code != kKitOk)
            ReportKitFailure("export", native, code);
    }
    // Stays null when the open did not deliver a document, and is closed before the kit is shut
    // down.
    if (document != nullptr)
        DACloseDocument(document);
    DADeInit();
    return code == kKitOk;
}

// The pages of the kit's page XML: its page elements.
uint32_t PagesOfPageXml(const std::string& path)
{
    std::string xml;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            xml.append(buffer, n);
        std::fclose(in);
    }
    // The count stays 0 if the file cannot be opened, and AddNativeExhibit treats 0 as a failure.
    uint32_t pages = 0;
    // The space in the search text keeps longer names such as "<pages" from being counted. It also
    // means that a page element is found only if an attribute follows its name on a space.
    for (size_t at = xml.find("<page "); at != std::string::npos; at = xml.find("<page ", at + 1))
        ++pages;
    return pages;
}

bool AddNativeExhibit(CBundleManager& manager, CPubBundle& bundle, const std::string& folder,
                      const NativeRecord& record)
{
    const std::string native = folder + "/" + record.file.file;
    const std::string pageXml = folder + "/" + record.file.guid + "-PAGEML.xml";
    const std::string wordXml = folder + "/" + record.file.guid + "-words.xml";
    const std::string pex = manager.GetExhibitsFolder() + "/" + record.file.guid + ".pex";
    CPexAuxData aux;
    // Set before the package is built, since the aux data is handed to the builder.
    aux.IsHarlScope = record.research;
    if (record.research) {
        aux.HSCopyWithReferenceTitle = kSampleResearchTitle;
        aux.HSCopyWithReferenceData = kSampleResearchData;
    }
    bool built = WriteText(native, record.make()) && ExportThroughKit(native, pageXml, wordXml);
    const uint32_t pages = built ? PagesOfPageXml(pageXml) : 0;
    // A different page count is reported but does not stop the build: layout can vary with the
    // installed fonts or converter, and the package takes the number counted here, not the
    // expected one. A count of 0 fails just below.
    if (built && pages != record.file.pages)
        std::fprintf(stderr, "qvsamples: the kit pages %s as %u pages, the samples expect %u\n",
                     record.file.file, pages, record.file.pages);
    built = built && pages > 0 &&
            CPEXFileFactory::ConstructStellantPEXFile(pex, native, pages, &aux, pageXml, wordXml) == kPexBuildOk;
    // The package has been built or given up by now, so the source and both exports can go in
    // either case.
    for (const std::string& path : {native, pageXml, wordXml})
        std::remove(path.c_str());
    return built && AddExhibitEntry(bundle, record, false);
}

// A link over a transcript range: page index, first line, last line, last
// column; the exhibit it goes to.
struct LinkSpan {
    int page, first, last, column;
    const char* exhibit;
};

bool LinkTranscript(CBundleManager& manager, const char* transcriptGuid, const std::vector<LinkSpan>& spans)
{
    // The manager is asked for the list and then for its path. The list it returns is dropped
    // without being used: the links are gathered in a fresh one and saved at that path, so what is
    // saved holds just the spans passed in.
    const CContentId transcript(0, transcriptGuid);
    std::unique_ptr<CTranscriptLinkList> list;
    if (!manager.GetTranscriptLinkList(transcript, list, true))
        return false;
    const std::string path = manager.GetTranscriptLinksPath(transcript);
    list.reset();
    CTranscriptLinkList links;
    CTranscriptLinks set;
    set.SetGuid(transcriptGuid);
    for (const LinkSpan& span : spans) {
        CTranscriptLink link;
        link.SetExhibitId(span.exhibit);
        link.SetStartPoint(CTranscriptPoint(span.page, span.first, 0));
        link.SetEndPoint(CTranscriptPoint(span.page, span.last, span.column));
        // Two spans with the same range are added as separate links; that is how one passage leads
        // to two exhibits.
        if (!set.AddLink(link))
            return false;
    }
    return links.AddLinks(set) && links.SaveAs(path);
}

bool AddTranscript(CBundleManager& manager, CPubBundle& bundle, const char* guid, const char* name,
                   const COleDateTime& date, int which,
                   const std::function<bool(const std::string&, const std::string&, int)>& writeTranscript)
{
    CPubBundleTranscript transcript;
    transcript.strGuid = guid;
    transcript.nPID = 0;
    transcript.strName = name;
    transcript.strType = "Deposition";
    // Names the same file that writeTranscript is asked to create below; the two spellings must be
    // kept in step.
    transcript.strPath = std::string(".\\Transcripts\\") + guid + ".ptx";
    transcript.strPathType = "RELATIVE";
    transcript.date = date;
    // The file is written first and recorded second. The value of which goes to the callback
    // unchanged and tells it which of the two depositions to write.
    return writeTranscript(manager.GetTranscriptsFolder(), std::string(guid) + ".ptx", which) &&
           bundle.AddTranscript(transcript);
}

// ---------------------------------------------------------------- video

// One media file: a test picture (the first source counts its seconds) and
// a tone, MPEG-2 video with a GOP of 15 and MPEG audio in an MPEG-2 program
// stream. The bit-exact flags keep the encoder's and muxer's version texts
// out of the stream and -map_metadata -1 any metadata, so every run gives
// the same bytes. The stream comes
// through a pipe, so the file is put in place by the file layer as every
// other file of the samples is.
bool WriteSampleMedia(const std::string& path, size_t source)
{
    const char* const pictures[] = {"testsrc", "smptebars"};
    const char* const tones[] = {"440", "660"};
    // Whole seconds: a remainder in kSampleVideoMilliseconds would be cut off, leaving the picture
    // shorter than the limit that AddSampleVideo checks the line offsets against.
    const std::string seconds = std::to_string(kSampleVideoMilliseconds / 1000);
    const std::string size = std::to_string(kSampleVideoWidth) + "x" + std::to_string(kSampleVideoHeight);
    // ffmpeg applies options to the next file named, so their order counts: each "-f lavfi"
    // belongs to the input after it, and what follows the second input describes the output.
    // "pipe:1" is standard output, which is captured below.
    const std::vector<std::string> args = {
        "ffmpeg", "-nostdin", "-v", "error",
        "-f", "lavfi", "-i", std::string(pictures[source % 2]) + "=size=" + size + ":rate=25:duration=" + seconds,
        "-f", "lavfi", "-i", std::string("sine=frequency=") + tones[source % 2] + ":sample_rate=48000:duration=" + seconds,
        "-c:v", "mpeg2video", "-g", "15", "-b:v", "300k", "-c:a", "mp2", "-b:a", "64k", "-ac", "1",
        "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact", "-map_metadata", "-1",
        "-f", "vob", "pipe:1"};
    spawn::Options options;
    options.out = spawn::Output::Capture;
    const spawn::Result result = spawn::Run(args, options);
    // An empty capture counts as a failure even with exit status 0. The message gives the system's
    // reason when the program could not be started at all.
    if (!result.ExitedZero() || result.captured.empty()) {
        std::fprintf(stderr, "qvsamples: ffmpeg could not make %s (%s)\n", path.c_str(),
                     result.startError != 0 ? std::strerror(result.startError) : "it failed");
        return false;
    }
    return WriteText(path, result.captured);
}

// The transcript as the synchronisation file embeds it: the empty groups,
// then the transcript XML with the bundle record's head.
bool TranscriptInfoText(CTXFile& transcript, const CPubBundleTranscript& record, std::string& text)
{
    // Year, month and day are packed into one number, and hour and minute into another: 12 June
    // 2024 at 10:00 gives 0x07E8060C and 0x0A00.
    const uint32_t date = uint32_t(record.date.GetYear()) << 16 | uint32_t(record.date.GetMonth()) << 8 |
                          uint32_t(record.date.GetDay());
    const uint32_t time = uint32_t(record.date.GetHour()) << 8 | uint32_t(record.date.GetMinute());
    CRuviTxToXmlSuper writer(&transcript, record.strGuid, record.strName, date, time, record.bIsDraft);
    // Declared before the store that writes into it, so it outlives the store. text is assigned
    // only after a successful conversion and is left as it was otherwise.
    CBinData buffer;
    CXmlMemoryStore store(buffer);
    if (!writer.Convert(store, 2, transcript))
        return false;
    text = "  <StructureEntries>\r\n  </StructureEntries>\r\n  <Issues>\r\n  </Issues>\r\n"
           "  <Annotations>\r\n  </Annotations>\r\n";
    text += buffer.View();
    return true;
}

// The filmed deposition's media beside the package and its synchronisation
// file in the bundle's Video folder, then its media flag. A transcript too
// short for the sources' pages keeps no video (the short samples).
bool AddSampleVideo(CBundleManager& manager, CPubBundle& bundle, const std::string& folder)
{
    // The record must already be in the bundle, so this runs after the second AddTranscript. The
    // XML head made further down takes its name, date and draft flag from it.
    const CContentId id(0, kSampleVideoTranscriptGuid);
    CPubBundleTranscript record;
    if (!bundle.GetTranscript(id, record))
        return false;
    CTXFile transcript;
    if (!transcript.Open(manager.GetTranscriptFilePath(id), CTranscriptKey())) {
        std::fprintf(stderr, "qvsamples: the filmed transcript %s does not open\n",
                     manager.GetTranscriptFilePath(id).c_str());
        return false;
    }
    CTXFileTextSource lines(transcript);
    // lastPage is a 0-based index, so the count has to exceed it: a last index of 5 needs 6 pages.
    // Leaving here counts as success, and as it comes before the ffmpeg check, short samples can
    // do without that program.
    if (lines.GetPageCount() <= std::end(kSampleVideoSources)[-1].lastPage)
        return true;

    std::vector<CVideoSyncSource> sources;
    for (const SampleVideoSource& media : kSampleVideoSources) {
        CVideoSyncSource source;
        source.strSource = media.source;
        source.strMediaLabel = media.label;
        // No MediaSourceDuration, as the transcript library's writers give
        // none (the document type has no such attribute): the reader takes
        // the last point's offset for the source's length.
        uint32_t offset = kSampleVideoFirstOffset;
        // Each source restarts at the first offset, because offsets are counted within its own
        // media file. Within a source they run on across pages: the step is added once per line,
        // and a page turn adds nothing.
        for (int32_t page = media.firstPage; page <= media.lastPage; ++page) {
            if (!lines.AcquirePage(page)) {
                std::fprintf(stderr, "qvsamples: page index %d of the filmed transcript does not read\n", page);
                return false;
            }
            for (int32_t line = 0; line < lines.GetLineCount(page); ++line, offset += kSampleVideoLineStep)
                source.points.push_back({page, line, offset});
            lines.ReleasePage(page);
        }
        // Tests for no points first, as back() needs at least one. The last point has the largest
        // offset, so checking it alone shows whether the lines fit in the media.
        if (source.points.empty() || source.points.back().dwOffset >= uint32_t(kSampleVideoMilliseconds)) {
            std::fprintf(stderr, "qvsamples: the lines of %s do not fit in its %d milliseconds\n", media.file,
                         kSampleVideoMilliseconds);
            return false;
        }
        sources.push_back(std::move(source));
    }
    std::string info;
    if (!TranscriptInfoText(transcript, record, info)) {
        std::fprintf(stderr, "qvsamples: the filmed transcript's XML could not be made\n");
        return false;
    }
    if (!HasProgram("ffmpeg")) {
        std::fprintf(stderr, "qvsamples: the sample video needs ffmpeg on the PATH "
                             "(scripts/install-deps installs it)\n");
        return false;
    }
    // The media go into the output folder beside the package, while the synchronisation file goes
    // where the manager keeps the bundle's video data. n also selects the test picture and tone,
    // so the two files differ.
    for (size_t n = 0; n < std::size(kSampleVideoSources); ++n)
        if (!WriteSampleMedia(folder + "/" + kSampleVideoSources[n].file, n))
            return false;
    // Returns 0 or an error number, which is turned into text for the message.
    const int written = WriteHistoricalVideoFile(manager.GetTranscriptVideoPath(id), info, sources);
    if (written != 0) {
        std::fprintf(stderr, "qvsamples: the video synchronisation file could not be written (%s)\n",
                     std::strerror(written));
        return false;
    }
    // Last, so the transcript is marked as having media only when the media and the
    // synchronisation file are both in place.
    return bundle.SetTranscriptMediaPresent(id);
}

}  // namespace

bool WriteSampleBundle(
    const std::string& folder,
    const std::function<bool(const std::string& folder, const std::string& name, int which)>& writeTranscript)
{
    // A root that the caller has already set is kept.
    if (!SettingsRootKeyPath())
        SetSettingsRootKeyPath(std::string(kMainProgramSettingsRoot));
    const std::string data = folder + "/bundle-data";
    // Makes one level only, so the output folder itself must exist. The result is ignored because
    // the folder may be there from an earlier run.
    mkdir(data.c_str(), 0700);
    SetBundleDataFolder(data);

    // The settings root and the data folder are set before the manager is asked for; keep that
    // order.
    CBundleManager* manager = CBundleManager::GetInstance();
    if (!manager)
        return false;
    bool ok = false;
    // A block to break out of: any failing step leaves ok false and goes on to DeleteInstance, so
    // the manager is released on each path after this point. The bundle pointer belongs to the
    // manager and must not be used once it is gone.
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

        // The dates are fixed and reach the bundle records. The video step stands after the second
        // transcript because it opens that file and reads its record.
        if (!AddTranscript(*manager, *bundle, kTranscriptGuid, "Deposition of Harriet Vell",
                           COleDateTime(2024, 6, 11, 9, 30, 0), 0, writeTranscript) ||
            !AddTranscript(*manager, *bundle, kSecondTranscriptGuid, "Deposition of Tomas Reyes",
                           COleDateTime(2024, 6, 12, 10, 0, 0), 1, writeTranscript) ||
            !AddSampleVideo(*manager, *bundle, folder))
            break;

        // The entries pair with kSampleExhibits by index, so the writer named in each must produce
        // the file type and page count listed there. The PDF report takes the same route as the
        // scanned images; only the bill of lading comes with OCR text.
        const ExhibitRecord exhibits[] = {
            {kSampleExhibits[0], "e8a71f35-0c94-4b2d-a6e3-5f19d2c8b407", "Exhibit 4", "Bill of Lading", "4",
             COleDateTime(2024, 6, 11, 9, 30, 0), WriteBillOfLading, WriteBillOfLadingOcr},
            {kSampleExhibits[1], "41c6e0b8-7d25-4f93-a0e4-8b2d5f1c9a06", "Exhibit 5", "Delivery Receipts", "5",
             COleDateTime(2024, 3, 2, 8, 0, 0), WriteDeliveryReceipts, nullptr},
            {kSampleExhibits[2], "c82f5a19-6b3e-4d07-9e1c-2a4b8d6f0e35", "Exhibit 6", "Inspection Report", "6",
             COleDateTime(2024, 3, 5, 11, 0, 0), WriteInspectionReport, nullptr},
            {kSampleExhibits[3], "5e0d3b72-a8f1-4c69-b4d2-7f9e1a3c8b50", "Exhibit 7", "Seal Impressions", "7",
             COleDateTime(2024, 3, 9, 15, 0, 0), WriteSealImpressions, nullptr},
        };
        // Checked before any exhibit is built, so a missing converter is reported at once instead
        // of as a failed export halfway through.
        if (!HasProgram("soffice")) {
            std::fprintf(stderr, "qvsamples: the native exhibits need LibreOffice's soffice on the PATH "
                                 "(scripts/install-deps installs it)\n");
            break;
        }
        bool added = true;
        // The && stops further work: after the first failure the remaining records, native ones
        // included, are passed over.
        for (const ExhibitRecord& record : exhibits)
            added = added && AddExhibit(*manager, *bundle, folder, record);
        const NativeRecord natives[] = {
            {kSampleExhibits[kFirstNativeSampleExhibit], "a4c81e29-6d3f-4b05-9e7a-3f5d1b8c2e94", "Exhibit 8",
             "Carriage Agreement", "8", COleDateTime(2024, 1, 15, 10, 0, 0), CarriageAgreement, false},
            {kSampleExhibits[kFirstNativeSampleExhibit + 1], "c7e20b4d-9f1a-4d63-8b5e-1a6d4f9c0b72", "Exhibit 9",
             "Danby Haulage v. Carrow Shipping Co.", "9", COleDateTime(1999, 11, 4, 9, 0, 0), AppealDecision, true},
        };
        for (const NativeRecord& record : natives)
            added = added && AddNativeExhibit(*manager, *bundle, folder, record);
        if (!added)
            break;

        // The main deposition: over one to three lines, on early pages
        // where the reader sees them first. The second: the bill of lading
        // again (an exhibit linked from both transcripts), one range linked
        // to two exhibits, and the seals.
        const std::vector<LinkSpan> first = {
            {1, 3, 3, 40, kExhibitGuid}, {2, 5, 7, 20, kExhibitGuid},
            {4, 10, 11, 60, kExhibitGuid}, {9, 1, 2, 30, kExhibitGuid}};
        const std::vector<LinkSpan> second = {{1, 2, 4, 30, kExhibitGuid},
                                              {3, 6, 8, 40, kSampleExhibits[1].guid},
                                              {3, 6, 8, 40, kSampleExhibits[2].guid},
                                              {5, 1, 3, 20, kSampleExhibits[3].guid},
                                              {6, 4, 6, 30, kSampleExhibits[kFirstNativeSampleExhibit].guid},
                                              {7, 2, 3, 40, kSampleExhibits[kFirstNativeSampleExhibit + 1].guid}};
        if (!LinkTranscript(*manager, kTranscriptGuid, first) ||
            !LinkTranscript(*manager, kSecondTranscriptGuid, second))
            break;

        // The target must be set before the save. ok becomes true here alone, so the function
        // reports success only if the package was really saved.
        bundle->SetPTZFileName(folder + "/sample-bundle.ptz");
        ok = manager->SaveCurrentBundle(false);
    } while (false);
    CBundleManager::DeleteInstance();
    return ok;
}
