// The page-setup sheets: modeless tabbed dialogs that edit one print setup of
// a theme (margins, borders, fonts, numbering, layout). CTxPageSetupSheet
// serves transcripts, word indexes, cover pages and errata sheets;
// CImagePageSetupSheet and CVTPageSetupSheet serve image and native-document
// exhibits. The print front end makes, shows and deletes them.
//
// A sheet chooses its pages by print type (pagesetuppages.h,
// wipagesetuppages.h), gathers the pages' apply calls into one store into
// the setup, and announces through the shared CPageSetupNotifier a
// CThemeEvent of its event type (PageSetupEventType): code 13 when a setup
// was applied (and, with the imminent-change flag, just before the pages
// store), code 22 when the sheet was closed.
//
// Apply protocol: an edit marks its page modified and the sheet dirty.
// Apply (or OK) asks each modified page to apply; the first asks for the
// imminent-change notice (not sent from a preview's sheet or for the
// "[No Theme]" theme) and collects which pages hold changes; each page
// reports back, and after the last one every modified page stores its
// values and one applied event goes out. Cancel (Escape, the close button)
// sends one closed event and hides the sheet; its window and edits stay for
// the next Show.
//
// Settings below "Page Setup": "LastType", the page last shown per print
// type ("FsPage", "ConPage", "WIPage", "DictPage", "ErrataPage",
// "CoverPage") and the window's placement.
//
// Ownership: the sheet owns its pages; it is a top-level window that no Qt
// parent deletes (its parent window only places it). The theme and the
// setup are borrowed and must outlive the sheet. A receiver of the sheet's
// events must not delete the sheet during the delivery (deleteLater does).
// Threads: the user-interface thread. Failures: a receiver of the imminent-change notice that throws
// cancels the apply and closes the sheet.
#pragma once

#include "adapters/ui/modal.h"
#include "util/eventbus.h"
#include "util/settings.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBasePS;
class CThemeSD;
class QPushButton;
class QTabWidget;
class QWidget;

class CTxSetupPage;
class CNumberingPage;
class CAdvancedPage;
class CCondensedPage;
class CFontPage;
class CPageSetupPage;
class CBorderPage;
class CWordIndexPage;
class CScalingPage;
class CAnnotationPage;

// What lets the user pick the issues whose annotations print. No sheet of
// the program has one; a host that keeps issues supplies it.
class IAnnotationIssueSource {
public:
    virtual ~IAnnotationIssueSource() = default;
    // Lets the user change the list; true when it changed.
    virtual bool SelectIssues(std::vector<int32_t>& issues, QWidget* parent) = 0;
};

// The event type of a sheet's events by print type: 0, 1 and the even
// types 8 to 16 the full-size one (14100), 2 and the odd types 9 to 17 the
// condensed one (14200), 3 14300, 4 15200, 5 14400, 6 14500, 7 14600; any
// other type the full-size one.
int32_t PageSetupEventType(int printType);

// The sender all sheets share. Acquire makes it on first use and counts one
// more holder; Release counts one less, deletes it at zero and clears the
// caller's pointer.
class CPageSetupNotifier : public CEventProducer {
public:
    static CPageSetupNotifier* Acquire();
    static void Release(CPageSetupNotifier*& notifier);
    // The holders now (0 when there is none).
    static int HolderCount();

    std::string ProducerName() const override { return "PageSetupNotifier"; }

private:
    CPageSetupNotifier();
    ~CPageSetupNotifier() override = default;
};

class CTxPageSetupSheet : public CDialog, public CDrxSettings {
public:
    static constexpr const char* kKeyName = "Page Setup";
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdHelp = 9;
    static constexpr int kIdApply = 6938;
    static constexpr int kEventApplied = DrxEventCode::kChanged;
    static constexpr int kEventClosed = DrxEventCode::kClose;
    // The system command that asks for the active page's help.
    static constexpr int kScContextHelp = 0xF180;

    // theme null: the "[No Theme]" theme; setup null: the theme's setup of
    // the print type. annotationSource may be null.
    CTxPageSetupSheet(QWidget* parent, CThemeSD* theme, int printType, bool fromPreview, CBasePS* setup,
                      IAnnotationIssueSource* annotationSource, bool noAnnotationPage);
    ~CTxPageSetupSheet() override;

    // Shows the sheet; true when it is on display. The first Show (and the
    // first after the pages were dropped) makes the pages; later ones bring
    // the same window back with its edits. alternateForm adds the
    // annotation page and gives the word-index sheet its shorter form.
    virtual bool Show(QWidget* parent, bool isSigned, bool alternateForm);

    // What the sheet and its pages ask; the exhibit sheets answer
    // otherwise.
    virtual bool IsExhibitAnnotationForm() const { return false; }
    virtual bool OmitBoldAnnotationMode() const { return false; }
    virtual bool IsAnnotationModeFixed() const { return false; }
    virtual bool HideHeaderFooterGroup() const { return false; }
    virtual bool HideCoverPageGroup() const { return false; }
    virtual bool OmitFontPage() const { return false; }
    virtual bool HideLineNumberGroup() const { return false; }
    virtual bool HideTimestampGroup() const { return false; }
    virtual std::string FirstPageNumberPlaceText() const { return "In Text"; }
    virtual bool OmitAdvancedPage() const { return false; }
    virtual bool OmitAnnotationPage() const { return m_noAnnotationPage; }
    virtual bool HideCondensedFont() const { return false; }
    virtual bool OmitUnnumberedPagesChoice() const { return false; }
    virtual bool ReservedPredicate() const { return true; }
    virtual std::string TitleWord() const { return "Transcript"; }
    virtual bool OmitScalingPage() const { return true; }
    virtual std::string InternalBorderText() const
    {
        return "The internal border is drawn between condensed pages and between word index columns.";
    }
    virtual bool DualColumnLayoutOnly() const { return false; }

    // kScContextHelp shows the active page's help topic; other commands do
    // nothing here.
    virtual void OnSysCommand(int command);
    virtual std::string GetSheetName() const { return "PageSetupSheet"; }

    // Settings ("Page Setup"): LastType and the page index of the print
    // type. Load sets the start page.
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return kKeyName; }

    // ---- what the pages call ----
    // An edit: clears the notice flag, marks the sheet dirty and modified.
    void MarkDirty();
    void ClearNotified() { m_notified = false; }
    // The imminent-change notice; false when a receiver threw (the sheet
    // is closed then).
    bool NotifyImminentChange();
    // Records which pages hold changes and marks an apply as running;
    // nothing while one runs.
    void CollectModifiedPages();
    // A page's apply is done; true to go on.
    bool PageApplied(int pageIndex, bool success);
    // Saves the settings, then applies (apply true) or closes.
    void ApplyOrClose(bool apply);
    // The annotation page's display changed: every page hears of it.
    void AnnotationPageChanged();
    // Enables Apply while some page shows changes.
    void UpdateApplyButton();

    // ---- the buttons ----
    void OnApplyNow();
    void OnOK();
    void OnCancel();
    void reject() override;
    bool event(QEvent* event) override;

    // ---- state ----
    int GetPrintType() const { return m_printType; }
    int32_t GetEventType() const { return PageSetupEventType(m_printType); }
    CBasePS* GetSetup() const { return m_setup; }
    CThemeSD* GetTheme() const { return m_theme; }
    bool IsFromPreview() const { return m_fromPreview; }
    bool IsSigned() const { return m_isSigned; }
    bool IsAlternateForm() const { return m_alternateForm; }
    bool IsDirty() const { return m_dirty; }
    bool IsApplied() const { return m_applied; }
    bool IsApplying() const { return m_applying; }
    bool IsAnyModified() const { return m_anyModified; }
    int GetStartPage() const { return m_startPage; }
    bool IsCreated() const { return m_created; }
    IAnnotationIssueSource* GetAnnotationSource() const { return m_annotationSource; }
    // The pages in tab order.
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CTxSetupPage* GetPage(int index) const;
    int GetActiveIndex() const;
    CTxSetupPage* GetActivePage() const;
    bool SetActivePage(int index);
    // The annotation page when the sheet shows one.
    CAnnotationPage* GetAnnotationPage() const;
    QTabWidget* Tabs() const { return m_tabs; }
    QPushButton* ApplyButton() const { return m_applyButton; }
    // The caption's title word for the print type ("Full-sized Transcript").
    std::string CaptionTitle() const;
    // The settings value that keeps the page of a print type, or null.
    static const char* PageValueName(int printType);

protected:
    // Deletes the page objects and makes the set of the print type.
    virtual void MakePages(bool alternateForm);
    void DeletePages();

private:
    struct WaitCursor;
    void BuildWindow();
    void AddPage(CTxSetupPage* page);
    void SendThemeEvent(int32_t code, bool imminent);
    void OnTabChanged(int index);
    // Reads every modified page's controls; false (that page shown) when one
    // refuses a value.
    bool ReadModifiedPages();

    bool m_notified = false;
    bool m_notifyOk = true;
    bool m_fromPreview;
    bool m_noAnnotationPage;
    CPageSetupNotifier* m_notifier = nullptr;
    CThemeSD* m_theme;
    QPointer<QWidget> m_parent;
    int m_startPage = 0;
    int m_printType;
    std::unique_ptr<CNumberingPage> m_numberingPage;
    std::unique_ptr<CAdvancedPage> m_advancedPage;
    std::unique_ptr<CCondensedPage> m_condensedPage;
    std::unique_ptr<CFontPage> m_fontPage;
    std::unique_ptr<CPageSetupPage> m_layoutPage;
    std::unique_ptr<CBorderPage> m_borderPage;
    std::unique_ptr<CWordIndexPage> m_wordIndexPage;
    std::unique_ptr<CScalingPage> m_scalingPage;
    std::unique_ptr<CAnnotationPage> m_annotationPage;
    IAnnotationIssueSource* m_annotationSource;
    bool m_applied = false;
    bool m_closing = false;
    bool m_applying = false;
    std::vector<bool> m_pageModified;
    bool m_anyModified = false;
    bool m_dirty = false;
    CBasePS* m_setup;
    bool m_isSigned = false;

    bool m_alternateForm = false;
    bool m_created = false;
    int m_currentTab = -1;
    bool m_switchingTab = false;
    std::vector<CTxSetupPage*> m_pages;  // in tab order, owned by the members above
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_applyButton = nullptr;
};

// Image exhibits: no text, advanced or scaling page; the annotation page in
// the exhibits' form.
class CImagePageSetupSheet : public CTxPageSetupSheet {
public:
    CImagePageSetupSheet(QWidget* parent, CThemeSD* theme, int printType, bool fromPreview, CBasePS* setup,
                         IAnnotationIssueSource* annotationSource, bool noAnnotationPage, int dataType);

    bool IsExhibitAnnotationForm() const override { return true; }
    bool HideHeaderFooterGroup() const override { return true; }
    bool HideCoverPageGroup() const override { return true; }
    bool OmitFontPage() const override { return true; }
    bool HideLineNumberGroup() const override { return true; }
    bool HideTimestampGroup() const override { return true; }
    std::string FirstPageNumberPlaceText() const override { return "In Image"; }
    bool OmitAdvancedPage() const override { return true; }
    bool HideCondensedFont() const override { return true; }
    bool OmitUnnumberedPagesChoice() const override { return true; }
    std::string TitleWord() const override { return m_dataType == 1 ? "Document" : ""; }
    std::string InternalBorderText() const override { return "The internal border is drawn between condensed pages."; }

    int GetDataType() const { return m_dataType; }

protected:
    int m_dataType;
};

// Native-document exhibits: as the image sheet, with the annotation mode
// fixed to "Highlight" and, with the option set, the one layout
// "Dual Column".
class CVTPageSetupSheet : public CImagePageSetupSheet {
public:
    CVTPageSetupSheet(QWidget* parent, CThemeSD* theme, int printType, bool fromPreview, CBasePS* setup,
                      IAnnotationIssueSource* annotationSource, bool noAnnotationPage, int dataType);

    std::string FirstPageNumberPlaceText() const override { return "In Text"; }
    bool IsAnnotationModeFixed() const override { return true; }
    bool DualColumnLayoutOnly() const override { return m_vtOption; }

    void SetVTOption(bool option) { m_vtOption = option; }
    bool GetVTOption() const { return m_vtOption; }

private:
    bool m_vtOption = false;
};
