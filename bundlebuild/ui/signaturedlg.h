// The electronic signature dialogs: CSignatureDlg shows every signature of
// a transcript, CPubSignatureDlg the ones the user confirmed.
//
// Threads: the user-interface thread.
#pragma once

#include "bundle/bundleevents.h"

#include <cstdint>
#include <string>

class QWidget;

class CPubSignatureDlg {
public:
    CPubSignatureDlg(const CContentId& id, int32_t reserved, int32_t position, QWidget* parent, int32_t r2,
                     int32_t r3, int32_t flag);
    int DoModal();
    int32_t GetPosition() const { return m_position; }

private:
    CContentId m_id;
    int32_t m_position;
};

class CSignatureDlg {
public:
    CSignatureDlg(const std::string& contentIdOrPath, int32_t reserved, int32_t index, QWidget* parent,
                  int32_t r2, int32_t r3, int32_t flag);
    int DoModal();
    int32_t GetIndex() const { return m_index; }

private:
    std::string m_source;
    int32_t m_index;
};
