/*
 * Turns the pages of one package into an OCR result file with its definition file beside it.
 * RecognizeDocument opens the package, runs its pages through a local engine, gathers the words in
 * a COCRXMLDoc held in memory and writes to the result folder only after the last page, so a run
 * that halts or fails on a page leaves no new result. The manager is one object made on demand
 * behind a slot, and two replaceable hooks stand before making it and before the engine check.
 */
#include "bundlebuild/ocrmanager.h"

#include "base/instanceslot.h"
#include "base/sdlogger.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "bundlebuild/ocrxmldoc.h"
#include "image/pdfexportoptions.h"
#include "image/qvimage.h"
#include "platform/codepage/codepage.h"
#include "platform/fs/fs.h"
#include "platform/ocr/ocrkit.h"
#include "util/nativepath.h"
#include "util/xtemp.h"

#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TInstanceSlot<COCRManager>& Instance()
{
    static TInstanceSlot<COCRManager> slot;
    return slot;
}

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

// COCRManager's constructor is protected, so std::make_unique cannot build one directly; this
// local subclass has a public constructor and adds nothing else.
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
        break;
    }
    return kOcrNotAnalysed;
}

// A scale of exactly 1 returns the integer untouched. Otherwise the product is formed in double
// and cut toward zero: 333 at 1.5 is 499.5 and becomes 499.
int32_t ScaledBox(int32_t value, float scale)
{
    return scale == 1.0f ? value : int32_t(std::trunc(double(value) * double(scale)));
}

}  // namespace

COCRManager* COCRManager::GetInstance()
{
    // A hook that answers false makes the lambda return null. An empty hook is tested for first,
    // because calling an empty std::function throws.
    return Instance().GetOrMake([]() -> std::unique_ptr<COCRManager> {
        if (CreateHook() && !CreateHook()())
            return nullptr;
        return std::make_unique<CMadeManager>();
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

COCRManager::~COCRManager() = default;

bool COCRManager::IsEngineLoaded() const
{
    if (EngineHook())
        return EngineHook()();
    return platform::ocr::Engine::HasLanguage(m_language);
}

int32_t COCRManager::RecognizeDocument(const std::string& pexPath, const std::string& resultFolder,
                                       const std::string& guid, IOCRClient* client, bool allPages, float xScale,
                                       const std::string& language, float yScale, const std::atomic<bool>* stop)
{
    SDLOG_DEBUG("int32_t COCRManager::RecognizeDocument(const std::string&, const std::string&, const "
                "std::string&, IOCRClient*, bool, float, const std::string&, float, const std::atomic<bool>*)");
    CReaderPEX reader;
    CPexAuxData aux;
    if (!reader.Open(pexPath) || !reader.ReadAuxData(&aux, 0xFFFFFFFFu) || aux.Pages.empty())
        return kOcrImagesNotFound;
    platform::ocr::Engine engine(language.empty() ? m_language : language);
    if (!engine.IsOpen())
        return kOcrNotAnalysed;

    if (client)
        client->StartFile();
    COCRXMLDoc result;
    result.guid = guid;
    uint32_t pageNumber = 0;
    // JPEG copies go into a private folder of this call.
    CTempFolder scratchFolder;
    const std::string& scratch = scratchFolder.GetPath();
    if (scratch.empty())
        return kOcrSaveFailed;

    for (const auto& entry : aux.Pages) {
        std::string member;
        if (!reader.ExtractPage(entry.get(), member))
            return kOcrImagesNotFound;
        const uint32_t pagesInMember = entry->Pages == 0 ? 1 : entry->Pages;
        for (uint32_t inMember = 0; inMember < pagesInMember; ++inMember) {
            if (stop && stop->load())
                return kOcrHalted;
            // Numbers run on across members, while inMember starts again at 0: a one-page member
            // followed by a three-page one gives pages 1, 2, 3 and 4, the last with inMember 2.
            ++pageNumber;
            std::string source = member;
            std::string jpeg;
            if (pagesInMember > 1 || !platform::ocr::Engine::CanReadFile(member)) {
                std::shared_ptr<CQvImage> image(CreateQvImage(false));
                if (image && image->Load(member, 0) == 0)
                    image.reset();
                // The client may replace this name, so the checks and the unlink below use jpeg as
                // it stands after the call. Unless the client reports success and the copy can be
                // read, source stays the member.
                jpeg = scratch + "/page" + std::to_string(pageNumber) + ".jpg";
                if (client && image && client->SaveImageAsJpg(member, jpeg, inMember, image) && !jpeg.empty() &&
                    ::access(NativePath(jpeg).c_str(), R_OK) == 0)
                    source = jpeg;
            }
            std::vector<platform::ocr::Word> words;
            // stop goes to the engine too, so a run can end inside a page; a kCancelled result
            // leaves through CodeOf as kOcrHalted.
            const platform::ocr::Result read = engine.RecognizeFile(NativePath(source), words, stop);
            if (!jpeg.empty())
                ::unlink(NativePath(jpeg).c_str());
            if (read != platform::ocr::Result::kOk)
                return CodeOf(read);
            COCRPage page;
            page.number = pageNumber;
            for (const platform::ocr::Word& word : words) {
                COCRWord out;
                out.text = codepage::FromUtf8(codepage::CodePage::Ansi1252, word.text);
                out.x1 = ScaledBox(word.x1, xScale);
                out.y1 = ScaledBox(word.y1, yScale);
                out.x2 = ScaledBox(word.x2, xScale);
                out.y2 = ScaledBox(word.y2, yScale);
                page.words.push_back(std::move(out));
            }
            result.pages.push_back(std::move(page));
            if (client && !client->OCRUpdateProgress())
                return kOcrHalted;
            // This break leaves only the member's page loop; the same test after it ends the walk
            // over the members.
            if (!allPages)
                break;
        }
        if (!allPages)
            break;
    }

    const std::string folder = NativePath(resultFolder);
    // mkdir makes one level only, so a missing parent folder ends the run with kOcrSaveFailed. A
    // folder that already exists is accepted.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return kOcrSaveFailed;
    if (!result.Write(resultFolder + "/" + guid + ".xml"))
        return kOcrSaveFailed;
    const std::string& dtd = COCRXMLDoc::Dtd();
    if (platform::fs::ReplaceFileContents(folder + "/" + COCRXMLDoc::DtdName(), dtd.data(), dtd.size()) != 0)
        return kOcrSaveFailed;
    if (client)
        client->EndFile();
    return kOcrOk;
}
