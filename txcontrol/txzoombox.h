// The zoom box of the transcript toolbars: a combo box of fixed percentages
// in ascending order. A percentage the list lacks is inserted in its place
// when it is set, so the box always shows the zoom in force. Its width is
// what the widest zoom ("1000%") takes in the box's own font and style, so
// no entry is cut; it follows a change of font or style.
//
// Threads: the user-interface thread.
#pragma once

#include <QComboBox>
#include <QString>

// The width a combo box needs to show text whole in its edit field, with
// the box's font and style (frame, margins and arrow included).
int ComboBoxWidthForText(const QComboBox& box, const QString& text);

class CXTPZoomComboBox : public QComboBox {
    Q_OBJECT
public:
    // Mode 1 lists 50% to 200%, any other mode 87% to 200%. Starts at 100%.
    explicit CXTPZoomComboBox(int mode, QWidget* parent = nullptr);

    int GetMode() const { return m_mode; }
    // Adds the mode's entries.
    void FillList();
    // Selects the entry of the percentage ("%d%%"), inserted before the
    // first entry not below it when missing; refill first empties the list
    // and fills it again.
    void SetZoom(int percentage, bool refill = false);
    // The selected entry's leading number; 100 with nothing selected.
    int GetZoom() const;

    // The widest text the box must show: the zoom is held to 10 .. 1000.
    static QString WidestEntry() { return QStringLiteral("1000%"); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void FitWidth();

    int m_mode;
};
