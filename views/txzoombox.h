// The zoom box of the transcript toolbars: a combo box of fixed percentages
// in ascending order. A percentage the list lacks is inserted in its place
// when it is set, so the box always shows the zoom in force.
//
// Threads: the user-interface thread.
#pragma once

#include <QComboBox>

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

private:
    int m_mode;
};
