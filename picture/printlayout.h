// The layouts a transcript prints in, for the print front end and every
// window and tree item that asks it to print. The numbers are the layout
// argument the page setups store.
#pragma once

#include <cstdint>

enum class TxPrintLayout : int32_t { Full = 0, Condensed = 1, WordIndex = 2 };

// The print types: what a print handler answers for what it prints
// (GetPrintType; -1 when it does not say) and what the print front end
// asks the page setups for.
enum PrintType : int {
    kPrintTypeNone = -1,
    kPrintTypeFull = 1,
    kPrintTypeCondensed = 2,
    kPrintTypeWordIndex = 3,
    kPrintTypeErrata = 6,
    kPrintTypeCover = 7,
    kPrintTypeImage = 14,
    kPrintTypeImageCondensed = 15,
    kPrintTypeVT = 16,
    kPrintTypeVTCondensed = 17,
};

// Full for true, Condensed for false.
constexpr TxPrintLayout FullOrCondensed(bool full) { return full ? TxPrintLayout::Full : TxPrintLayout::Condensed; }
