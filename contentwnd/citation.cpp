/*
 * Joins title and pages into one citation; page 0 still counts as a page, and an end before the
 * start is dropped.
 */
#include "contentwnd/citation.h"

std::string FormatPageCitation(int startPage, int endPage, const std::string& title, bool noParentheses)
{
    std::string pages;
    if (startPage >= 0)
        pages = endPage > startPage ? std::to_string(startPage) + "-" + std::to_string(endPage)
                                    : std::to_string(startPage);
    const std::string body = pages.empty() ? title : title + " at " + pages;
    return noParentheses ? body : "(" + body + ".)";
}
