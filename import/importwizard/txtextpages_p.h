// Small helpers the plain-text pages share: their controls by id, numbers
// read from edit texts as the dialog manager reads them, the wizard behind
// a page and the question before going back. Private to these pages.
#pragma once

#include "import/importwizard/txwizard.h"
#include "import/importwizard/wizpage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

class QFrame;

#include <string>

namespace txtextpages {

// The re-import question of the pages before a conversion.
inline constexpr const char* kGoBackQuestion =
    "Going back will require the transcript to be re-imported.\r\nAre you sure you want to go back?";

// Shown when a page's choices could not be stored.
inline constexpr const char* kTxtSettingsNotSaved =
    "Your choices could not be saved in the settings. Please try again.";

// Shown when a text page has no source left to work on.
inline constexpr const char* kTxtNoSource =
    "There is no transcript file to import. Press Back and choose the file again.";

// A static text of a template, and its etched line.
QLabel* MakeStatic(const char* text, Qt::Alignment align = Qt::AlignLeft);
QFrame* MakeEtchedLine();

// A check box whose text wraps onto further lines within its width, as a
// multi-line check box of a template does; the text stays whole (text(),
// its mnemonic), only its painting wraps.
class CMultiLineCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// Widens the page's texts (labels, check boxes, radio buttons) that the
// template's places cut short in this font; their places stay.
void FitTextsToTheirContent(QWidget* page);

// The wait cursor for a scope.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// A message's %1 and %2 as plain decimal numbers.
std::string FillNumbers(const char* text, int32_t first, int32_t second);

// The import wizard the page belongs to; none before its window exists.
CTXImportWizard* WizardOf(const CWizPage& page);

bool IsChecked(const CWizPage& page, int id);
void SetChecked(const CWizPage& page, int id, bool checked);
void EnableItem(const CWizPage& page, int id, bool enabled);
void ShowItem(const CWizPage& page, int id, bool shown);
void FocusItem(const CWizPage& page, int id);
// The text of an edit, combo box, label or button (Windows-1252); empty
// when there is no such control.
std::string ItemText(const CWizPage& page, int id);
void SetItemText(const CWizPage& page, int id, const std::string& text);

// A decimal number at the start of text, after blanks and an optional
// sign; text that is not a number reads as 0.
int32_t ReadNumber(const std::string& text);

// Selects the first item of a combo box that begins with prefix and shows
// it; false when none does.
bool SelectItemWithPrefix(QComboBox* combo, const std::string& prefix);

// Shows the text with the style (the platform's MB_* values); the answer.
int Ask(const std::string& text, unsigned style);
// A message with an OK button (and the icon of style).
void Inform(const char* text, unsigned style = 0);

// Deletes a working transcript the wizard made through the session
// manager, then forgets it; path is emptied. Files the wizard did not make
// are never touched.
void DeleteWorkingTranscript(CTXImportWizard& wizard, std::string& path);

// Back from the confirmation page to a page before the conversion: the
// question; No shows the current page's preview again and answers false;
// Yes deletes the converted transcript and the last summary record.
bool ConfirmReimport(CTXImportWizard& wizard);

}  // namespace txtextpages
