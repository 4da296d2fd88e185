// Error lists and masked pictures: CBundleErrorDialog lists the errors a
// bundle import met, CMultipleErrorDialog is the same list for errors of
// any kind, and CBmpBox draws a picture of the program's resources through
// its transparency mask (the replace and warning dialogs use it).
//
// Texts are Windows-1252, as the callers keep them. Threads: the
// user-interface thread. Nothing throws except std::bad_alloc.
#pragma once

#include "util/ui/xdlg.h"

#include <QFrame>
#include <QImage>

#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The errors joined for the edit: each followed by CR LF, with a line "--"
// between two of them; no list (or an empty one) gives an empty text.
std::string JoinErrorLines(const std::vector<std::string>* errors);

class CBundleErrorDialog : public XDlg {

public:
    static constexpr int kIdd = 3402;
    static constexpr int kIdcClose = 1;
    static constexpr int kIdcHeading = 25004;
    static constexpr int kIdcErrors = 25005;

    explicit CBundleErrorDialog(QWidget* parent = nullptr);

    // Keeps the list (not owned: it must live until the dialog has run); a
    // caption or heading that is given (not null) replaces the override.
    void SetErrors(const std::vector<std::string>* errors, const char* caption = nullptr,
                   const char* heading = nullptr);

    // Runs the dialog through the modal hook.
    int DoModal();

    bool OnInitDialog() override;

    QLabel* Heading() const { return m_pHeading; }
    QPlainTextEdit* ErrorEdit() const { return m_pEdit; }

protected:
    std::string m_strCaption;  // empty: the template's caption stays
    std::string m_strHeading;  // empty: the template's heading stays

private:
    QLabel* m_pHeading;
    QPlainTextEdit* m_pEdit;
    const std::vector<std::string>* m_pErrors = nullptr;
};

class CMultipleErrorDialog : public CBundleErrorDialog {

public:
    explicit CMultipleErrorDialog(QWidget* parent = nullptr);
};

// A picture with a transparency mask: where the mask is white the control's
// background shows, where it is black the image does (the mask is ANDed
// onto the control, then the image XORed over it). Both pictures are read
// on the first paint from the program's bitmaps (":/bitmaps/<id>.png"); a
// missing one draws nothing.
class CBmpBox : public QFrame {
public:
    explicit CBmpBox(QWidget* parent = nullptr);
    ~CBmpBox() override;

    // The resource ids; the pictures are read again at the next paint.
    void SetBitmaps(int imageId, int maskId);
    int ImageId() const { return m_nImageId; }
    int MaskId() const { return m_nMaskId; }
    // The image's size once it has been read (0 by 0 before).
    QSize ImageSize() const { return m_size; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the masked picture, then OnAfterPaint.
    virtual void OnPaintBox(QPainter& painter);
    // Subclasses draw over the picture here; nothing in the base.
    virtual void OnAfterPaint(QPainter& painter, int width, int height);

private:
    void LoadBitmaps();

    int m_nImageId = 0;
    int m_nMaskId = 0;
    bool m_bLoaded = false;
    QImage m_image;
    QImage m_mask;
    QSize m_size;
};

// A picture box with the control id and the two resource ids.
CBmpBox* MakeBmpBox(QWidget* parent, int id, int imageId, int maskId);

// Registers the dialogs' pictures with the program's resources (once).
void InitDialogArt();
