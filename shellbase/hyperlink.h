// CHyperLink: a label that shows a link and opens its target when clicked.
// The target is a fixed address or document the program gives it; it is
// handed to the desktop opener (util/process.h OpenWithDesktop: web
// addresses only when http or https, documents only when they exist, never
// a command line). Colours: link, visited and hover; underlined while the
// pointer is over it (mode -1), always (1) or never (0).
//
// Threads: the user-interface thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

#include <functional>
#include <string>

class QTimer;

class CHyperLink : public QLabel {
public:
    explicit CHyperLink(QWidget* parent = nullptr);
    ~CHyperLink() override;

    // Stores the target; refits when attached.
    void SetTarget(const std::string& target);
    const std::string& GetTarget() const { return m_target; }
    // Stores the state and repaints when attached.
    void SetVisitedState(bool visited);
    bool GetVisitedState() const { return m_bVisited; }
    // -1: underlined while the pointer is over the text; 0 never; 1 always.
    void SetUnderlineMode(int mode);
    int GetUnderlineMode() const { return m_nUnderline; }
    void SetFitToText(bool fit) { m_bFitToText = fit; }
    bool IsOver() const { return m_bOverControl; }

    // Takes the label over once its text and font are set (done on first
    // show otherwise): an empty target takes the text, an empty text the
    // target; the fonts; fit to the text; the hand cursor; mode -1.
    void Attach();
    bool IsAttached() const { return m_bAttached; }

    // Sizes the label to its text (when fit to text is on): the vertical
    // centre kept when aligned so, else the top; the horizontal centre, the
    // right edge or the left edge by the horizontal alignment.
    void FitToText();

    // The colour the text is drawn in now.
    QColor CurrentColor() const;

    // The message reactions (called by Qt's events; public for scripting).
    void OnMouseOver();
    // The hover timer's step with the pointer at globalPos.
    void OnHoverTimer(const QPoint& globalPos);
    void OnClicked();

    // Opens the target; above 32 on success, else an error code: 2 when
    // there is no such document (or the address is refused), 31 when
    // nothing could open it.
    static int OpenTarget(const std::string& target, int showCommand);
    // "Unable to open hyperlink:\n\n" and the code's text.
    static std::string OpenErrorText(int code);
    // Shows OpenErrorText in a message box with the exclamation icon.
    static void ShowOpenError(int code);

    // The opener targets go to (OpenWithDesktop unless replaced); tests.
    using Opener = std::function<bool(const std::string& target)>;
    static Opener SetOpener(Opener opener);

    static constexpr int kTimerMs = 100;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ApplyLook();

    QColor m_crLinkColour{0, 0, 238};
    QColor m_crVisitedColour{85, 26, 139};
    QColor m_crHoverColour{255, 0, 0};
    bool m_bOverControl = false;
    bool m_bVisited = false;
    int m_nUnderline = -1;
    bool m_bFitToText = true;
    std::string m_target;
    QFont m_underlineFont;
    QFont m_plainFont;
    QTimer* m_timer;
    bool m_bAttached = false;
};
