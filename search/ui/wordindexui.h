// The word-index windows a content page hosts, as far as this version has
// them: the search box (a history combo box that remembers 10 searches per
// content item), the thin split bar under it, and the word-index control,
// whose window says that the word index is not available yet. The control
// builds no word list: Update answers none.
//
// Ownership: the search box and the split bar are child windows, deleted
// with their parent (or by whoever deletes them first); the control is an
// object of its host, which owns it and releases its window.
//
// Threads: the user-interface thread.
#pragma once

#include "util/ui/dialoghelpers.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <string>

class CHistoryComboBoxEx;
class IBaseContentDisplayRequest;

// A native document's text requests, handed on to the word index.
class IWordIndexVTDocumentContentRequest {
public:
    virtual ~IWordIndexVTDocumentContentRequest() = default;
};

// What the search box asks of the control it searches through.
class IWordIndexSearchTarget {
public:
    virtual ~IWordIndexSearchTarget() = default;
    virtual void SearchFor(const std::string& term) = 0;
};

// A word list the control shows; none is built in this version.
struct CSimpleWordList;

class CWISearchComboBox : public QWidget {
public:
    static constexpr int kRemembered = 10;
    static constexpr int kTextLimit = 100;

    explicit CWISearchComboBox(std::string contentIdText);
    // The box's window inside parent, with its history combo box keyed
    // "SearchCombo" and the content id's text. target: not owned (none
    // allowed); Enter searches through it.
    bool Create(QWidget* parent, const QRect& rect, IWordIndexSearchTarget* target);

    CHistoryComboBoxEx* Combo() const { return m_combo; }
    const std::string& HistoryKey() const { return m_strKey; }

private:
    std::string m_strKey;
    CHistoryComboBoxEx* m_combo = nullptr;
    IWordIndexSearchTarget* m_target = nullptr;
};

class CWISearchComboSplit : public QWidget {
public:
    CWISearchComboSplit();
    // A visible child of parent with an empty caption.
    bool Create(QWidget* parent, const QRect& rect);
};

class CSimpleWordIndexControl : public IWordIndexSearchTarget, protected CWindowHolder {
public:
    static constexpr char kNotAvailable[] = "The word index is not available in this version.";

    CSimpleWordIndexControl() = default;
    ~CSimpleWordIndexControl() override;
    CSimpleWordIndexControl(const CSimpleWordIndexControl&) = delete;
    CSimpleWordIndexControl& operator=(const CSimpleWordIndexControl&) = delete;

    // Makes the control's window inside parent (hidden until shown).
    // display, searchBox: not owned.
    virtual bool Create(IBaseContentDisplayRequest* display, CWISearchComboBox* searchBox,
                        const std::string& contentIdText, const std::string& title, QWidget* parent,
                        const QRect& rect, int kind);
    // Loads the word list; none in this version.
    virtual CSimpleWordList* Update(bool force);
    // The platform's show command; showing a visible control changes
    // nothing.
    int Show(int showCommand) { return ShowHeldWindow(showCommand); }
    // Destroys the window (nothing when there is none).
    void ReleaseWindow();
    QWidget* Window() const { return HeldWindow(); }
    IWordIndexSearchTarget* SearchTarget() { return this; }
    void SearchFor(const std::string& term) override;

    void SetDocumentRequest(IWordIndexVTDocumentContentRequest* request) { m_pDocumentRequest = request; }
    IWordIndexVTDocumentContentRequest* GetDocumentRequest() const { return m_pDocumentRequest; }
    // Shows a word's references in a tooltip.
    virtual bool ShowsReferenceTooltips() const { return false; }
    int GetKind() const { return m_nKind; }
    const std::string& GetContentIdText() const { return m_strContentId; }
    IBaseContentDisplayRequest* GetDisplayRequest() const { return m_pDisplay; }

private:
    IBaseContentDisplayRequest* m_pDisplay = nullptr;
    IWordIndexVTDocumentContentRequest* m_pDocumentRequest = nullptr;
    std::string m_strContentId;
    int m_nKind = 0;
};

class CTooltipWordIndexControl : public CSimpleWordIndexControl {
public:
    bool ShowsReferenceTooltips() const override { return true; }
};
