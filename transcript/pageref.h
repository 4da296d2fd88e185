// The two ways a transcript's page is named, kept apart by type: its index
// (its place in the file, from 0) and the number printed on it (which may
// start anywhere and skip: a second volume, a missing page). Windows, trees
// and dialogs show printed numbers and draw, store and open by index; the
// conversion between them is the one below, through the transcript itself,
// so the toolbar, the Go To dialog and the control cannot disagree.
//
// Threads: as the transcript's (the user-interface thread).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

class CTXFile;

// A page's place in its transcript file, from 0.
struct TxPageIndex {
    uint16_t value = 0;
    constexpr explicit TxPageIndex(uint16_t index = 0) : value(index) {}
    friend constexpr auto operator<=>(TxPageIndex, TxPageIndex) = default;
};

// The number printed on a page.
struct TxPageNumber {
    uint32_t value = 0;
    constexpr explicit TxPageNumber(uint32_t number = 0) : value(number) {}
    friend constexpr auto operator<=>(TxPageNumber, TxPageNumber) = default;
};

// The first page, over every page of the file, whose printed number is at
// least number: the page a reader asking for number is shown. None when
// every printed number is below it.
std::optional<TxPageIndex> PageIndexOfNumber(CTXFile& transcript, TxPageNumber number);

// The number printed on the page at index (0 past the last page).
TxPageNumber PageNumberOfIndex(CTXFile& transcript, TxPageIndex index);
