/*
 * Keeps the user's display and video preferences in records made and loaded on first request, and
 * announces their changes. A record lists its values as fields that point at its own members, and
 * the shared load, save and compare code works through those lists. A save brings the values into
 * range, writes them, then fires an event through the controller if one exists. The PDF export
 * record reaches the controller through a small notifier object instead. At shut-down DeInitialize
 * has to run before DestroyInstance, because it is the step that writes the records back.
 */
#include "shell/optionscontroller.h"

#include "base/instanceslot.h"
#include "base/sdlogger.h"
#include "image/pdfexportoptions.h"

#include <algorithm>

namespace {

TInstanceSlot<COptionsController>& OptionsSlot()
{
    static TInstanceSlot<COptionsController> slot;
    return slot;
}

// Holds a plain pointer back to the controller, so it must not be called once the controller is
// gone; DeInitialize drops the controller's share of it.
class CPdfOptionsNotifier : public IPdfOptionsNotifier {
public:
    explicit CPdfOptionsNotifier(COptionsController* controller) : m_controller(controller) {}
    void OptionsChanged() override { m_controller->FireOptionsChanged(kOptionsKindPdfExport, 0); }

private:
    COptionsController* m_controller;
};

}  // namespace

// ---- records ---------------------------------------------------------------

bool CNotifyingOptionRecord::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only keeps the location
    // The bool argument picks the overload that stores and notifies; a call without arguments
    // would come back to this method.
    return Save(true);
}

bool CNotifyingOptionRecord::Save(bool notify)
{
    // Runs before the write, so the record in memory changes too: a NumLines of 25 in the
    // word-index record is stored, and afterwards shown, as 10.
    Normalise();
    const bool stored = WriteFields(SavedFields());
    if (!stored)
        SDLOG_ERROR("Failed to store the options " + GetKeyName() + "; they hold until the program ends");
    if (notify)
        if (COptionsController* controller = COptionsController::ExistingInstance())
            controller->FireOptionsChanged(Kind(), 0);
    return stored;
}

bool CNotifyingOptionRecord::Load(const char* location)
{
    CDrxSettings::Load(location);
    ReadFields(LoadedFields());
    Normalise();
    return true;
}

bool CNotifyingOptionRecord::SetIfChangedFrom(CNotifyingOptionRecord& other)
{
    // Both lists point into live records, so copying theirs to mine changes this record's members
    // directly. The other record is not normalised first: with 10 here and 12 there the values
    // differ, 12 is copied, the save clamps it back to 10, and the event still fires.
    const Fields mine = SavedFields();
    const Fields theirs = other.SavedFields();
    if (SameValues(mine, theirs))
        return true;
    CopyValues(theirs, mine);
    return Save(true);
}

COptionRecord::Fields CVideoDataOptions::SavedFields()
{
    return {{"Drives", &Drives, kTextChars},    {"NumLines", &NumLines},
            {"Volume", &Volume},                {"Mute", &Mute},
            {"NoHttpsWarning", &NoHttpsWarning}, {"ShowVideoPane", &ShowVideoPane}};
}

COptionRecord::Fields CVideoDataOptions::LoadedFields()
{
    // The two added values are loaded but stay out of SavedFields, so a save leaves what is stored
    // for them alone.
    Fields fields = SavedFields();
    fields.emplace_back("EnableContextMenu", &EnableContextMenu);
    fields.emplace_back("VideoURL", &VideoURL, kTextChars);
    return fields;
}

bool CVideoDataOptions::GetEnableContextMenu(bool reload)
{
    if (reload)
        ReadFields({{"EnableContextMenu", &EnableContextMenu}});
    return EnableContextMenu;
}

COptionRecord::Fields CWordIndexDisplayOptions::SavedFields()
{
    return {{"ShowPreview", &ShowPreview},
            {"PreviewByQA", &PreviewByQA},
            {"NumLines", &NumLines},
            {"TranscriptWIDisplay", &TranscriptWIDisplay},
            {"DocumentWIDisplay", &DocumentWIDisplay},
            {"GeneralWIDisplay", &GeneralWIDisplay}};
}

void CWordIndexDisplayOptions::Normalise()
{
    NumLines = std::clamp(NumLines, 1, 10);
}

COptionRecord::Fields CTranscriptDisplayOptions::SavedFields()
{
    return {{"BoldMode", &BoldMode},
            {"ShowTimeStamps", &ShowTimeStamps},
            {"UseReporterSettings", &UseReporterSettings},
            {"IncludePageLine", &IncludePageLine},
            {"IncludeCitation", &IncludeCitation}};
}

void CTranscriptDisplayOptions::Normalise()
{
    if (BoldMode < 0 || BoldMode > 4)
        BoldMode = 3;
}

int32_t CTranscriptDisplayOptions::GetDisplayBoldMode()
{
    switch (BoldMode) {
    case 3: return 0;
    case 1:
    case 2:
    case 4: return BoldMode;
    default: BoldMode = 0; return 3;
    }
}

// ---- controller --------------------------------------------------------------

COptionsController* COptionsController::GetInstance()
{
    // The constructor is private, so std::make_unique could not call it; a lambda inside this
    // member function can.
    return OptionsSlot().GetOrMake([] { return std::unique_ptr<COptionsController>(new COptionsController()); });
}

COptionsController* COptionsController::ExistingInstance()
{
    return OptionsSlot().Get();
}

void COptionsController::DestroyInstance()
{
    OptionsSlot().Destroy();
}

COptionsController::COptionsController()
{
    RegisterEvent(DrxEventType::kOptionsController, kOptionsChangedCode);
}

COptionsController::~COptionsController()
{
    OptionsSlot().Forget(this);
}

void COptionsController::Consume(CDrxEvent*) {}

namespace {
template <class Record>
Record* MakeRecord(std::unique_ptr<Record>& slot)
{
    if (!slot) {
        // The slot is filled only after the load, so a load that throws leaves it empty and the
        // next request starts again. The controller keeps ownership; callers' pointers end with
        // DeInitialize.
        auto record = std::make_unique<Record>();
        record->Load();
        slot = std::move(record);
    }
    return slot.get();
}
}  // namespace

CVideoDataOptions* COptionsController::GetVideoDataOptions()
{
    return MakeRecord(m_video);
}

CWordIndexDisplayOptions* COptionsController::GetWordIndexDisplayOptions()
{
    return MakeRecord(m_wordIndex);
}

CTranscriptDisplayOptions* COptionsController::GetTranscriptDisplayOptions()
{
    return MakeRecord(m_transcript);
}

pub4compat::CPdfExportOptions* COptionsController::GetPdfExportOptions(bool viewerEdition)
{
    if (!m_pdf) {
        m_pdfNotifier = std::make_shared<CPdfOptionsNotifier>(this);
        m_pdf = std::make_unique<pub4compat::CPdfExportOptions>(m_pdfNotifier, viewerEdition);
        m_pdf->Load();
    }
    return m_pdf.get();
}

void COptionsController::FireOptionsChanged(int32_t kind, int32_t extra)
{
    // The event lives on the stack, so a consumer must not keep its address after the call.
    COptionsControllerEvent event(kind, extra);
    Fire(&event);
}

bool COptionsController::SaveAll(bool notify)
{
    bool ok = true;
    // Save stands to the left of && so that it still runs after an earlier record failed; with ok
    // first, one failure would skip the rest.
    if (m_wordIndex)
        ok = m_wordIndex->Save(notify) && ok;
    if (m_transcript)
        ok = m_transcript->Save(notify) && ok;
    if (m_video)
        ok = m_video->Save(notify) && ok;
    if (m_pdf) {
        const bool stored = m_pdf->SaveAndNotify(notify);
        if (!stored)
            SDLOG_ERROR("Failed to store the PDF export options");
        ok = stored && ok;
    }
    return ok;
}

void COptionsController::DeInitialize()
{
    SDLOG_DEBUG("COptionsController DeInitialized");
    if (!SaveAll(false))
        SDLOG_ERROR("COptionsController: options not stored at shut-down");
    m_wordIndex.reset();
    m_transcript.reset();
    m_video.reset();
    m_pdf.reset();
    m_pdfNotifier.reset();
}

CVideoDataOptions* BnxGetVideoDataOpts()
{
    COptionsController* controller = COptionsController::GetInstance();
    CVideoDataOptions* options = controller ? controller->GetVideoDataOptions() : nullptr;
    if (!options)
        SDLOG_ERROR("Failure to obtain CVideoDataOptions *");
    return options;
}
