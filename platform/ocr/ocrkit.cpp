/*
 * Turns pixel rows or an image file into words or boxed text through one Tesseract instance per
 * Engine. Both ways in check their input, set an image and then its resolution on the API, and end
 * in Impl::Run or Impl::RunPlain. Those start recognition through Impl::Read, copy the results out
 * and clear the API for the next page. Impl::open records whether the language loaded, and a
 * recognition asks it before it looks at the image. Output arguments are emptied up front, so a
 * result other than kOk leaves nothing from an earlier page in them.
 */
#include "platform/ocr/ocrkit.h"
#include "base/lascii.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sys/stat.h>

namespace platform::ocr {

namespace {

// Pages larger than this are refused before the engine sees them (above A0
// at 300 dpi).
constexpr int64_t kMaxPagePixels = 140'000'000;
constexpr int32_t kAssumedDpi = 300;

// A dot before the last slash belongs to a folder, so "dir.png/file" has no extension, while
// "a/B.TIF" gives "tif". A path ending in a dot also gives an empty string, which matches no entry
// in CanReadFile.
std::string LowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    return QVFC::ToAsciiLower(ext);
}

// The engine's own cancel callback: polled while a page is read.
bool CancelRequested(void* flag, int /*words*/)
{
    return flag != nullptr && static_cast<const std::atomic<bool>*>(flag)->load();
}

// The code points of UTF-8 text; a malformed byte stands for itself.
std::wstring DecodeUtf8(const char* text)
{
    std::wstring out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned char lead = *p;
        // The lead byte tells how many continuation bytes follow, and 0x3F >> follow masks out its
        // length bits. For E2 82 AC follow is 2, the lead gives 2, and the two steps of six bits
        // make 0x82 and then 0x20AC.
        int follow = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        if ((lead >= 0x80 && lead < 0xC0) || lead >= 0xF8)
            follow = 0;
        char32_t code = follow == 0 ? lead : char32_t(lead & (0x3F >> follow));
        int taken = 0;
        // The closing zero is no continuation byte, so a sequence cut short at the end of the text
        // stops here and is not read past.
        while (taken < follow && (p[1 + taken] & 0xC0) == 0x80) {
            code = (code << 6) | (p[1 + taken] & 0x3F);
            ++taken;
        }
        // A short sequence yields its lead byte alone; the bytes after it are decoded afresh in
        // the next rounds.
        if (taken < follow) {
            code = lead;
            taken = 0;
        }
        out.push_back(wchar_t(code));
        p += 1 + taken;
    }
    return out;
}

// Entry i of m_boxes belongs to character i of m_text, so both grow only through Append and are
// emptied together. A failed read leaves the caller's output argument untouched.
class CharBoxText : public IPlainText {
public:
    struct CharBox {
        int32_t left, top, right, bottom;
        bool present;
    };

    void Append(wchar_t c, const CharBox& box)
    {
        m_text.push_back(c);
        m_boxes.push_back(box);
    }
    bool Empty() const { return m_text.empty(); }

    int32_t GetText(std::wstring& text) const override
    {
        if (m_released)
            return -1;
        text = m_text;
        return 0;
    }
    int32_t GetLength(int32_t& length) const override
    {
        if (m_released)
            return -1;
        length = int32_t(m_text.size());
        return 0;
    }
    int32_t GetCharEdge(int32_t index, Edge edge, int32_t& value) const override
    {
        // The order matters: a negative index is refused before the cast to size_t, and the size
        // is checked before the entry is read for its present mark.
        if (m_released || index < 0 || size_t(index) >= m_boxes.size() || !m_boxes[size_t(index)].present)
            return -1;
        const CharBox& box = m_boxes[size_t(index)];
        value = edge == Edge::Left ? box.left : edge == Edge::Top ? box.top : edge == Edge::Right ? box.right : box.bottom;
        return 0;
    }
    void Release() override
    {
        // The flag tells a released text from one that is merely empty: an empty page still
        // answers 0 with length 0.
        m_released = true;
        m_text.clear();
        m_boxes.clear();
    }

private:
    std::wstring m_text;
    std::vector<CharBox> m_boxes;
    bool m_released = false;
};

}  // namespace

struct Engine::Impl {
    tesseract::TessBaseAPI api;
    bool open = false;

    // Expects the image to be set on api already. After kOk the results stay in api for the caller
    // to walk, and the caller must then clear them; otherwise they are cleared here.
    Result Read(const std::atomic<bool>* cancel)
    {
        tesseract::ETEXT_DESC monitor;
        if (cancel) {
            monitor.cancel = &CancelRequested;
            monitor.cancel_this = const_cast<std::atomic<bool>*>(cancel);
        }
        const int rc = api.Recognize(&monitor);
        // The flag is asked before rc, so a page stopped by it answers kCancelled whatever
        // Recognize returned. A flag raised just as the page finishes discards that page too.
        if (cancel && cancel->load()) {
            api.Clear();
            return Result::kCancelled;
        }
        if (rc != 0) {
            api.Clear();
            return Result::kFailed;
        }
        return Result::kOk;
    }

    Result Run(std::vector<Word>& words, const std::atomic<bool>* cancel)
    {
        words.clear();
        const Result read = Read(cancel);
        if (read != Result::kOk)
            return read;
        std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
        if (it) {
            do {
                // In this do-while, continue jumps to the Next test, so a skipped position still
                // moves the iterator on.
                if (it->Empty(tesseract::RIL_WORD))
                    continue;
                // GetUTF8Text hands over an array made with new[], which the caller must delete;
                // word.text takes its own copy first.
                std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
                if (!text || !*text.get())
                    continue;
                Word word;
                word.text = text.get();
                it->BoundingBox(tesseract::RIL_WORD, &word.x1, &word.y1, &word.x2, &word.y2);
                word.confidence = it->Confidence(tesseract::RIL_WORD);
                words.push_back(std::move(word));
            } while (it->Next(tesseract::RIL_WORD));
        }
        api.Clear();
        return Result::kOk;
    }

    Result RunPlain(std::unique_ptr<IPlainText>& out, const std::atomic<bool>* cancel)
    {
        const Result read = Read(cancel);
        if (read != Result::kOk)
            return read;
        auto text = std::make_unique<CharBoxText>();
        std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
        if (it) {
            do {
                // Walks symbols instead of words, since each character needs its own box; the
                // blanks and line feeds have to be put back from the layout.
                if (it->Empty(tesseract::RIL_SYMBOL))
                    continue;
                std::unique_ptr<char[]> symbol(it->GetUTF8Text(tesseract::RIL_SYMBOL));
                if (!symbol || !*symbol.get())
                    continue;
                if (!text->Empty()) {
                    // The first symbol of a line also begins a word, so the line is tested first;
                    // the other order would put a blank where the line feed belongs. Nothing is
                    // put before the very first symbol.
                    if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE))
                        text->Append(L'\n', {0, 0, 0, 0, false});
                    else if (it->IsAtBeginningOf(tesseract::RIL_WORD))
                        text->Append(L' ', {0, 0, 0, 0, false});
                }
                CharBoxText::CharBox box{0, 0, 0, 0, true};
                it->BoundingBox(tesseract::RIL_SYMBOL, &box.left, &box.top, &box.right, &box.bottom);
                // A symbol of several code points gives each of them its box.
                for (wchar_t c : DecodeUtf8(symbol.get()))
                    text->Append(c, box);
            } while (it->Next(tesseract::RIL_SYMBOL));
        }
        // Separators are written only before a later symbol, so the last line gets its line feed
        // here. A page with no symbols gives an empty text and still kOk.
        if (!text->Empty())
            text->Append(L'\n', {0, 0, 0, 0, false});
        api.Clear();
        out = std::move(text);
        return Result::kOk;
    }
};

Engine::Engine(const std::string& language, const std::string& dataPath)
    : m_impl(std::make_unique<Impl>()), m_language(language.empty() ? "eng" : language)
{
    // The engine's chatter (resolution guesses, warnings) stays out of the
    // program's standard error.
    m_impl->api.SetVariable("debug_file", "/dev/null");
    // Leptonica keeps one message level for the whole process, so this also quiets its use outside
    // this class.
    setMsgSeverity(L_SEVERITY_NONE);
    // A missing language would only be reported on standard error.
    if (!HasLanguage(m_language, dataPath))
        return;
    // Init answers 0 for success. Until then open stays false, and an early return above leaves an
    // Engine that answers kNotOpen.
    m_impl->open = m_impl->api.Init(dataPath.empty() ? nullptr : dataPath.c_str(), m_language.c_str(),
                                    tesseract::OEM_DEFAULT) == 0;
    if (m_impl->open)
        m_impl->api.SetPageSegMode(tesseract::PSM_AUTO);
}

// Defined here because the unique_ptr needs the complete Impl to delete it.
Engine::~Engine()
{
    if (m_impl && m_impl->open)
        m_impl->api.End();
}

bool Engine::IsOpen() const
{
    return m_impl->open;
}

Result Engine::Recognize(const PageImage& page, std::vector<Word>& words, const std::atomic<bool>* cancel)
{
    words.clear();
    if (!m_impl->open)
        return Result::kNotOpen;
    // The product is taken in 64 bits: 50,000 x 50,000 is 2.5 billion, more than an int32_t holds.
    // 12,000 x 12,000 makes 144 million and is refused.
    if (page.pixels == nullptr || page.width <= 0 || page.height <= 0 ||
        int64_t(page.width) * page.height > kMaxPagePixels)
        return Result::kBadImage;
    const int32_t bytes = page.bitsPerPixel / 8;
    // Rows may be padded but not short: 100 pixels at 24 bits need at least 300 bytes. A negative
    // bytesPerLine fails the same test.
    if ((page.bitsPerPixel != 8 && page.bitsPerPixel != 24 && page.bitsPerPixel != 32) ||
        page.bytesPerLine < int64_t(page.width) * bytes)
        return Result::kBadImage;
    if (cancel && cancel->load())
        return Result::kCancelled;

    // Grey is what the engine binarises from; colour orders differ between
    // callers, grey does not.
    std::vector<uint8_t> grey(size_t(page.width) * size_t(page.height));
    // Steps through the source by bytesPerLine and writes rows without padding. The weights add up
    // to 1000, so white stays 255; pure red gives 255 * 299 / 1000 = 76 in either colour order.
    for (int32_t y = 0; y < page.height; ++y) {
        const uint8_t* row = page.pixels + size_t(y) * size_t(page.bytesPerLine);
        uint8_t* out = grey.data() + size_t(y) * size_t(page.width);
        for (int32_t x = 0; x < page.width; ++x) {
            if (bytes == 1) {
                out[x] = row[x];
            } else if (bytes == 3) {
                // R G B in memory.
                const uint8_t* p = row + size_t(x) * 3u;
                out[x] = uint8_t((p[0] * 299u + p[1] * 587u + p[2] * 114u) / 1000u);
            } else {
                // 0xXXRRGGBB words: B G R X in memory.
                const uint8_t* p = row + size_t(x) * 4u;
                out[x] = uint8_t((p[0] * 114u + p[1] * 587u + p[2] * 299u) / 1000u);
            }
        }
    }
    m_impl->api.SetImage(grey.data(), page.width, page.height, 1, page.width);
    // Must follow SetImage, since the resolution applies to the image that is set.
    m_impl->api.SetSourceResolution(page.dpi > 0 ? page.dpi : kAssumedDpi);
    return m_impl->Run(words, cancel);
}

namespace {

// Reads the file as the engine's image and runs recognize on it; the
// checks every recognition of a file makes first.
template <class Recognize>
Result RecognizeImageFile(tesseract::TessBaseAPI& api, bool open, const std::string& path,
                          const std::atomic<bool>* cancel, Recognize recognize)
{
    if (!open)
        return Result::kNotOpen;
    if (!Engine::CanReadFile(path))
        return Result::kUnreadable;
    if (cancel && cancel->load())
        return Result::kCancelled;
    PIX* pix = pixRead(path.c_str());
    if (pix == nullptr)
        return Result::kUnreadable;
    // The size is known only once the file is decoded, so this limit comes after pixRead, and the
    // image has to be freed on this way out too.
    if (int64_t(pixGetWidth(pix)) * pixGetHeight(pix) > kMaxPagePixels) {
        pixDestroy(&pix);
        return Result::kBadImage;
    }
    api.SetImage(pix);
    const int32_t dpi = pixGetXRes(pix);
    api.SetSourceResolution(dpi > 0 ? dpi : kAssumedDpi);
    // The image is kept until recognition has returned and is destroyed whatever the result.
    const Result result = recognize();
    pixDestroy(&pix);
    return result;
}

}  // namespace

Result Engine::RecognizeFile(const std::string& path, std::vector<Word>& words, const std::atomic<bool>* cancel)
{
    words.clear();
    return RecognizeImageFile(m_impl->api, m_impl->open, path, cancel, [&] { return m_impl->Run(words, cancel); });
}

Result Engine::RecognizeFileAsPlainText(const std::string& path, std::unique_ptr<IPlainText>& text,
                                        const std::atomic<bool>* cancel)
{
    text.reset();
    return RecognizeImageFile(m_impl->api, m_impl->open, path, cancel,
                              [&] { return m_impl->RunPlain(text, cancel); });
}

bool Engine::CanReadFile(const std::string& path)
{
    static const char* const kReadable[] = {"png", "tif", "tiff", "jpg", "jpeg", "jpe", "bmp", "pnm", "pgm", "ppm", "pbm"};
    const std::string ext = LowerExtension(path);
    return std::any_of(std::begin(kReadable), std::end(kReadable), [&](const char* e) { return ext == e; });
}

// The constructor asks this before Init, so a folder chosen wrongly here keeps the engine closed.
// A given dataPath wins over TESSDATA_PREFIX, and an empty variable counts as unset. For "eng" in
// "/d" it looks for the regular file "/d/eng.traineddata".
bool Engine::HasLanguage(const std::string& language, const std::string& dataPath)
{
    std::string folder = dataPath;
    if (folder.empty()) {
        const char* prefix = std::getenv("TESSDATA_PREFIX");
        folder = prefix && *prefix ? prefix : "/usr/share/tesseract-ocr/5/tessdata";
    }
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    struct stat st {};
    return ::stat((folder + language + ".traineddata").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace platform::ocr
