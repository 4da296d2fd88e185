/*
 * Keeps four margin widths as setting texts in inches and uses them to decide whether a text box
 * falls in a page's margins. Save and Load move the values between texts and members, and
 * ConvertToPoints changes the members' unit in place. These steps share m_points, which must match
 * the unit the four numbers are in.
 */
#include "picture/endorsementmargins.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

std::string Format(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

EndorsementBox Normalised(const EndorsementBox& b)
{
    return {std::min(b.left, b.right), std::min(b.bottom, b.top), std::max(b.left, b.right),
            std::max(b.bottom, b.top)};
}

}  // namespace

bool CEndorsementTextMargins::Save(const char*)
{
    SettingsBatch batch;
    // Inside the batch: its Commit answers for every write.
    (void)WriteString(kTopName, Format(InInches(m_top)));
    (void)WriteString(kBottomName, Format(InInches(m_bottom)));  // the batch's Commit answers
    (void)WriteString(kLeftName, Format(InInches(m_left)));  // the batch's Commit answers
    (void)WriteString(kRightName, Format(InInches(m_right)));  // the batch's Commit answers
    return batch.Commit();
}

bool CEndorsementTextMargins::Load(const char*)
{
    for (auto [name, value] : {std::pair{kTopName, &m_top}, std::pair{kBottomName, &m_bottom},
                               std::pair{kLeftName, &m_left}, std::pair{kRightName, &m_right}}) {
        std::string text;
        GetString(name, text, Format(InInches(*value)).c_str(), 255);
        *value = std::strtod(text.c_str(), nullptr);
    }
    // Cleared only after the loop, because InInches reads the flag for each default: a margin held
    // as 144 points must be offered as "2", not "144".
    m_points = false;
    return true;
}

void CEndorsementTextMargins::ConvertToPoints()
{
    if (m_points)
        return;
    m_top *= 72.0;
    m_bottom *= 72.0;
    m_left *= 72.0;
    m_right *= 72.0;
    m_points = true;
}

void CEndorsementTextMargins::SetMargins(double top, double bottom, double left, double right)
{
    m_top = top;
    m_bottom = bottom;
    m_left = left;
    m_right = right;
}

bool CEndorsementTextMargins::IsMarginText(const EndorsementBox& pageBox, const EndorsementBox& textBox) const
{
    const EndorsementBox page = Normalised(pageBox);
    const EndorsementBox text = Normalised(textBox);
    const double top = GetTopPoints(), bottom = GetBottomPoints();
    const double left = GetLeftPoints(), right = GetRightPoints();
    // Only the box edge nearer the page's middle is tested. With a page top of 792 and a top
    // margin of 144 points the band starts at 648, so a box whose bottom is at 650 counts.
    return (top > 0 && text.bottom >= page.top - top) || (bottom > 0 && text.top <= page.bottom + bottom) ||
           (left > 0 && text.right <= page.left + left) || (right > 0 && text.left >= page.right - right);
}
