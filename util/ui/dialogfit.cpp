#include "util/ui/dialogfit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QTextLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace {

// Rows of a view looked at; a longer list is read no further.
constexpr int kMaxRowsMeasured = 500;
// Room the title bar keeps besides the title: the icon and three buttons,
// each about a bar's height wide, and the bar's ends.
constexpr int kCaptionButtons = 4;
constexpr int kCaptionPadding = 24;

int TitleBarHeight(const QWidget& window)
{
    return std::max(24, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window));
}

QFont TitleFont()
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return font;
}

QString PlainText(const QString& text)
{
    // A mnemonic's "&" is not drawn; "&&" draws one.
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        plain += text[i];
    }
    return plain;
}

bool Shown(const QWidget* widget, const QWidget& dialog)
{
    return widget->isVisibleTo(&dialog) && widget->window() == &dialog;
}

// The width a list or tree needs to show every entry whole.
int EntriesWidth(QAbstractItemView& view)
{
    QAbstractItemModel* model = view.model();
    if (model == nullptr || model->rowCount(view.rootIndex()) == 0)
        return 0;
    int widest = 0;
    const int column = [&] {
        if (auto* tree = qobject_cast<QTreeView*>(&view))
            return tree->header()->count() == 1 ? 0 : -1;
        auto* list = qobject_cast<QListView*>(&view);
        return list != nullptr ? list->modelColumn() : -1;
    }();
    if (column < 0)
        return 0;
    const int rows = std::min(model->rowCount(view.rootIndex()), kMaxRowsMeasured);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, column, view.rootIndex());
        widest = std::max(widest, view.sizeHintForIndex(index).width());
    }
    if (auto* tree = qobject_cast<QTreeView*>(&view))
        widest += tree->indentation() * (tree->rootIsDecorated() ? 1 : 0);
    if (auto* list = qobject_cast<QListView*>(&view))
        widest += 2 * list->spacing();
    const int frame = 2 * view.frameWidth();
    const int scrollBar = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view);
    return widest + frame + scrollBar + 4;
}

// The width an edit needs for its whole text.
int EditTextWidth(const QLineEdit& edit)
{
    const QFontMetrics metrics(edit.font());
    const QMargins margins = edit.textMargins();
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QSize text(metrics.horizontalAdvance(edit.displayText()) + margins.left() + margins.right() + 4,
                     metrics.height());
    return edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, &edit).width();
}

// The edit's room for text, as QLineEdit lays its text out.
int EditTextRoom(const QLineEdit& edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    // QLineEdit keeps a horizontal margin of 2 on each side.
    return contents.width() - margins.left() - margins.right() - 4;
}

const QWidget* OwnerWindow(const QWidget& dialog, const QWidget* owner)
{
    if (owner != nullptr)
        return owner->window();
    if (dialog.parentWidget() != nullptr)
        return dialog.parentWidget()->window();
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active != &dialog)
        return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &dialog && top->isVisible() && qobject_cast<QMainWindow*>(top) != nullptr)
            return top;
    return nullptr;
}

bool IsFixedSize(const QWidget& widget)
{
    return widget.minimumSize() == widget.maximumSize() && !widget.minimumSize().isEmpty();
}

// A wrapped label breaks its lines only between words; these are the ones
// looked at for a word wider than the label (a long file name).
bool IsWrappedPlainLabel(const QLabel& label)
{
    return label.wordWrap() && !label.text().isEmpty() && label.textFormat() != Qt::RichText &&
           !(label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

// Whether the label's text, wrapped as the label wraps it (between words,
// after hyphens), has a line wider than width: a word with nowhere to break.
bool HasWordWiderThan(const QLabel& label, int width)
{
    QTextLayout layout(label.text(), label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    bool wider = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        wider = wider || line.naturalTextWidth() > width;
    }
    layout.endLayout();
    return wider;
}

// Gives the label's words that are wider than width places to break (a
// zero-width space) where a line of that width is full.
void BreakWordsWiderThan(QLabel& label, int width)
{
    const QString text = label.text();
    QTextLayout layout(text, label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QString broken;
    broken.reserve(text.size() + text.size() / 8);
    int from = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const int end = line.textStart() + line.textLength();
        broken += text.mid(from, end - from);
        from = end;
        // A line that ends inside a word ends at a break of its own.
        if (end > 0 && end < text.size() && !text[end - 1].isSpace() && !text[end].isSpace())
            broken += QChar(0x200B);
    }
    layout.endLayout();
    broken += text.mid(from);
    label.setText(broken);
}

}  // namespace

int CaptionWidth(const QWidget& window)
{
    const QFontMetrics metrics(TitleFont());
    return metrics.horizontalAdvance(window.windowTitle()) + kCaptionButtons * TitleBarHeight(window) +
           kCaptionPadding;
}

namespace {
QRect& AreaForTest()
{
    static QRect area;
    return area;
}
}  // namespace

QRect SetAvailableAreaForTest(const QRect& area)
{
    const QRect before = AreaForTest();
    AreaForTest() = area;
    return before;
}

QRect AvailableAreaFor(const QWidget* owner)
{
    if (!AreaForTest().isEmpty())
        return AreaForTest();
    QScreen* screen = owner != nullptr ? owner->screen() : nullptr;
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

namespace {
constexpr char kFitPlacedProperty[] = "qvFitPlaced";
}  // namespace

QMargins FrameMarginsOf(const QWidget& window)
{
    if (window.isVisible()) {
        const QRect frame = window.frameGeometry();
        const QRect inner = window.geometry();
        if (frame != inner)
            return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom()};
    }
    // Not yet decorated: room for a title bar and thin borders.
    const int border = 4;
    return {border, TitleBarHeight(window) + border, border, border};
}

void FitDialog(QWidget& dialog, const QRect& available, const QWidget* owner)
{
    if (available.isEmpty())
        return;
    // A dialog that chose its place (or was given one) keeps it.
    // A place this fit chose itself (before the frame's real margins were
    // known) is chosen again, unless the dialog has moved since.
    const QVariant fitPlace = dialog.property(kFitPlacedProperty);
    const bool placed = dialog.testAttribute(Qt::WA_Moved) && !(fitPlace.isValid() && fitPlace.toPoint() == dialog.pos());
    dialog.ensurePolished();
    QLayout* layout = dialog.layout();
    if (layout != nullptr)
        layout->activate();

    const QMargins frame = FrameMarginsOf(dialog);
    const int maxWidth = std::max(1, available.width() - frame.left() - frame.right());
    const int maxHeight = std::max(1, available.height() - frame.top() - frame.bottom());
    // A child may take the dialog's width less the layout's margins.
    const int childRoom = std::max(1, maxWidth - (layout != nullptr ? layout->contentsMargins().left() +
                                                                          layout->contentsMargins().right()
                                                                    : 0));

    // Entries and edit texts whole, where the area allows.
    bool widened = false;
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
        if (!Shown(view, dialog))
            continue;
        const int wanted = std::min(EntriesWidth(*view), childRoom);
        if (wanted > view->minimumWidth() && wanted > view->width()) {
            view->setMinimumWidth(wanted);
            widened = true;
        }
    }
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
        if (!Shown(edit, dialog) || qobject_cast<QComboBox*>(edit->parentWidget()) != nullptr)
            continue;
        const int wanted = std::min(EditTextWidth(*edit), childRoom);
        if (wanted > edit->minimumWidth() && wanted > edit->width() && wanted <= edit->maximumWidth()) {
            edit->setMinimumWidth(wanted);
            widened = true;
        }
    }
    // A wrapped label's words whole: a word wider than the lines the label
    // was given (a long file name, which a message box leaves cut) breaks
    // where a line is full. Only once laid out, when the lines are known.
    constexpr int kNarrowestLines = 80;
    constexpr int kBreakMargin = 8;
    for (QLabel* label : dialog.isVisible() ? dialog.findChildren<QLabel*>() : QList<QLabel*>()) {
        const int lines = label->contentsRect().width();
        if (Shown(label, dialog) && IsWrappedPlainLabel(*label) && lines >= kNarrowestLines &&
            HasWordWiderThan(*label, lines)) {
            // A little short of the lines: the box may lay them out again.
            BreakWordsWiderThan(*label, lines - kBreakMargin);
            widened = true;
        }
    }
    if (widened && layout != nullptr) {
        layout->invalidate();
        layout->activate();
    }

    QSize size = dialog.sizeHint().expandedTo(dialog.minimumSizeHint());
    if (dialog.testAttribute(Qt::WA_Resized) || dialog.isVisible())
        size = size.expandedTo(dialog.size());
    if (IsFixedSize(dialog))
        size = dialog.minimumSize();
    size.setWidth(std::max(size.width(), CaptionWidth(dialog)));
    // Never past the area: a dialog larger than the screen cannot be used.
    size.setWidth(std::min({size.width(), maxWidth, std::max(dialog.maximumWidth(), CaptionWidth(dialog))}));
    if (layout != nullptr && layout->hasHeightForWidth())
        size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
    size.setHeight(std::min({size.height(), maxHeight, dialog.maximumHeight()}));

    if (dialog.minimumWidth() > size.width() || dialog.minimumHeight() > size.height()) {
        // The layout's own minimum is larger than the area: it gives way.
        if (layout != nullptr)
            layout->setSizeConstraint(QLayout::SetNoConstraint);
        dialog.setMinimumSize(std::min(dialog.minimumWidth(), size.width()),
                              std::min(dialog.minimumHeight(), size.height()));
    }
    if (IsFixedSize(dialog) || dialog.maximumWidth() < size.width())
        dialog.setFixedSize(size);
    else
        dialog.resize(size);

    // Where the dialog put itself, else over the owner; inside the area.
    const QSize outer(size.width() + frame.left() + frame.right(), size.height() + frame.top() + frame.bottom());
    int x = dialog.x();
    int y = dialog.y();
    if (!placed) {
        const QWidget* over = OwnerWindow(dialog, owner);
        const QRect target = over != nullptr && over->isVisible() ? over->frameGeometry() : available;
        x = target.center().x() - outer.width() / 2;
        y = target.center().y() - outer.height() / 2;
    }
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - outer.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - outer.height()));
    dialog.move(x, y);
    dialog.setProperty(kFitPlacedProperty, placed ? QVariant() : QVariant(dialog.pos()));

    // An edit still narrower than its text shows the text's start.
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (Shown(edit, dialog) && !edit->hasFocus() &&
            QFontMetrics(edit->font()).horizontalAdvance(edit->displayText()) > EditTextRoom(*edit))
            edit->setCursorPosition(0);
}

void FitDialogToScreen(QWidget& dialog, const QWidget* owner)
{
    const QWidget* over = OwnerWindow(dialog, owner);
    FitDialog(dialog, AvailableAreaFor(over != nullptr ? over : &dialog), owner);
}

CFitDialogOnShow::CFitDialogOnShow(QWidget& dialog) : m_dialog(dialog)
{
    dialog.installEventFilter(this);
}

CFitDialogOnShow::~CFitDialogOnShow()
{
    m_dialog.removeEventFilter(this);
}

bool CFitDialogOnShow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_dialog && event->type() == QEvent::ShowToParent)
        FitDialogToScreen(m_dialog);
    return false;
}

int ExecFittedDialog(QDialog& dialog)
{
    FitDialogToScreen(dialog);
    CFitDialogOnShow fitAgain(dialog);
    return dialog.exec();
}

std::vector<std::string> FindCutTexts(const QWidget& dialog)
{
    std::vector<std::string> cut;
    auto add = [&](const char* kind, const QString& text) { cut.push_back(std::string(kind) + ": " + text.toStdString()); };

    const QMargins frame = FrameMarginsOf(dialog);
    if (!dialog.windowTitle().isEmpty() && dialog.width() + frame.left() + frame.right() < CaptionWidth(dialog))
        add("title", dialog.windowTitle());

    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!Shown(label, dialog) || label->text().isEmpty())
            continue;
        const QRect room = label->contentsRect();
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height() ||
                (IsWrappedPlainLabel(*label) && HasWordWiderThan(*label, room.width())))
                add("label", label->text());
        } else if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())) {
            if (label->minimumSizeHint().width() > label->width())
                add("label", label->text());
        } else {
            const QString shown = label->buddy() != nullptr ? PlainText(label->text()) : label->text();
            int widest = 0;
            for (const QString& line : shown.split(QLatin1Char('\n')))
                widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
            if (widest + 2 * label->margin() + std::max(0, label->indent()) > room.width())
                add("label", label->text());
        }
    }
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (!Shown(button, dialog) || button->text().isEmpty() || qobject_cast<const QToolButton*>(button))
            continue;
        if (button->sizeHint().width() > button->width())
            add("button", button->text());
    }
    for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
        if (!Shown(edit, dialog) || edit->displayText().isEmpty() ||
            qobject_cast<QComboBox*>(edit->parentWidget()) != nullptr)
            continue;
        if (edit->fontMetrics().horizontalAdvance(edit->displayText()) > EditTextRoom(*edit))
            add("edit", edit->text());
    }
    for (const QComboBox* combo : dialog.findChildren<QComboBox*>()) {
        if (!Shown(combo, dialog) || combo->currentText().isEmpty())
            continue;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        if (combo->fontMetrics().horizontalAdvance(combo->currentText()) > field.width())
            add("combo", combo->currentText());
    }
    for (const QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        if (!Shown(view, dialog) || model == nullptr || EntriesWidth(const_cast<QAbstractItemView&>(*view)) == 0)
            continue;
        const auto* list = qobject_cast<const QListView*>(view);
        const int column = list != nullptr ? list->modelColumn() : 0;
        const int rows = std::min(model->rowCount(view->rootIndex()), kMaxRowsMeasured);
        const int room = view->viewport()->width();
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model->index(row, column, view->rootIndex());
            const QRect rect = view->visualRect(index);
            if (rect.width() < view->sizeHintForIndex(index).width() || rect.right() >= room)
                add("entry", index.data().toString());
        }
    }
    return cut;
}
