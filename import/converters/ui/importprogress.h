// The modeless "Importing Transcript" dialog shown while a transcript is
// converted or scanned: the file, the starting page, the page and line
// being imported, lines per page, pages found and pages without line
// numbers, a progress bar and Cancel. It never blocks: each update pumps
// the pending events, which is how a press of Cancel reaches it; Cancel
// only sets a flag that the next Update acts on.
//
// Threads: the user-interface thread.
#pragma once

#include "util/ui/xdlg.h"

#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;

class CImportProgress : public XDlg {
    Q_OBJECT

public:
    // Control ids of the template.
    enum : int {
        kIdStartPage = 3300,
        kIdLinesPerPage = 3301,
        kIdPage = 3303,
        kIdFile = 3304,
        kIdLine = 3305,
        kIdProgress = 3306,
        kIdPagesFound = 3307,
        kIdNoLineNumbers = 3308,
    };

    explicit CImportProgress(QWidget* owner = nullptr);
    // Ends the dialog (result 2) unless Cancel already did.
    ~CImportProgress() override;

    void Init(const std::string& filePath, int32_t startPage, int32_t linesPerPage);
    // Fills the counts; the first call sets the bar's range to total. Then
    // pumps pending events. False, the dialog ended with 2, once Cancel
    // was pressed.
    bool Update(int32_t page, int32_t line, int32_t pagesFound, int32_t pagesWithoutLineNumbers, int64_t total,
                int64_t position);

    bool IsCancelled() const { return m_cancelled; }
    // The text a control shows (for its id), empty for none.
    std::string ControlText(int id) const;
    QProgressBar* Bar() const { return m_bar; }

    void OnCancel() override;

private:
    QLabel* Label(int id) const;

    QProgressBar* m_bar = nullptr;
    bool m_cancelled = false;
    bool m_rangeSet = false;
    bool m_ended = false;
    int64_t m_scale = 1;
};
