// The search box above every word-index list and the thin strip under it.
// The box is an editable drop-down combo box that remembers the last 10
// words searched for an item (settings key "SearchCombo" + the item's
// name, 100 characters a text): each character typed moves the list to the
// first word that does not sort before the box's text, and so does an
// entry chosen from the drop-down; a word clicked in the list is shown in
// the box and joins its history, without a search.
//
// The host exchanges the two faces: the list gets the box's
// IWordSelectionNotifier at its creation, the box the list's
// IWordDriverMessageInterface at CreateSearchBox.
//
// Ownership: the box and the strip are child windows, deleted with their
// parent (or by whoever deletes them first); the driver is not owned.
// The history is written to the settings store as the box goes.
// Threads: the user-interface thread.
#pragma once

#include "search/ui/wordindexctl.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QWidget>

#include <string>

class CHistoryComboBoxEx;

class CWISearchComboBox : public QWidget, public IWordSelectionNotifier {
public:
    static constexpr int kRemembered = 10;
    static constexpr int kTextLimit = 100;
    static constexpr int kComboId = 25055;
    static constexpr char kName[] = "CWISearchComboBox";

    // keySuffix: the history's key after "SearchCombo" (the item's name).
    explicit CWISearchComboBox(std::string keySuffix);
    // The text in the box joins its history.
    ~CWISearchComboBox() override;

    // The box inside parent with its history combo box (rect inset by 2
    // pixels); driver: not owned (none allowed). False when the box can't
    // be made.
    bool CreateSearchBox(QWidget* parent, const QRect& rect, IWordDriverMessageInterface* driver);
    // The list's click: the word in the box and its history.
    void OnWordSelected(const std::string& text) override;
    // The history reloaded, its first entry chosen.
    virtual void RefreshHistory();

    CHistoryComboBoxEx* Combo() const { return m_pHistoryCombo; }
    const std::string& HistoryKey() const { return m_strKey; }
    IWordDriverMessageInterface* GetDriver() const { return m_pDriver; }
    const QFont& GetBoxFont() const { return m_hFont; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The box's text to the driver, while the box is shown.
    void Search();

    CHistoryComboBoxEx* m_pHistoryCombo = nullptr;
    QWidget* m_pParent = nullptr;
    QFont m_hFont;
    IWordDriverMessageInterface* m_pDriver = nullptr;
    std::string m_strKeySuffix;
    std::string m_strKey;
};

// The light-blue strip between the box and the list.
class CWISearchComboSplit : public QWidget {
public:
    // COLORREF 0xF8D2B4.
    static QColor StripColour() { return QColor(0xB4, 0xD2, 0xF8); }

    CWISearchComboSplit();
    // A visible child of parent with an empty caption.
    bool CreateSplit(QWidget* parent, const QRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
};
