// The citation that follows a copied passage or picture: the title and the
// pages it came from, as "(Exhibit 12 at 3-4.)". The document viewer's copy
// and the image view's copy with citation both use it.
//
// Threads: any; no state.
#pragma once

#include <string>

// Pages: none when startPage is negative, "start-end" when endPage is past
// startPage, else "start". Body: "title at pages", or the title alone
// without pages. Enclosed as "(" body ".)" unless noParentheses.
std::string FormatPageCitation(int startPage, int endPage, const std::string& title, bool noParentheses);
