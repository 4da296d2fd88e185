/*
 * Builds a form of label rows, refills it on each progress call and turns a press of Cancel into a
 * false return. Widgets are found again by object name, which holds the control id in decimal, so
 * the constructor must name each one before Init or Update looks it up. Cancel travels through two
 * flags: one records the press, the other that the dialog has ended, so that done(2) runs once.
 */
#include "import/converters/ui/importprogress.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

CImportProgress::CImportProgress(QWidget* owner) : XDlg("ImportProgress", 3300, owner)
{
    setWindowTitle("Importing Transcript");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const struct {
        int id;
        const char* label;
    } rows[] = {
        {kIdFile, "Transcript file:"},     {kIdStartPage, "Starting page:"},   {kIdPage, "Importing page:"},
        {kIdLine, "Importing line:"},      {kIdLinesPerPage, "Lines per page:"}, {kIdPagesFound, "Pages found:"},
        {kIdNoLineNumbers, "Without line numbers:"},
    };
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(new QLabel(r.label, this), row, 0);
        auto* value = new QLabel(this);
        value->setObjectName(QString::number(r.id));
        grid->addWidget(value, row, 1);
        ++row;
    }
    layout->addLayout(grid);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QString::number(kIdProgress));
    // A 0 to 0 range makes Qt show a busy bar until the first Update supplies a total.
    m_bar->setRange(0, 0);
    layout->addWidget(m_bar);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    layout->addWidget(cancel);
}

CImportProgress::~CImportProgress()
{
    if (!m_ended)
        done(2);
}

QLabel* CImportProgress::Label(int id) const
{
    // Null for an id without a QLabel; kIdProgress is one, since that name belongs to the bar.
    return findChild<QLabel*>(QString::number(id));
}

std::string CImportProgress::ControlText(int id) const
{
    QLabel* label = Label(id);
    return label != nullptr ? label->text().toStdString() : std::string();
}

void CImportProgress::Init(const std::string& filePath, int32_t startPage, int32_t linesPerPage)
{
    Label(kIdFile)->setText(QString::fromStdString(filePath));
    Label(kIdStartPage)->setText(QString::number(startPage));
    Label(kIdLinesPerPage)->setText(QString::number(linesPerPage));
}

bool CImportProgress::Update(int32_t page, int32_t line, int32_t pagesFound, int32_t pagesWithoutLineNumbers,
                             int64_t total, int64_t position)
{
    Label(kIdPage)->setText(QString::number(page));
    Label(kIdLine)->setText(QString::number(line));
    Label(kIdPagesFound)->setText(QString::number(pagesFound));
    Label(kIdNoLineNumbers)->setText(QString::number(pagesWithoutLineNumbers));
    if (!m_rangeSet) {
        // The bar's range is set once; a total past int is scaled down.
        m_rangeSet = true;
        // Doubles until the quotient fits an int: a total of 5,000,000,000 gives scale 4 and range
        // 1,250,000,000, and position 3,000,000,000 then shows as 750,000,000. Later totals are
        // ignored.
        while (total / m_scale > INT_MAX)
            m_scale *= 2;
        m_bar->setRange(0, static_cast<int>(total / m_scale));
    }
    m_bar->setValue(static_cast<int>(std::min<int64_t>(position / m_scale, m_bar->maximum())));
    // Delivers a waiting Cancel click, so the flag must be tested after this call for the same
    // Update to return false.
    QApplication::processEvents();
    if (m_cancelled) {
        if (!m_ended) {
            // Keeps later Updates and the destructor from ending the dialog again; those Updates
            // still return false.
            m_ended = true;
            done(2);
        }
        return false;
    }
    return true;
}

void CImportProgress::OnCancel()
{
    m_cancelled = true;
}
