#include "import/converters/ui/extractprogress.h"

#include <QApplication>
#include <algorithm>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// Texts of the converters are Windows-1252 only in names from data; the
// fixed texts here are ASCII, a member's name is shown as it came.
QString ToQ(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CExtractProgressUI::CExtractProgressUI() = default;

CExtractProgressUI::~CExtractProgressUI()
{
    End();
}

void CExtractProgressUI::Begin(void* owner, const std::string& caption, int32_t range, const std::string& message,
                               const std::string& detail)
{
    if (!m_window) {
        auto* window = new QDialog(static_cast<QWidget*>(owner));
        window->setModal(false);
        auto* layout = new QVBoxLayout(window);
        m_message = new QLabel(window);
        m_detail = new QLabel(window);
        m_bar = new QProgressBar(window);
        m_bar->setTextVisible(false);
        layout->addWidget(m_message);
        layout->addWidget(m_detail);
        layout->addWidget(m_bar);
        window->setMinimumWidth(360);
        m_window = window;
    }
    m_window->setWindowTitle(ToQ(caption));
    m_message->setText(ToQ(message));
    m_detail->setText(ToQ(detail));
    // An empty range would make a busy bar.
    m_bar->setRange(0, range > 0 ? range : 1);
    m_bar->setValue(0);
    m_window->show();
    Pump();
}

void CExtractProgressUI::SetPosition(int32_t position)
{
    if (!m_window)
        return;
    m_bar->setValue(std::min(position, m_bar->maximum()));
    Pump();
}

void CExtractProgressUI::SetDetail(const std::string& detail)
{
    if (!m_window)
        return;
    m_detail->setText(ToQ(detail));
    Pump();
}

void CExtractProgressUI::End()
{
    delete m_window.data();
    m_window = nullptr;
    m_message = m_detail = nullptr;
    m_bar = nullptr;
}

void CExtractProgressUI::Pump()
{
    // Painting only: the extraction has no Cancel, and input must not start
    // a second one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

CExtractProgressUI& InstallExtractProgressUI()
{
    static CExtractProgressUI ui;
    SetExtractProgress(&ui);
    return ui;
}
