// The four margins that keep endorsement text clear of the content of a PDF
// exhibit's pages, kept as settings below the key "OCRManager" (texts
// written with "%g", in inches), and the test of whether a text box is
// margin text.
#pragma once

#include "util/settings.h"

#include <string>

// A box in page space, points, y growing upward (as a PDF page).
struct EndorsementBox {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
};

class CEndorsementTextMargins : public CDrxSettings {
public:
    CEndorsementTextMargins() = default;

    [[nodiscard]] bool Save(const char* location = nullptr) override;
    // Reads each margin (a text that is not a number reads as 0.0); the
    // margins are in inches afterwards.
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "OCRManager"; }

    // Multiplies the four margins by 72 and marks them as points, once.
    void ConvertToPoints();

    // Each margin in points: the value itself once converted, else inches x 72.
    double GetTopPoints() const { return InPoints(m_top); }
    double GetBottomPoints() const { return InPoints(m_bottom); }
    double GetLeftPoints() const { return InPoints(m_left); }
    double GetRightPoints() const { return InPoints(m_right); }
    // The same under the names the image library's callers use.
    double GetTopMargin() const { return GetTopPoints(); }
    double GetBottomMargin() const { return GetBottomPoints(); }
    double GetLeftMargin() const { return GetLeftPoints(); }
    double GetRightMargin() const { return GetRightPoints(); }

    // The stored values (inches, or points after ConvertToPoints).
    void SetMargins(double top, double bottom, double left, double right);
    bool InPointsMode() const { return m_points; }

    // Whether text lies wholly inside one margin band of the page: the top
    // band (within the top margin of the page's top edge), the bottom, left
    // or right band. A margin of 0 has no band. Boxes with their corners in
    // either order are taken as the same box.
    bool IsMarginText(const EndorsementBox& page, const EndorsementBox& text) const;

    // Value names.
    static constexpr const char* kTopName = "EndorsementTopMarginInches";
    static constexpr const char* kBottomName = "EndorsementBottomMarginInches";
    static constexpr const char* kLeftName = "EndorsementLeftMarginInches";
    static constexpr const char* kRightName = "EndorsementRightMarginInches";

private:
    double InPoints(double value) const { return m_points ? value : value * 72.0; }
    double InInches(double value) const { return m_points ? value / 72.0 : value; }

    double m_top = 2.0;
    double m_bottom = 2.0;
    double m_left = 0.0;
    double m_right = 0.0;
    bool m_points = false;
};
