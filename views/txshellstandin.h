// Stand-in for the shell's transcript option record until it lands: the
// fields the transcript display control reads, with their defaults.
#pragma once

#include <cstdint>

struct CTXDisplaySettings {
    int32_t boldingMode = 0;
    int32_t showTimestamps = 1;
    uint8_t colloquyBold = 0;
    uint8_t flag1 = 1;
    uint8_t flag2 = 1;
};

class CTXOptions {
public:
    virtual ~CTXOptions() = default;
    void SetFrom(const CTXDisplaySettings* settings)
    {
        if (settings == nullptr)
            return;
        Bolding = settings->boldingMode;
        ShowTimestamps = settings->showTimestamps;
        ColloquyBold = settings->colloquyBold;
        UnsavedFlag1 = settings->flag1;
        UnsavedFlag2 = settings->flag2;
    }

    bool UseThemeIfPresent = true;
    int32_t DrawRules = 0;
    int32_t Bolding = 0;
    int32_t CopyNums = 1;
    int32_t CopyCite = 0;
    int32_t ShowTimestamps = 1;
    int32_t UnsavedFlag1 = 1;
    int32_t UnsavedFlag2 = 1;
    uint8_t ColloquyBold = 0;
};

// Moves a child window only when its rectangle differs.
class QWidget;
void MoveChildWindow(QWidget* window, int x, int y, int width, int height, bool repaint);
