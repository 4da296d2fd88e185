// Change events of the case database.
#include "binderdb/binderdatatypes.h"
#include "binderdb/binderdbevent.h"

#include "binderdb/binderschema.h"

#include "base/instanceslot.h"

#include <memory>

namespace {
// The slot is a function-local static, built on the first call, and the three static methods below
// reach the same sender through it.
TInstanceSlot<CBinderDBEventSender>& SenderSlot() {
    static TInstanceSlot<CBinderDBEventSender> slot;
    return slot;
}
}  // namespace

CBinderDBEventSender& CBinderDBEventSender::Instance() {
    return *SenderSlot().GetOrMake([] { return std::make_unique<CBinderDBEventSender>(); });
}

CBinderDBEventSender* CBinderDBEventSender::ExistingInstance() { return SenderSlot().Get(); }

void CBinderDBEventSender::DestroyInstance() { SenderSlot().Destroy(); }

// Translates a data kind into its table index in the case schema, the number TypeOfTable builds an
// event type from: index 3 gives 4000 + 100 x 3 = 4300.
int32_t CBinderDataTypes::EventTableOf(int32_t dataKind) {
    using namespace bndSchema;
    switch (dataKind) {
    case eTranscript:
        return kTranscript;
    case eStructure:
        return kStructure;
    case eDataGroup:
        return kQvGroup;
    case eDocument:
        return kDocument;
    case eAnnotation:
        return kAnnotation;
    case eIssue:
        return kIssue;
    case ePleading:
        return kPleading;
    case eResearch:
        return kResearch;
    case eKeyFact:
        return kKeyFact;
    case eCharacter:
        return kCharacter;
    case eCitationStatusFlag:
        return kQuillmarkFlags;
    case eAutoTag:
        return kAutoTag;
    case eTranscriptSummary:
        return kTranscriptSummary;
    case eSource:
        return kSources;
    case eKeyFactAnnotationSource:
        return kKeyFactsAnnotationSources;
    case eOutline:
        return kOutline;
    case eOutlineReference:
        return kOutlineReference;
    case eSmartTag:
        return kCharacterSmartTags;
    case eCharacterAlias:
        return kCharacterAlias;
    // A kind without a table gives -1, which TypeOfTable turns into 3000, the type of the database
    // as a whole.
    default:
        return -1;
    }
}
