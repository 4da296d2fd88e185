/*
 * Keeps a page's wizard-button flags and moves its hand-placed controls when the page is resized.
 * The flags stay stored on the page, and PostButtons passes them on only while the sheet names
 * this page as active; OnSetActive posts them again at each activation. Each resize works the
 * controls' geometry out afresh from their remembered starting places.
 */
#include "caselib/caseopen/wizardpage.h"

#include "caselib/caseopen/wizardsheet.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace caseopen {

CCaseOpenWizPage::CCaseOpenWizPage(int templateId, QWidget* parent) : QWidget(parent), m_templateId(templateId)
{
}

CCaseOpenWizPage::~CCaseOpenWizPage() = default;

bool CCaseOpenWizPage::OnInitDialog()
{
    return true;
}

// Bits are only added. Of two pages, index 0 gains none and index 1 gains Back and Next, 1 | 2 =
// 3; a lone page gains Next only.
bool CCaseOpenWizPage::OnSetActive()
{
    if (m_sheet != nullptr) {
        const int index = m_sheet->GetPageIndex(this);
        if (index != 0)
            m_wizardButtons |= kWizBack;
        if (index == m_sheet->GetPageCount() - 1)
            m_wizardButtons |= kWizNext;
    }
    PostButtons();
    return true;
}

bool CCaseOpenWizPage::OnKillActive()
{
    return true;
}

int CCaseOpenWizPage::OnWizardBack()
{
    return kWizMove;
}

int CCaseOpenWizPage::OnWizardNext()
{
    return kWizMove;
}

bool CCaseOpenWizPage::OnWizardFinish()
{
    return true;
}

void CCaseOpenWizPage::ShowHelp()
{
}

void CCaseOpenWizPage::ClearResizeLayout()
{
    m_anchors.clear();
}

// Without a sheet not even the stored flag changes, so this has to come after AddPage;
// SetWizardButton stores its bit either way.
void CCaseOpenWizPage::EnableNext(bool enable)
{
    if (m_sheet == nullptr || !m_sheet->HasButton(kIdWizNext))
        return;
    SetWizardButton(kWizNext, enable);
    m_sheet->SetDefaultButton(kIdWizNext);
}

void CCaseOpenWizPage::EnableFinish(bool enable)
{
    if (m_sheet == nullptr || !m_sheet->HasButton(kIdWizFinish))
        return;
    SetWizardButton(kWizFinish, enable);
    m_sheet->SetDefaultButton(kIdWizFinish);
}

void CCaseOpenWizPage::SetWizardButton(uint32_t bit, bool set)
{
    if (set)
        m_wizardButtons |= bit;
    else
        m_wizardButtons &= ~bit;
    PostButtons();
}

void CCaseOpenWizPage::PostButtons()
{
    // Only the active page speaks for the sheet's buttons.
    if (m_sheet != nullptr && m_sheet->GetActivePage() == this)
        m_sheet->SetWizardButtons(m_wizardButtons);
}

void CCaseOpenWizPage::SetResize(QWidget* control, double left, double top, double right, double bottom)
{
    if (control == nullptr)
        return;
    m_anchors.erase(std::remove_if(m_anchors.begin(), m_anchors.end(),
                                   [control](const SAnchor& anchor) { return anchor.control == control; }),
                    m_anchors.end());
    // The current geometry becomes the starting place, so the control must be placed first. With a
    // design size set, that place counts as belonging to the design size.
    m_anchors.push_back(
        SAnchor{control, left, top, right, bottom, control->geometry(), m_designSize.isValid() ? m_designSize : size()});
    ApplyAnchors();
}

bool CCaseOpenWizPage::IsAnchored(const QWidget* control) const
{
    return std::any_of(m_anchors.begin(), m_anchors.end(),
                       [control](const SAnchor& anchor) { return anchor.control == control; });
}

QSize CCaseOpenWizPage::sizeHint() const
{
    return m_designSize.isValid() ? m_designSize : QWidget::sizeHint();
}

QSize CCaseOpenWizPage::minimumSizeHint() const
{
    return m_designSize.isValid() ? m_designSize : QWidget::minimumSizeHint();
}

void CCaseOpenWizPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ApplyAnchors();
}

// Starting from the stored place keeps rounding from building up over many resizes. A control at
// (10, 80) sized 40 x 10 with fractions 0, 0.5, 0.5, 0.5, on a page grown from 200 x 100 to 300 x
// 150, gets left 10, top 105, right 100, bottom 115: 90 x 10.
void CCaseOpenWizPage::ApplyAnchors()
{
    for (const SAnchor& anchor : m_anchors) {
        const int dx = width() - anchor.pageStart.width();
        const int dy = height() - anchor.pageStart.height();
        const auto shift = [](int delta, double share) { return static_cast<int>(std::lround(delta * share)); };
        const int left = anchor.start.left() + shift(dx, anchor.left);
        const int top = anchor.start.top() + shift(dy, anchor.top);
        // Right and bottom are one past the last pixel, unlike QRect::right(), so right - left is
        // the width.
        const int right = anchor.start.left() + anchor.start.width() + shift(dx, anchor.right);
        const int bottom = anchor.start.top() + anchor.start.height() + shift(dy, anchor.bottom);
        anchor.control->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
    }
}

}  // namespace caseopen
