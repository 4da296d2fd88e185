// The OCR status dialog: the image exhibits of the open bundle, each with a
// check box that says whether it is to be read by OCR (its bundle OCR flag).
// On OK it hands the OCR front end two lists: the exhibits whose flag is to
// be turned off and those whose flag is to be turned on (only rows whose
// check differs from the flag). Cancel changes nothing. The window
// placement is remembered under "OCRStatus" (saved on OK).
//
// Without an OCR manager the list and the select buttons are disabled.
//
// Threads: the user-interface thread.
#pragma once

#include "bundle/bundleevents.h"
#include "bundlebuild/ocr/ui/contentlist.h"
#include "bundlebuild/ocr/ui/ocrui.h"
#include "adapters/ui/modal.h"
#include "util/settings.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class QPushButton;
class COCRManager;

class COCRStatusDlg : public CDialog, public CDrxSettings {
public:
    static constexpr int kSelectAllId = 25057;
    static constexpr int kSelectNoneId = 25058;
    static constexpr int kListId = 24465;

    explicit COCRStatusDlg(QWidget* parent);
    ~COCRStatusDlg() override;

    std::string GetKeyName() const override { return "OCRStatus"; }

    std::vector<cui::CPubOCRStatus>& GetTurnOffList() { return m_turnOff; }
    std::vector<cui::CPubOCRStatus>& GetTurnOnList() { return m_turnOn; }

    COCRContentSelectionListCtrl* List() const { return m_list; }
    QPushButton* SelectAllButton() const { return m_selectAll; }
    QPushButton* SelectNoneButton() const { return m_selectNone; }
    const COCRSelectionState& State() const { return m_state; }
    const std::vector<COCRId>& Rows() const { return m_rows; }

    void OnSelectAll();
    void OnSelectNone();
    // Sets a row's check as a click would.
    void SetRowChecked(int row, bool checked);

    void accept() override;

private:
    void Fill();

    // Before the list, which keeps its checks here.
    COCRSelectionState m_state;
    std::vector<cui::CPubOCRStatus> m_turnOff;
    std::vector<cui::CPubOCRStatus> m_turnOn;
    QPushButton* m_selectAll;
    QPushButton* m_selectNone;
    COCRManager* m_ocrManager = nullptr;
    COCRContentSelectionListCtrl* m_list;
    std::vector<COCRId> m_rows;
    bool m_disabled = false;
};
