// The import library's own settings file, ingrel.ini in the user's
// configuration folder ($XDG_CONFIG_HOME/quovella, else ~/.config/quovella),
// read through the private-profile layer (sections and keys compared
// without regard to case).
#pragma once

#include <string>

std::string IngrelIniPath();
// [ParseInput] "AssumeDOSASCII" (default 1): structure scans tokenize text
// in the DOS character set.
bool IngrelAssumeDosAscii();
