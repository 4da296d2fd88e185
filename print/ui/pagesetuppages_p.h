// Small builders the page-setup pages share: controls made with their ids.
#pragma once

#include "util/ui/dialoghelpers.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

#include <cstdint>
#include <initializer_list>

namespace pagesetup_detail {

// The new control belongs to its Qt parent, which deletes it, so callers may keep a plain pointer.
// The builders below work the same way.
template <class T>
T* Make(QWidget* parent, int id)
{
    auto* control = new T(parent);
    SetControlId(control, id);
    return control;
}

inline QCheckBox* MakeCheck(QWidget* parent, int id, const char* text)
{
    auto* check = new QCheckBox(QString::fromUtf8(text), parent);
    SetControlId(check, id);
    return check;
}

inline QRadioButton* MakeRadio(QWidget* parent, int id, const char* text)
{
    auto* radio = new QRadioButton(QString::fromUtf8(text), parent);
    SetControlId(radio, id);
    return radio;
}

inline QComboBox* MakeList(QWidget* parent, int id, std::initializer_list<const char*> entries)
{
    auto* combo = new QComboBox(parent);
    SetControlId(combo, id);
    for (const char* entry : entries)
        combo->addItem(QString::fromUtf8(entry));
    return combo;
}

inline QGroupBox* MakeGroup(QWidget* parent, int id, const char* title)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), parent);
    // Id 0 leaves the group without a control id, for a group that is not looked up by number.
    if (id != 0)
        SetControlId(group, id);
    return group;
}

// Selects index when it is an entry, else nothing.
inline void SelectIndex(QComboBox* combo, int index)
{
    // With four entries, index 3 is selected, while 4 or -2 becomes -1 and clears the selection.
    // ReadIndex then leaves the caller's value alone, so a stored number the list cannot show
    // survives being loaded and read back.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// The selected index, or keep when there is no selection.
inline void ReadIndex(const QComboBox* combo, int32_t& value)
{
    if (combo->currentIndex() >= 0)
        value = combo->currentIndex();
}

inline int32_t Flag(const QAbstractButton* button)
{
    return button->isChecked() ? 1 : 0;
}

}  // namespace pagesetup_detail
