/*
 * Gives wizard pages access to their controls by id, carries control text between Qt's Unicode and
 * the code page text of the program, and handles the way back over a finished conversion. The
 * helpers that take a page and an id get the control from GetDlgItem and do nothing, or answer
 * false or empty text, when it is absent or of an unsuitable type. ItemText and SetItemText cross
 * the encoding border through FromQt and ToQt. ConfirmReimport deletes through
 * DeleteWorkingTranscript, and only after Ask has returned a Yes.
 */
#include "import/importwizard/txtextpages_p.h"

#include "import/importwizard/txlengthpage.h"

#include "base/sdexception.h"
#include "platform/codepage/codepage.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/messagebox.h"

#include <QApplication>
#include <QFrame>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cctype>
#include <climits>

namespace txtextpages {

namespace {

// QString::fromStdString reads its bytes as UTF-8, so code page text is converted first; passed
// directly, its characters above 0x7F would be garbled.
QString ToQt(const std::string& text)
{
    return QString::fromStdString(codepage::TextToUtf8(text));
}

std::string FromQt(const QString& text)
{
    return codepage::TextFromUtf8(text.toStdString());
}

}  // namespace

QLabel* MakeStatic(const char* text, Qt::Alignment align)
{
    // Read as Latin-1 and not through ToQt, so template texts must keep to that set. The label has
    // no parent yet; whoever calls this must give it one or delete it.
    auto* label = new QLabel(QString::fromLatin1(text));
    label->setAlignment(align | Qt::AlignTop);
    return label;
}

QFrame* MakeEtchedLine()
{
    auto* line = new QFrame;
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    return line;
}

// The style draws the box alone, then the text is drawn separately, since the wrapping flag can
// only be given to drawItemText.
void CMultiLineCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString text = option.text;
    // Emptied after the copy is taken; otherwise the style would paint the text on one line
    // beneath the wrapped one.
    option.text.clear();
    painter.drawControl(QStyle::CE_CheckBox, option);
    const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
                       style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    const QRect textRect = rect().adjusted(indent, 0, 0, 0);
    style()->drawItemText(&painter, textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                          palette(), isEnabled(), text, QPalette::WindowText);
}

void FitTextsToTheirContent(QWidget* page)
{
    const QList<QWidget*> children = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (dynamic_cast<CMultiLineCheckBox*>(child) != nullptr)
            continue;
        const auto* label = qobject_cast<QLabel*>(child);
        // These labels keep their width: wrapped text uses further lines, a frame would visibly
        // grow, and right-aligned text would move away from its edge.
        if (label != nullptr &&
            (label->wordWrap() || label->frameShape() != QFrame::NoFrame || (label->alignment() & Qt::AlignRight)))
            continue;
        if (label == nullptr && qobject_cast<QCheckBox*>(child) == nullptr &&
            qobject_cast<QRadioButton*>(child) == nullptr)
            continue;
        const QRect place = child->geometry();
        // Here right is one past the last pixel, while QRect::right() is the last pixel itself,
        // hence the + 1 in the comparisons. With left 10, width 50 and a hint of 80, right is 90
        // against 60, so the control is too narrow.
        int right = place.left() + child->sizeHint().width();
        if (right <= place.right() + 1)
            continue;
        // Up to the next control on the same rows, never over it.
        for (QWidget* other : children) {
            // Only controls starting further right and sharing some rows limit the growth.
            // Continuing the example, a neighbour at 80 brings right down to 79, the new width is
            // 69, and one pixel stays free between them.
            const QRect g = other->geometry();
            if (other != child && g.left() > place.left() && g.top() < place.bottom() && g.bottom() > place.top())
                right = std::min(right, g.left() - 1);
        }
        // A close neighbour can pull right below the present edge; the control then keeps its size
        // and is not shrunk.
        if (right > place.right() + 1)
            child->resize(right - place.left(), place.height());
    }
}

CWaitCursor::CWaitCursor()
{
    // Qt keeps override cursors on a stack, so scopes may nest as long as each push is matched by
    // the destructor's pop.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

std::string FillNumbers(const char* text, int32_t first, int32_t second)
{
    // Replaces the first occurrence of each marker only. A marker may be missing, and the digits
    // put in for %1 cannot form a new %2.
    std::string out(text);
    if (size_t at = out.find("%1"); at != std::string::npos)
        out.replace(at, 2, std::to_string(first));
    if (size_t at = out.find("%2"); at != std::string::npos)
        out.replace(at, 2, std::to_string(second));
    return out;
}

CTXImportWizard* WizardOf(const CWizPage& page)
{
    return qobject_cast<CTXImportWizard*>(page.GetWizard());
}

bool IsChecked(const CWizPage& page, int id)
{
    const auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id));
    return button != nullptr && button->isChecked();
}

void SetChecked(const CWizPage& page, int id, bool checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id)))
        button->setChecked(checked);
}

void EnableItem(const CWizPage& page, int id, bool enabled)
{
    if (QWidget* item = page.GetDlgItem(id))
        item->setEnabled(enabled);
}

void ShowItem(const CWizPage& page, int id, bool shown)
{
    if (QWidget* item = page.GetDlgItem(id))
        item->setVisible(shown);
}

void FocusItem(const CWizPage& page, int id)
{
    if (QWidget* item = page.GetDlgItem(id))
        item->setFocus(Qt::OtherFocusReason);
}

std::string ItemText(const CWizPage& page, int id)
{
    QWidget* item = page.GetDlgItem(id);
    if (const auto* edit = qobject_cast<QLineEdit*>(item))
        return FromQt(edit->text());
    if (const auto* combo = qobject_cast<QComboBox*>(item))
        return FromQt(combo->currentText());
    if (const auto* label = qobject_cast<QLabel*>(item))
        return FromQt(label->text());
    if (const auto* button = qobject_cast<QAbstractButton*>(item))
        return FromQt(button->text());
    return std::string();
}

void SetItemText(const CWizPage& page, int id, const std::string& text)
{
    // On a combo box that is not editable, setCurrentText selects the item with that text and
    // changes nothing if there is none.
    QWidget* item = page.GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(item))
        edit->setText(ToQt(text));
    else if (auto* combo = qobject_cast<QComboBox*>(item))
        combo->setCurrentText(ToQt(text));
    else if (auto* label = qobject_cast<QLabel*>(item))
        label->setText(ToQt(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(item))
        button->setText(ToQt(text));
}

int32_t ReadNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Digits beyond the 32-bit range hold the value at its bound.
    constexpr int64_t kBound = int64_t(INT32_MAX) + 1;
    int64_t value = 0;
    // Stops at the first character that is not a digit, so "  -12ab" gives -12. Clamping at each
    // step keeps value * 10 far inside 64 bits however long the text is.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min(kBound, value * 10 + (text[i] - '0'));
    // The bound is one above INT32_MAX so that the lowest negative number is reachable:
    // "-99999999999" gives -2147483648, while the same digits without the sign give 2147483647.
    if (negative)
        return static_cast<int32_t>(-value);
    return static_cast<int32_t>(std::min(value, int64_t(INT32_MAX)));
}

bool SelectItemWithPrefix(QComboBox* combo, const std::string& prefix)
{
    if (combo == nullptr)
        return false;
    const QString wanted = ToQt(prefix);
    for (int i = 0; i < combo->count(); ++i) {
        // The comparison respects case, and an empty prefix matches the first item.
        if (combo->itemText(i).startsWith(wanted)) {
            combo->setCurrentIndex(i);
            if (combo->isEditable())
                combo->setEditText(combo->itemText(i));
            return true;
        }
    }
    return false;
}

int Ask(const std::string& text, unsigned style)
{
    return SDShowReport(text, style);
}

// The style is combined with kMbOk, so pass icon bits only; button bits would change which buttons
// are shown.
void Inform(const char* text, unsigned style)
{
    (void)Ask(text, kMbOk | style);  // an OK box: its answer says nothing
}

void DeleteWorkingTranscript(CTXImportWizard& wizard, std::string& path)
{
    // Through the session manager, and only a file the wizard made; one
    // still held stays recorded for the clean-up.
    wizard.DeleteWrittenFile(path);
    // Emptied whatever came of the deletion, so the caller's variable no longer names the file.
    path.clear();
}

bool ConfirmReimport(CTXImportWizard& wizard)
{
    if (Ask(kGoBackQuestion, kMbYesNo | kMbIconQuestion) != kIdYes) {
        // On No the converted transcript and its summary record stay as they are; the preview is
        // redrawn only if the current page is a CTXLengthPage.
        if (auto* current = dynamic_cast<CTXLengthPage*>(wizard.GetCurrentPage()))
            current->ShowPreview();
        return false;
    }
    // The path is passed by reference, so this also empties the wizard's own m_strConvertedPath.
    DeleteWorkingTranscript(wizard, wizard.m_strConvertedPath);
    wizard.RemoveLastSummaryRecord();
    return true;
}

}  // namespace txtextpages
