// The transcript cover-page and errata-sheet preview (CTxCoverPageDlg): a
// resizable dialog whose one control, a read-only rich-text box that fills
// it, shows the rich text the transcript's auxiliary data holds for the
// kind, with the auxiliary data's field tags filled in. The text is read by
// our own RTF reader (platform/rtf): PNG and JPEG pictures are shown,
// embedded objects and other picture kinds left out. A text that the
// reader cut at one of its bounds (a hostile or runaway one) is shown as far
// as it was read, and a message box says why it ends early.
//
// The preview expands the tags into its own copy of the text: the caller's
// auxiliary data is not changed, so a record written after the preview
// still holds its tags.
//
// DoModal runs through the one modal hook; Escape and the caption's close
// button end it with Cancel. Threads: the user-interface thread.
#pragma once

#include "platform/rtf/rtfparser.h"
#include "adapters/ui/modal.h"

#include <cstdint>

class CTXAuxData;
class QTextEdit;

enum CoverPageIds : int {
    kCoverPageDialogId = 8206,
    kCoverPageTextId = 25258,
};

class CTxCoverPageDlg : public CDialog {
public:
    enum Kind : int32_t { kCoverPage = 0, kErrataSheet = 1 };

    // aux is not owned and may be null (an empty preview).
    CTxCoverPageDlg(const CTXAuxData* aux, int32_t kind, QWidget* parent);

    QTextEdit* TextControl() const { return m_text; }
    int32_t GetKind() const { return m_kind; }
    // What the reader reported of the text shown.
    const rtf::ReadReport& GetReadReport() const { return m_report; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();

    const CTXAuxData* m_pAux;
    int32_t m_kind;
    QTextEdit* m_text = nullptr;
    rtf::ReadReport m_report;
};
