// Splitting a person's name as name lists give it ("Last, First Middle" or
// "First Middle Last") into first and last name, for the transcript
// properties page and the content wizards' character cache. Stateless; any
// thread. Reports nothing but its log lines.
#pragma once

#include "foundation/lstring.h"

#include <functional>
#include <string>

// The log operation of the person-name provider the caller works for; an
// empty one drops the lines.
using NameLogFunction = std::function<void(const std::string& line)>;

// Fills first and last from name: with a comma, the last name is the text
// before the first comma and the first name the rest (runs of commas are
// one cut, pieces joined again with ","); otherwise, with a space, the last
// name is the last word and the first name the words before it (joined
// with single spaces); otherwise the whole name is the last name. Both are
// trimmed of white space. A name of only commas or blanks gives two empty
// names.
void ParseNameString(const QVFC::LString& name, QVFC::LString& first, QVFC::LString& last,
                     const NameLogFunction& log);
