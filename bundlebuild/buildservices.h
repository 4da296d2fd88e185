// What the main program uses of bundle building, import and export beyond
// the parts this build carries (the summary record, the controllers,
// unlocking, the recipients dialog): the events of the import and OCR
// front ends. (The transcript import front end, cui::CTxImportUI, is in
// tximportui.h; the transcript controller, cui::CTxCtlr, in txctlr.h and the
// save-as operations in saveas.h, all included here for their callers; the
// case exporters with their framework are in bundlebuild/exports/, the
// transcript save-as dialog and the export progress in
// bundlebuild/ui/txsaveasdlg.h and the signature dialogs in
// bundlebuild/signatures/ui/signaturedlg.h.)
//
// Each operation that would do work raises the application exception
// (CSDException*, kSDErrorGeneral) whose text says what is not available
// and whose details name the operation, so that a caller's catch shows the
// user why nothing happened. The accessors and DestroyInstance calls that
// start-up and shut-down make do no more than make and delete the objects.
//
// Threads: the user-interface thread.
#pragma once

#include "bundle/bundleevents.h"
#include "bundlebuild/txctlr.h"
#include "bundlebuild/tximportui.h"
#include "util/eventbus.h"
#include "util/oledate.h"
#include "bundlebuild/saveas.h"

#include <cstdint>
#include <memory>
#include <string>

class CPubBundle;
class CTXAuxData;
class CTXFile;
class QWidget;

// Throws CSDException* (kSDErrorGeneral): "<what> is not available in this
// version." with the operation as details.
[[noreturn]] void RaiseNotInThisBuild(const char* what, const char* operation);

// ---------------------------------------------------------------- events

// Transcript import and update steps (type 8600): 11, 12 removed, 16
// inserted, 21 select and open (number -1: the first transcript), 28.
class CBndCtrlEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kTranscriptImport;
    enum : int32_t {
        kCode11 = DrxEventCode::kAdded,
        kRemoved = DrxEventCode::kBeforeChange,
        kInserted = DrxEventCode::kUpdated,
        kSelectAndOpen = DrxEventCode::kOpen,
        kCode28 = DrxEventCode::kClosing,
    };

    CBndCtrlEvent(int32_t code, const CContentId& id);
    ~CBndCtrlEvent() override;

    const CContentId& GetContentId() const { return m_contentId; }
    // The third text (the import front end puts the transcript's title).
    std::string strDisplayText;
    COleDateTime date;
    // A number (-1 unless set) and the path text.
    int32_t nNumber = -1;
    std::string strPath;

private:
    CContentId m_contentId;
};

// The OCR front end's event (type 9600); code 16 when an OCR run ends.
class COCRUIEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kOCRUI;
    static constexpr int32_t kRunEnded = DrxEventCode::kUpdated;

    explicit COCRUIEvent(int32_t code);
    ~COCRUIEvent() override;
};
