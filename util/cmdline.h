// Command-line texts in the Windows form, turned into argument vectors for
// posix_spawn (never a shell), and back.
//
// Threads: plain functions without state. Failures: none; every text gives
// a vector (possibly empty).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a command line by the rules of the Microsoft C run time:
// - arguments are separated by blanks and tabs outside double quotes;
// - the first argument (the program) ends at the first blank outside
//   quotes; quotes in it only group, backslashes in it are plain;
// - in the others, 2n backslashes before a double quote give n backslashes
//   and the quote opens or closes a quoted part; 2n+1 backslashes before a
//   quote give n backslashes and a literal quote; backslashes not before a
//   quote are plain;
// - inside a quoted part, two double quotes give one literal quote;
// - "" alone gives an empty argument.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// One argument quoted so that SplitCommandLine gives it back unchanged
// (as an argument after the first): plain when it has no blank, tab or
// quote and is not empty, otherwise in quotes with the backslashes before
// quotes and at the end doubled.
std::string QuoteCommandLineArgument(std::string_view argument);
