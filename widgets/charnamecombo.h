// CCharacterNameComboBox: an editable combo box of person names (the
// attorneys, witnesses and reporters a host knows), whose typed text is
// completed inline with the first name that begins with it, case ignored;
// when typing ends, a name that is an entry's takes the entry's spelling.
// Each entry carries the host's 32-bit value for the name. The text is set
// and read as any combo box's; a typed name that is in no entry is kept as
// typed.
//
// Texts are Windows-1252. Threads: the user-interface thread. Nothing
// throws except std::bad_alloc.
#pragma once

#include <QComboBox>

#include <cstdint>
#include <string>

class CCharacterNameComboBox : public QComboBox {
public:
    explicit CCharacterNameComboBox(QWidget* parent = nullptr);

    // Appends an entry; answers its index.
    int AddName(const std::string& name, int32_t data);
    // The index of the entry with that name (case ignored), or -1.
    int FindName(const std::string& name) const;
    // The entry's value, 0 for an index out of range.
    int32_t GetNameData(int index) const;

    std::string GetText() const;
    void SetText(const std::string& text);
};
