/*
 * Turns the pages of an image package into words, punctuation and line breaks with their boxes,
 * and saves them as OCR data. RecognizeDocument drives a run: it takes the one run slot, sets up
 * the static state behind Current and RunState, and sends each member either to ExtractPdfText or
 * to the engine. The engine's steps get their engine, page number and target from that static
 * state and not from parameters, so PrepareAndOCRFile does nothing useful outside a run. The
 * manager itself is a single instance, made on demand by GetInstance.
 */
#include "bundlebuild/ocr/ocrmanager.h"

#include "base/instanceslot.h"
#include "base/sdlogger.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "bundlebuild/ocr/ocrxmldoc.h"
#include "base/lascii.h"
#include "image/pdfexportoptions.h"
#include "image/pdfextract.h"
#include "image/qvimage.h"
#include "platform/codepage/codepage.h"
#include "platform/ocr/ocrkit.h"
#include "adapters/pdf/pdfkit.h"
#include "picture/endorsementmargins.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xtemp.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using platform::ocr::IPlainText;

namespace {

// Character boxes outside this range are the engine's misreadings.
constexpr int32_t kMaxBoxValue = 1000000;
// PDF points to pixels of a 300 dpi page image.
constexpr double kPdfPixelsPerPoint = 300.0 / 72.0;

// 0 when no run is going on, 1 while one is. RecognizeDocument swaps 0 for 1 in one atomic step.
std::atomic<int>& Busy()
{
    static std::atomic<int> busy{0};
    return busy;
}

// A borrowed pointer: during a run it points to a local of RecognizeDocument, and it goes back to
// null before that local is destroyed.
COCRData*& Current()
{
    static COCRData* data = nullptr;
    return data;
}

// What the running recognition shares with its steps: its engine, the
// place of the next page in the exhibit, the folder for page copies.
struct CRunState {
    platform::ocr::Engine* engine = nullptr;
    // Counts from 0 across all members of the exhibit, not within one.
    uint32_t page = 0;
    std::string scratch;
};

CRunState& RunState()
{
    static CRunState state;
    return state;
}

// Holds the run's place for its length.
class CAutoDecrementer {
public:
    // Does not count up: the caller must already hold the slot, or the destructor would free a
    // place that belongs to another run.
    explicit CAutoDecrementer(std::atomic<int>& counter) : m_counter(counter) {}
    ~CAutoDecrementer() { --m_counter; }
    CAutoDecrementer(const CAutoDecrementer&) = delete;
    CAutoDecrementer& operator=(const CAutoDecrementer&) = delete;

private:
    std::atomic<int>& m_counter;
};

bool InRange(int32_t value)
{
    return value >= 0 && value <= kMaxBoxValue;
}

// The box from the left and top of one character and the right and bottom
// of another; false when a read fails or a value is out of range.
bool ReadBox(const IPlainText& text, int32_t first, int32_t last, COCRBox& box)
{
    using Edge = IPlainText::Edge;
    // A negative return means a failed read. The box may then be partly filled, so callers use it
    // only when the result is true.
    if (text.GetCharEdge(first, Edge::Left, box.left) < 0 || text.GetCharEdge(first, Edge::Top, box.top) < 0 ||
        text.GetCharEdge(last, Edge::Right, box.right) < 0 || text.GetCharEdge(last, Edge::Bottom, box.bottom) < 0)
        return false;
    return InRange(box.left) && InRange(box.top) && InRange(box.right) && InRange(box.bottom);
}

int32_t ToPixels(double points)
{
    // Cuts toward zero: 100.5 points are 418.75 pixels and give 418. The clamp comes before the
    // cast because converting a double outside the int32_t range is undefined.
    const double value = std::trunc(points * kPdfPixelsPerPoint);
    return int32_t(std::clamp(value, -2147483648.0, 2147483647.0));
}

bool IsAsciiAlnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

TInstanceSlot<COCRManager>& Instance()
{
    static TInstanceSlot<COCRManager> slot;
    return slot;
}

// An empty function means no hook. One that returns false makes GetInstance's maker give null.
std::function<bool()>& CreateHook()
{
    static std::function<bool()> hook;
    return hook;
}

std::function<bool()>& EngineHook()
{
    static std::function<bool()> hook;
    return hook;
}

// Gives make_unique a public constructor to call.
class CMadeManager : public COCRManager {
public:
    CMadeManager() = default;
};

int32_t CodeOf(platform::ocr::Result result)
{
    switch (result) {
    case platform::ocr::Result::kOk:
        return kOcrOk;
    case platform::ocr::Result::kCancelled:
        return kOcrHalted;
    case platform::ocr::Result::kUnreadable:
        return kOcrImagesNotFound;
    case platform::ocr::Result::kBadImage:
        return kOcrBadPage;
    case platform::ocr::Result::kNotOpen:
    case platform::ocr::Result::kFailed:
        // Falls out of the switch to the general code below, as would a value the switch does not
        // list.
        break;
    }
    return kOcrNotAnalysed;
}

}  // namespace

// Widens a box on all sides by about a third of its height. For {100, 50, 160, 70} the height is
// 20; 20 * 0.35f is just under 7, so adding 1 and cutting gives 7, and the result is {93, 43, 167,
// 77}. With a double 0.35 it would be 8. A box of no height comes back as it is.
COCRBox PadWordBox(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Subtracted in 64 bits so that far-apart values cannot overflow; the absolute value also
    // accepts a top below the bottom.
    const int64_t h = std::llabs(int64_t(top) - int64_t(bottom));
    if (h < 1)
        return {left, top, right, bottom};
    // The single-precision 0.35 is part of the figure the boxes have always had.
    const int32_t d = int32_t(double(h) * double(0.35f) + 1.0);
    COCRBox box{left - d, top - d, right + d, bottom + d};
    // Left and top stop at 1. Right and bottom have no upper bound here, since the page's size is
    // not known.
    box.top = std::max(box.top, 1);
    box.left = std::max(box.left, 1);
    return box;
}

bool IsOcrPunctuation(char c)
{
    static constexpr char kMarks[] = "!.,?:;()[]{}";
    // The length leaves out the closing zero. Apostrophes and hyphens are not in the set, so
    // "don't" stays one word.
    return c != 0 && std::char_traits<char>::find(kMarks, sizeof kMarks - 1, c) != nullptr;
}

std::string WideToAnsi(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    // Exactly one byte goes out for each wide character. ProcessPlainText relies on this: its
    // index into the converted text is also the character index it asks the engine's boxes for.
    // Dropping a character that has no ANSI form would shift all boxes after it, hence the '?' in
    // its place.
    for (wchar_t c : text) {
        const auto byte = codepage::FromUnicode(codepage::CodePage::Ansi1252, char32_t(c));
        out.push_back(byte ? char(*byte) : '?');
    }
    return out;
}

COCRData* COCRManager::GetCurrentData()
{
    return Current();
}

void COCRManager::SetCurrentData(COCRData* data)
{
    Current() = data;
}

// Hands the pending word and mark to the current data and then clears the caller's variables,
// whether or not anything was added. An index of -1 means nothing is pending. Returns 1, with
// nothing cleared, only when there is no text.
int32_t COCRManager::FlushWord(std::string& word, int32_t& first, int32_t& last, std::string& punctuation,
                               int32_t& punctuationIndex, const IPlainText* text)
{
    if (text == nullptr)
        return 1;
    COCRData* data = Current();
    COCRBox box;
    // The word goes in before the mark that ended it, which keeps reading order: "end." adds "end"
    // and then ".". Its box runs from the first character's left and top to the last one's right
    // and bottom.
    if (first >= 0 && last >= 0 && !word.empty() && ReadBox(*text, first, last, box) && data)
        data->AddWord(word, PadWordBox(box.left, box.top, box.right, box.bottom));
    // A lone "?" is not recorded, because it may stand for a character WideToAnsi could not
    // convert. It still ends the word before it.
    if (punctuationIndex >= 0 && !punctuation.empty() && punctuation != "?" &&
        ReadBox(*text, punctuationIndex, punctuationIndex, box) && data)
        data->AddPunctuation(punctuation, PadWordBox(box.left, box.top, box.right, box.bottom));
    word.clear();
    punctuation.clear();
    first = last = punctuationIndex = -1;
    return 0;
}

// Consumes the text: apart from a null one, it is released and the caller's pointer is null
// afterwards, also when reading it failed.
int32_t COCRManager::ProcessPlainText(std::unique_ptr<IPlainText>& text)
{
    if (!text)
        return 1;
    int32_t result = 0;
    std::wstring wide;
    int32_t length = 0;
    if (text->GetText(wide) < 0 || text->GetLength(length) < 0) {
        result = kOcrBadPage;
    } else {
        const std::string ansi = WideToAnsi(wide);
        // The engine's length and the converted string may differ; the smaller one keeps the index
        // valid for both.
        const int32_t count = std::min<int32_t>(length, int32_t(ansi.size()));
        std::string word, punctuation;
        int32_t first = -1, last = -1, punctuationIndex = -1;
        // For "Hi, Bob" the word "Hi" covers 0 to 1, the comma at 2 flushes it together with
        // itself, the blank at 3 finds nothing pending, and "Bob" at 4 to 6 is left for the flush
        // after the loop.
        for (int32_t i = 0; i < count; ++i) {
            const char c = ansi[size_t(i)];
            if (c == ' ') {
                FlushWord(word, first, last, punctuation, punctuationIndex, text.get());
            } else if (IsOcrPunctuation(c)) {
                punctuation.assign(1, c);
                punctuationIndex = i;
                FlushWord(word, first, last, punctuation, punctuationIndex, text.get());
            } else if (c == '\r' || c == '\n') {
                // The word ends with its line, before the break.
                FlushWord(word, first, last, punctuation, punctuationIndex, text.get());
                if (COCRData* data = Current())
                    data->AddLineBreak();
            } else {
                word.push_back(c);
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        // The last word of a text without a closing blank is a word too.
        FlushWord(word, first, last, punctuation, punctuationIndex, text.get());
    }
    text->Release();
    text.reset();
    return result;
}

// Reads the words a PDF already carries, without the engine and without the run's static state. A
// page whose text cannot be read is still started and ended, so it stays in the data as an empty
// page.
bool COCRManager::ExtractPdfText(const pathfs::FilePath& path, COCRData& target, IOCRClient* client,
                                 const std::atomic<bool>* cancel)
{
    std::string error;
    std::unique_ptr<platform::pdf::Document> doc = platform::pdf::Document::OpenPath(path.Native().native(), &error);
    if (!doc) {
        SDLogPPWarnF("Unable to load PDF document: %s", error.c_str());
        return false;
    }
    const int count = doc->PageCount();
    if (count < 0)
        return false;
    for (int i = 0; i < count; ++i) {
        SDLogPPInfoF("Page %d of %d", i + 1, count);
        if (cancel && cancel->load())
            return false;
        if (target.StartPage(uint16_t(i))) {
            platform::pdf::PageText text;
            if (doc->Text(i, &text)) {
                std::string word;
                uint32_t start = 0;
                // The kit's boxes are on the page as shown, y downwards:
                // the page image's own axes, whatever the page's rotation.
                auto flush = [&](uint32_t end) {
                    if (word.empty())
                        return;
                    // Joins the boxes of all the word's characters, since a tall or deep letter
                    // may stand in the middle. Unlike the engine's words, these are not padded.
                    // start is valid here because it is set whenever a word gets its first
                    // character.
                    platform::pdf::Box box = text.chars[start].box;
                    for (uint32_t k = start + 1; k < end; ++k) {
                        const platform::pdf::Box& b = text.chars[k].box;
                        box.left = std::min(box.left, b.left);
                        box.top = std::min(box.top, b.top);
                        box.right = std::max(box.right, b.right);
                        box.bottom = std::max(box.bottom, b.bottom);
                    }
                    target.AddWord(word, {ToPixels(box.left), ToPixels(box.top), ToPixels(box.right),
                                          ToPixels(box.bottom)});
                    word.clear();
                };
                for (const platform::pdf::TextLine& line : text.lines) {
                    // The sum is made in size_t so that it cannot wrap, and is capped at the
                    // characters there are. A line that begins past the end runs no loop, and its
                    // flush finds no word.
                    const uint32_t end = uint32_t(std::min<size_t>(size_t(line.first) + line.count, text.chars.size()));
                    for (uint32_t k = line.first; k < end; ++k) {
                        const char32_t code = text.chars[k].code;
                        // Codes above 255 become a blank and so end the word. Narrowing them would
                        // make false letters: 0x141 would turn into 0x41, an "A".
                        const char c = code > 255 ? ' ' : char(code);
                        if (IsAsciiAlnum(c)) {
                            if (word.empty())
                                start = k;
                            word.push_back(c);
                        } else {
                            flush(k);
                        }
                    }
                    // A line's end parts its last word from the next line's first.
                    flush(end);
                }
            }
        }
        target.EndPage();
        if (client) {
            uint16_t done = uint16_t(i + 1);
            client->OnPageDone(done);
        }
    }
    return true;
}

bool COCRManager::IsTextPDF(const pathfs::FilePath& path, const CEndorsementTextMargins& margins,
                            const std::atomic<bool>* cancel)
{
    // Only 1 counts as text; with any other result the member is not read as a text PDF.
    return PdfHasBodyText(path.c_str(), margins, cancel) == 1;
}

const CEndorsementTextMargins& COCRManager::GetEndorsementMargins()
{
    if (!m_margins) {
        m_margins = std::make_unique<CEndorsementTextMargins>();
        m_margins->Load();
        // Only writes the loaded values back for the settings to show; the
        // margins in use are these either way.
        (void)m_margins->Save();
        // Must follow Save, or the converted figures would be written to the settings in place of
        // the loaded ones.
        m_margins->ConvertToPoints();
    }
    return *m_margins;
}

void COCRManager::SetProgressCallback(ProgressCallback callback, void* context)
{
    m_callback = callback;
    m_callbackContext = context;
}

bool COCRManager::Initialize(bool flag)
{
    GetBool("DisablePDFTextExtraction", m_pdfTextDisabled, false);
    // Made here, on the thread that owns the settings, so that a run's
    // worker only reads them.
    GetEndorsementMargins();
    return EnsureEngine(flag);
}

// Loads nothing: it only reports whether the language is there. Each run opens an engine of its
// own.
bool COCRManager::EnsureEngine(bool /*flag*/)
{
    return IsEngineLoaded();
}

bool COCRManager::IsOCRReady(bool /*flag*/)
{
    return EnsureEngine(false);
}

bool COCRManager::UnloadEngine()
{
    // There is nothing to free, as the engine is a local of RecognizeDocument and goes when the
    // run ends.
    return true;
}

// Can return null, when the create hook refuses.
COCRManager* COCRManager::GetInstance()
{
    return Instance().GetOrMake([]() -> std::unique_ptr<COCRManager> {
        if (CreateHook() && !CreateHook()())
            return nullptr;
        auto made = std::make_unique<CMadeManager>();
        // The result is not looked at: a manager is handed out even when the language is absent,
        // and IsOCRReady tells callers about that.
        made->Initialize(true);
        return made;
    });
}

void COCRManager::DestroyInstance()
{
    Instance().Destroy();
}

void COCRManager::SetCreateHookForTest(std::function<bool()> hook)
{
    CreateHook() = std::move(hook);
}

void COCRManager::SetEngineHookForTest(std::function<bool()> hook)
{
    EngineHook() = std::move(hook);
}

COCRManager::COCRManager() = default;

COCRManager::~COCRManager() = default;

bool COCRManager::IsEngineLoaded() const
{
    // A hook replaces the language check, but not the engine RecognizeDocument opens.
    if (EngineHook())
        return EngineHook()();
    return platform::ocr::Engine::HasLanguage(m_language);
}

// Recognizes one file as one page at the run's current place. The page is started only once the
// engine has succeeded, so an engine failure leaves no page open and the page number unchanged;
// RecognizeDocument counts on this when it fills in empty pages.
int32_t COCRManager::PrepareAndOCRFile(const std::string& path, IOCRClient* client, const std::atomic<bool>* cancel)
{
    platform::ocr::Engine* engine = RunState().engine;
    COCRData* data = Current();
    if (engine == nullptr || data == nullptr)
        return kOcrNotLoaded;
    // Converted once for the look and the engine.
    const pathfs::FilePath file{StoredPath(path)};
    struct stat st {};
    if (pathfs::Stat(file, &st) != 0 || S_ISDIR(st.st_mode))
        return kOcrImagesNotFound;
    if (cancel && cancel->load())
        return kOcrHalted;
    // Page numbers are 16 bits: pages past the last are not read.
    if (RunState().page >= 0xFFFFu)
        return kOcrOk;
    std::unique_ptr<IPlainText> text;
    const platform::ocr::Result read = engine->RecognizeFileAsPlainText(file.Native().native(), text, cancel);
    if (read != platform::ocr::Result::kOk)
        return CodeOf(read);
    if (!data->StartPage(uint16_t(RunState().page)))
        return kOcrBadPage;
    // Counted as soon as the page is started, so a page whose text then proves bad is not given a
    // second place by the caller.
    ++RunState().page;
    int32_t result = ProcessPlainText(text) == 0 ? kOcrOk : kOcrBadPage;
    // The check above lets 65534 through as the last place, so this count reaches 65535 at most
    // and fits 16 bits.
    uint16_t done = uint16_t(RunState().page);
    // The client can stop the run by returning false, which overrides a bad page's code. The page
    // is closed either way.
    if (client && !client->OnPageDone(done))
        result = kOcrHalted;
    data->EndPage();
    return result;
}

// Feeds the engine a member it cannot take directly, one page at a time, through JPEG copies the
// client makes. The first page that fails ends the loop, and its code is returned.
int32_t COCRManager::PrepareImageFormatNotHandledByOCR(const std::string& path, uint32_t pageCount, IOCRClient* client,
                                                       const std::atomic<bool>* cancel)
{
    std::shared_ptr<CQvImage> image(CreateQvImage(false));
    // Load returns 0 on failure. Without an image no copies are made, and the member itself is
    // tried.
    if (image && image->Load(path, 0) == 0)
        image.reset();
    int32_t result = kOcrOk;
    for (uint32_t i = 0; result == kOcrOk && i < pageCount; ++i) {
        SDLogPPInfoF("Image %u of %u", i + 1, pageCount);
        if (cancel && cancel->load())
            return kOcrHalted;
        // The member itself is tried when no copy of the page comes.
        std::string source = path;
        // Named by place in the exhibit, counted from 1. The copy is used only if it can be read
        // after the client reports success.
        std::string jpeg = RunState().scratch + "/page" + std::to_string(RunState().page + 1) + ".jpg";
        if (client && image && !RunState().scratch.empty() && client->SaveImageAsJpg(path, jpeg, i, image) &&
            !jpeg.empty() && pathfs::Access(StoredPath(jpeg), R_OK) == 0)
            source = jpeg;
        result = PrepareAndOCRFile(source, client, cancel);
        // The copy goes right after its page, so they do not pile up. The comparison keeps the
        // member itself from being deleted.
        if (source != path)
            pathfs::Remove(StoredPath(source));
    }
    return result;
}

int32_t COCRManager::RecognizeDocument(const std::string& pexPath, const std::string& saveFolder,
                                       const std::string& guid, IOCRClient* client, bool noDoctype, double scale,
                                       const std::string& secondaryFolder, double secondaryScale,
                                       const std::atomic<bool>* stop)
{
    SDLOG_DEBUG("int32_t COCRManager::RecognizeDocument(const std::string&, const std::string&, const "
                "std::string&, IOCRClient*, bool, double, const std::string&, double, const std::atomic<bool>*)");
    int expected = 0;
    // A second call does not wait: it gets kOcrBusy at once.
    if (!Busy().compare_exchange_strong(expected, 1))
        return kOcrBusy;
    // Declared first so that it is destroyed last: the static state is already cleared when the
    // slot becomes free for another run.
    CAutoDecrementer busy(Busy());
    COCRData result(guid);
    // Declared after result, so Current is null again before result is destroyed, on every way
    // out.
    struct CurrentScope {
        explicit CurrentScope(COCRData* data) { Current() = data; }
        ~CurrentScope() { Current() = nullptr; }
    } current(&result);

    if (!QVFC::AsciiEndsWithNoCase(pexPath, ".pex"))
        return kOcrNotPackage;
    CReaderPEX reader;
    CPexAuxData aux;
    if (!reader.Open(pexPath) || !reader.ReadAuxData(&aux, 0xFFFFFFFFu))
        return kOcrImagesNotFound;
    if (!aux.IsImage)
        return kOcrNotImage;
    if (aux.Pages.empty())
        return kOcrImagesNotFound;
    platform::ocr::Engine engine(m_language);
    if (!engine.IsOpen())
        return kOcrNotAnalysed;

    if (client)
        client->StartFile();
    // JPEG copies go into a private folder of this call.
    CTempFolder scratchFolder;
    const std::string& scratch = scratchFolder.GetPath();
    if (scratch.empty())
        return kOcrSaveFailed;
    struct RunScope {
        RunScope(platform::ocr::Engine* engine, const std::string& scratch)
        {
            RunState().engine = engine;
            RunState().page = 0;
            RunState().scratch = scratch;
        }
        // Runs before the engine and the scratch folder are destroyed, so the state never keeps a
        // pointer to a dead engine.
        ~RunScope() { RunState() = CRunState{}; }
    } run(&engine, scratch);

    size_t succeeded = 0;
    int32_t code = kOcrOk;
    for (const auto& entry : aux.Pages) {
        const uint32_t start = RunState().page;
        // A member without a page count is taken as one page.
        const uint32_t pagesInMember = entry->Pages == 0 ? 1 : entry->Pages;
        std::string member;
        if (!reader.ExtractPage(entry.get(), member)) {
            code = kOcrImagesNotFound;
        } else if (!m_pdfTextDisabled && QVFC::AsciiEndsWithNoCase(member, ".pdf") &&
                   IsTextPDF(StoredPath(member), GetEndorsementMargins(), stop)) {
            SDLogPPInfoF("Recognizing %s as a text based PDF.", member.c_str());
            const size_t before = result.pages.size();
            code = ExtractPdfText(StoredPath(member), result, client, stop) ? kOcrOk : kOcrHalted;
            // Later members go on from the PDF's last page.
            RunState().page += uint32_t(result.pages.size() - before);
        } else if (stop && stop->load()) {
            code = kOcrHalted;  // perhaps in the middle of the text check
        } else {
            // The engine takes a file as a single page, so members with several pages, or in a
            // format it cannot read, go through the copies.
            code = pagesInMember > 1 || !platform::ocr::Engine::CanReadFile(member)
                       ? PrepareImageFormatNotHandledByOCR(member, pagesInMember, client, stop)
                       : PrepareAndOCRFile(member, client, stop);
        }
        // A halt ends the whole run and nothing is saved. Other errors cost only their member, and
        // the loop goes on.
        if (code == kOcrHalted)
            break;
        if (code == kOcrOk) {
            ++succeeded;
            continue;
        }
        SDLogPPInfoF("The OCR Engine encountered error while performing OCR on \"%s\". Error %d.",
                     member.empty() ? entry->File.FileName.c_str() : member.c_str(), int(code));
        // The member's pages stay empty, so that the pages after them keep
        // their places in the exhibit.
        if (result.HasOpenPage())
            result.EndPage();
        // Fills only the places not yet used. A three-page member that starts at 4 and fails after
        // two pages has moved the number to 6, so one empty page is added and the next member
        // starts at 7.
        while (RunState().page < start + pagesInMember && RunState().page < 0xFFFFu &&
               result.StartPage(uint16_t(RunState().page))) {
            ++RunState().page;
            result.EndPage();
        }
    }
    if (client)
        client->EndFile();
    if (code == kOcrHalted)
        return kOcrHalted;
    // With three members, two successes give kOcrPartial, which is still saved. With none, code
    // keeps the last member's error and nothing is written. The list is known not to be empty
    // here, so 0 cannot pass for all.
    if (succeeded > 0 && succeeded < aux.Pages.size())
        code = kOcrPartial;
    else if (succeeded == aux.Pages.size())
        code = kOcrOk;
    if (code != kOcrOk && code != kOcrPartial)
        return code;

    SDLogPPDebugF("Save Path: %s", saveFolder.c_str());
    if (!result.SaveToFolder(saveFolder, noDoctype, scale))
        return kOcrSaveFailed;
    // The same pages are saved again at their own scale. If this fails the call reports
    // kOcrSaveFailed, although the first folder has already been written.
    if (!secondaryFolder.empty()) {
        SDLogPPDebugF("Secondary Save Path: %s", secondaryFolder.c_str());
        if (!result.SaveToFolder(secondaryFolder, noDoctype, secondaryScale))
            return kOcrSaveFailed;
    }
    return code;
}
