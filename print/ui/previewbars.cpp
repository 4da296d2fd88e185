/*
 * Builds the tool bar and the status line of a print preview and turns clicks into command ids. A
 * bar starts empty; Create reads its button list, makes an action per button plus the zoom list,
 * and files the actions by command id so that the enable and check calls can find them later.
 * Clicks and zoom choices meet in Command, which hands the id to the owner's callback. State flows
 * the other way through ShowZoom, SetBestFit and SetPageText, which change the display without
 * sending a command.
 */
#include "print/ui/previewbars.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

namespace {

// Must stay in ascending order: ZoomComboEntries puts an odd percent before the first larger
// preset.
constexpr int kPresets[] = {50, 75, 87, 100, 125, 150, 200};
constexpr int kSeparatorWidth = 12;
constexpr int kZoomWidth = 64;
constexpr int kCloseWidth = 40;
constexpr int kDefaultBarHeight = 26;
constexpr int kDefaultStatusHeight = 22;

// The images of the bar's bitmap strip, by what they show.
QIcon PreviewIcon(int command)
{
    QStyle* style = QApplication::style();
    switch (command) {
    case PreviewCmd::kFirst: return style->standardIcon(QStyle::SP_MediaSkipBackward);
    case PreviewCmd::kPrevious: return style->standardIcon(QStyle::SP_ArrowLeft);
    case PreviewCmd::kNext: return style->standardIcon(QStyle::SP_ArrowRight);
    case PreviewCmd::kLast: return style->standardIcon(QStyle::SP_MediaSkipForward);
    case PreviewCmd::kBestFit: return style->standardIcon(QStyle::SP_TitleBarMaxButton);
    case PreviewCmd::kZoomIn: return style->standardIcon(QStyle::SP_ArrowUp);
    case PreviewCmd::kZoomOut: return style->standardIcon(QStyle::SP_ArrowDown);
    // Create takes an empty icon as the sign to show the button's words instead.
    default: return {};
    }
}

}  // namespace

std::string PreviewCommandText(int id)
{
    switch (id) {
    case PreviewCmd::kPrint: return "Print";
    case PreviewCmd::kPageSetup: return "Page Setup";
    case PreviewCmd::kClose: return "Close";
    case PreviewCmd::kFirst: return "First Page";
    case PreviewCmd::kPrevious: return "Previous Page";
    case PreviewCmd::kNext: return "Next Page";
    case PreviewCmd::kLast: return "Last Page";
    case PreviewCmd::kZoom: return "Zoom";
    case PreviewCmd::kZoomIn: return "Zoom In";
    case PreviewCmd::kZoomOut: return "Zoom Out";
    case PreviewCmd::kBestFit: return "Best Fit";
    default: return {};
    }
}

// Returns the presets with percent merged in, and its index in selected. For 110, the first larger
// preset is 125, so the list runs 50, 75, 87, 100, 110, 125 and on, with selected 4. A percent
// equal to a preset is not added twice. Above 200 no larger preset exists, so nothing is inserted
// and selected stays -1.
std::vector<int> ZoomComboEntries(int percent, int& selected)
{
    std::vector<int> lines;
    bool placed = std::find(std::begin(kPresets), std::end(kPresets), percent) != std::end(kPresets);
    for (int preset : kPresets) {
        if (!placed && percent < preset) {
            lines.push_back(percent);
            placed = true;
        }
        lines.push_back(preset);
    }
    selected = -1;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == percent)
            selected = static_cast<int>(i);
    return lines;
}

// ---- the tool bar ------------------------------------------------------------

CPreviewToolbarSD::CPreviewToolbarSD(QWidget* parent) : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
}

CPreviewToolbarSD::~CPreviewToolbarSD() = default;

// Each entry is image number, command, width, in display order. Image -1 marks an entry that gets
// no button action: a separator or the zoom list.
std::vector<CPreviewToolbarSD::SButton> CPreviewToolbarSD::GetButtons() const
{
    using namespace PreviewCmd;
    return {{0, kPrint, 0},         {1, kPageSetup, 0}, {2, kClose, kCloseWidth},
            {-1, kSeparator, kSeparatorWidth}, {-1, kZoom, kZoomWidth}, {-1, kSeparator2, kSeparatorWidth},
            {3, kFirst, 0},         {4, kPrevious, 0},  {5, kNext, 0},
            {6, kLast, 0},          {-1, kSeparator, 0}};
}

std::vector<CPreviewToolbarSD::SButton> CImagePreviewToolbar::GetButtons() const
{
    using namespace PreviewCmd;
    return {{0, kPrint, 0},      {1, kPageSetup, 0},    {-1, kSeparator, kSeparatorWidth},
            {-1, kZoom, kZoomWidth}, {-1, kSeparator2, kSeparatorWidth}, {2, kFirst, 0},
            {3, kPrevious, 0},   {4, kNext, 0},         {5, kLast, 0},
            {-1, kSeparator, 0}, {6, kBestFit, 0},      {7, kZoomIn, 0},
            {8, kZoomOut, 0},    {-1, kSeparator, 0},   {9, kClose, kCloseWidth}};
}

// Fills the bar once; a second call returns false and changes nothing, so buttons are not doubled.
bool CPreviewToolbarSD::Create(QWidget* parentDialog)
{
    if (m_bCreated)
        return false;
    m_bCreated = true;
    // Qt hides a widget when its parent changes, so a bar moved here has to be shown afterwards.
    if (parentDialog != nullptr && parent() != parentDialog)
        setParent(parentDialog);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const SButton& button : GetButtons()) {
        // Tested before the image number, because the zoom entry also carries -1 and would
        // otherwise become a separator.
        if (button.command == PreviewCmd::kZoom) {
            CreateZoomCombo();
            continue;
        }
        if (button.image < 0) {
            addSeparator();
            continue;
        }
        const QString text = QString::fromStdString(PreviewCommandText(button.command));
        QAction* action = addAction(PreviewIcon(button.command), text);
        action->setToolTip(text);
        action->setData(button.command);
        if (button.command == PreviewCmd::kBestFit)
            action->setCheckable(true);
        const int id = button.command;
        // The id is captured by value, and Command looks up the callback at click time, so the
        // callback may be set after Create.
        connect(action, &QAction::triggered, this, [this, id] { Command(id); });
        m_actions[id] = action;
        // Print, Page Setup and Close show their words: they have no picture.
        if (auto* tool = qobject_cast<QToolButton*>(widgetForAction(action))) {
            if (action->icon().isNull())
                tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
            if (id == PreviewCmd::kClose) {
                // The ampersand gives the button a keyboard mnemonic; the action's own text and
                // tool tip stay plain.
                tool->setText(QStringLiteral("&Close"));
                tool->setMinimumWidth(button.width);
            }
        }
    }
    // Done last, since the size hint depends on the buttons just added.
    setFixedHeight(std::max(kDefaultBarHeight, sizeHint().height()));
    return true;
}

void CPreviewToolbarSD::CreateZoomCombo()
{
    m_pZoom = new QComboBox(this);
    m_pZoom->setObjectName(QStringLiteral("60"));
    m_pZoom->setEditable(false);
    m_pZoom->setFixedWidth(kZoomWidth + 16);
    m_pZoom->setToolTip(QString::fromStdString(PreviewCommandText(PreviewCmd::kZoom)));
    addWidget(m_pZoom);
    // A user's choice only: ShowZoom refills the list with signals blocked.
    connect(m_pZoom, qOverload<int>(&QComboBox::activated), this, [this](int) { Command(PreviewCmd::kZoom); });
}

// Measured on the first call and kept, with 0 meaning not yet measured. Call it after Create,
// which fixes the height; a value taken earlier would stick.
int CPreviewToolbarSD::GetHeight()
{
    if (m_nHeight == 0)
        m_nHeight = height() > 0 ? height() : kDefaultBarHeight;
    return m_nHeight;
}

void CPreviewToolbarSD::ShowZoom(int percent)
{
    if (m_pZoom == nullptr)
        return;
    // Clearing and refilling move the current index, which would otherwise be signalled as
    // changes; the block lasts until return.
    const QSignalBlocker quiet(m_pZoom);
    m_pZoom->clear();
    int selected = -1;
    // Each item also carries its percent as data, so "110%" can be read back as 110 without
    // parsing. The list is computed once, before the first item is added, and that call also sets
    // selected.
    for (int line : ZoomComboEntries(percent, selected))
        m_pZoom->addItem(QString::number(line) + QLatin1Char('%'), line);
    // Rows match the list's indexes because the box was emptied first; -1 leaves no row selected.
    m_pZoom->setCurrentIndex(selected);
}

void CPreviewToolbarSD::EnableButton(int command, bool enable)
{
    if (QAction* action = ButtonAction(command))
        action->setEnabled(enable);
}

bool CPreviewToolbarSD::IsButtonEnabled(int command) const
{
    QAction* action = ButtonAction(command);
    return action != nullptr && action->isEnabled();
}

bool CPreviewToolbarSD::IsButtonChecked(int command) const
{
    QAction* action = ButtonAction(command);
    return action != nullptr && action->isChecked();
}

// Null for an id without an action: before Create, for separators, and for the zoom list, which is
// not filed here. The enable call then does nothing and the queries answer false.
QAction* CPreviewToolbarSD::ButtonAction(int command) const
{
    auto found = m_actions.find(command);
    return found != m_actions.end() ? found->second : nullptr;
}

void CPreviewToolbarSD::Command(int id)
{
    if (m_onCommand)
        m_onCommand(id);
}

// Sets the check mark to the real state, since a click on a checkable action flips it by itself.
// setChecked does not emit triggered, so no command comes back from here.
void CImagePreviewToolbar::SetBestFit(bool bestFit)
{
    if (QAction* action = ButtonAction(PreviewCmd::kBestFit)) {
        action->setEnabled(true);
        action->setChecked(bestFit);
    }
}

// ---- the status bar ----------------------------------------------------------

CDrxStatusBar::CDrxStatusBar() = default;

CDrxStatusBar::~CDrxStatusBar()
{
    // The label is a child of the bar and goes with it.
    delete m_pBar;
}

// Makes the bar once; a later call returns false and leaves the existing bar under its first
// parent.
bool CDrxStatusBar::Create(QWidget* parent)
{
    if (m_pBar != nullptr)
        return false;
    m_pBar = new QStatusBar(parent);
    m_pBar->setObjectName(QStringLiteral("501"));
    m_pBar->setSizeGripEnabled(true);
    m_pPart = new QLabel(m_pBar);
    m_pBar->addWidget(m_pPart, 1);
    m_pBar->show();
    SetPartWidth(parent != nullptr ? parent->width() : 0);
    return true;
}

// Gives 22 before Create and at least 22 after it. The size hint is used, so the answer does not
// wait for a layout.
int CDrxStatusBar::GetHeight() const
{
    if (m_pBar == nullptr)
        return kDefaultStatusHeight;
    return std::max(m_pBar->sizeHint().height(), kDefaultStatusHeight);
}

void CDrxStatusBar::SetPartWidth(int width)
{
    // The one part stretches over the bar; the width is kept for callers.
    m_nPartWidth = width;
}

// For example 12, 3, 40 gives " Page 12 (3 of 40)". Before Create the text is dropped, not kept
// for later.
void CDrxStatusBar::SetPageText(int pageNumber, int position, int count)
{
    // Ample room: three 32-bit numbers of up to 11 characters and 13 fixed ones make 46, plus the
    // terminator.
    char text[96];
    std::snprintf(text, sizeof text, " Page %d (%d of %d)", pageNumber, position, count);
    if (m_pPart != nullptr)
        m_pPart->setText(QString::fromLatin1(text));
}

std::string CDrxStatusBar::GetText() const
{
    return m_pPart != nullptr ? m_pPart->text().toStdString() : std::string();
}
