/*
 * Ties a combo box's list to its edit line: the completer works on the box's own model, so names
 * added later are completed too, and lookups by name ignore case and give the first match.
 */
#include "widgets/charnamecombo.h"

#include "util/ui/qttext.h"

#include <QCompleter>
#include <QLineEdit>

CCharacterNameComboBox::CCharacterNameComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // A typed name stays a typed name: Enter must not add it to the list.
    setInsertPolicy(QComboBox::NoInsert);
    auto* completer = new QCompleter(model(), this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    completer->setModelSorting(QCompleter::UnsortedModel);
    setCompleter(completer);
    // A completed name takes the entry's own spelling once typing ends.
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // With an entry "Smith", a typed "smith" finds it and is replaced by "Smith"; a name with
        // no entry stays.
        const int index = findText(currentText(), Qt::MatchFixedString);
        if (index >= 0 && itemText(index) != currentText())
            setCurrentIndex(index);
    });
}

int CCharacterNameComboBox::AddName(const std::string& name, int32_t data)
{
    addItem(ToQString(name), QVariant(data));
    return count() - 1;
}

int CCharacterNameComboBox::FindName(const std::string& name) const
{
    return findText(ToQString(name), Qt::MatchFixedString);
}

int32_t CCharacterNameComboBox::GetNameData(int index) const
{
    if (index < 0 || index >= count())
        return 0;
    return itemData(index).toInt();
}

std::string CCharacterNameComboBox::GetText() const
{
    return FromQString(currentText());
}

void CCharacterNameComboBox::SetText(const std::string& text)
{
    // The entry is selected only on an exact spelling: SetText("SMITH") beside an entry "Smith"
    // goes in as edit text, so GetText gives back "SMITH".
    const int index = FindName(text);
    if (index >= 0 && FromQString(itemText(index)) == text)
        setCurrentIndex(index);
    else
        setEditText(ToQString(text));
}
