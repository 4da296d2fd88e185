// The layouts a transcript prints in, for the print front end and every
// window and tree item that asks it to print. The numbers are the layout
// argument the page setups store.
#pragma once

#include <cstdint>

enum class TxPrintLayout : int32_t { Full = 0, Condensed = 1, WordIndex = 2 };

// Full for true, Condensed for false.
constexpr TxPrintLayout FullOrCondensed(bool full) { return full ? TxPrintLayout::Full : TxPrintLayout::Condensed; }
