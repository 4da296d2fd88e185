// The annotation controller of the open case: adds and modifies
// annotations (a comment, an attachment text, issues with a primary issue
// and linked key facts at a place in a transcript, document, pleading or
// research item) and announces each change as an annotation event (1100:
// 11 added, 16 modified); link changes to key facts go out through the
// key-fact controller. It keeps the current annotation's id and announces
// its changes (8400, 1).
//
// Made by GetInstance on first use (Initialize after; none when it fails)
// and kept to the end of the process (DestroyInstance is for tests and the
// library's tear-down). It works on the open case (GetCurrentBinderDB).
//
// Threads: the user-interface thread. Failures: AddAnnotation throws the
// application exception (7 for a refused permission or a failed batch, 1
// for an annotation already at the place); ModifyAnnotation answers false.
#pragma once

#include "binderdb/annotationsets.h"
#include "util/eventbus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bnd {

class CAnnotCtlr : public CEventProducer, public CEventConsumer {
public:
    static constexpr int32_t kEventSource = DrxEventType::kAnnotationController;
    static constexpr int32_t kCurrentChanged = DrxEventCode::kActivate;

    static CAnnotCtlr* GetInstance();
    static void DestroyInstance();

    std::string ProducerName() const override { return "AnnotCtlr"; }
    std::string ConsumerName() const override { return "AnnotCtlr"; }
    // Registers the producer for 8400: 8, 9, 16, 1; follows the project
    // manager's closed event (7800, 22).
    bool Initialize();
    void Consume(CDrxEvent* event) override;

    // False when the id is the current one; else sends 8400/1 (a
    // CBndCtrlEvent with the id and the value 16).
    bool SetCurrentAnnotation(uint32_t annotationId);
    uint32_t GetCurrentAnnotation() const { return m_nCurrentAnnotation; }
    // The annotation being edited; its id is -1 when there is none.
    CAnnotationData& GetEditedAnnotation() { return m_editedAnnotation; }

    // The id of the new annotation, or of the one at the place that the
    // issues were merged into (merge set, and the user may change it; its
    // event names that annotation's owner).
    // insertAnyway: the insert skips the test for an annotation at the place.
    uint32_t AddAnnotation(int32_t dataType, uint32_t contentId, uint32_t ownerUserId, const std::string& comment,
                           const std::vector<int32_t>& issueIds, int32_t primaryIssue,
                           const CContentLocation& location, const std::vector<int32_t>& keyFactIds,
                           const std::string& attachment, bool quickMark, bool mergeAtLocation, bool insertAnyway);
    // An annotation another user deleted answers true with deleted set (the
    // modified event is still sent; no key-fact links are announced).
    bool ModifyAnnotation(int32_t dataType, uint32_t contentId, uint32_t annotationId, uint32_t ownerUserId,
                          const std::string& comments, const std::vector<int32_t>& issueIds, int32_t primaryIssue,
                          bool& deleted, const std::vector<int32_t>& keyFactIds, const std::string& attachment);
    // 0 for a rectangle (raw location 3 or 4 set) or no annotation there.
    uint32_t FindAnnotationAtLocation(int32_t dataType, uint32_t contentId, const CContentLocation& location,
                                      uint32_t& ownerUserId, std::string& text);

    ~CAnnotCtlr() override;

private:
    CAnnotCtlr() = default;
    uint32_t m_nCurrentAnnotation = 0;
    CAnnotationData m_editedAnnotation;
};

}  // namespace bnd
