#include "search/wordchars.h"

#include "base/lascii.h"

namespace {

// The general category of each Windows-1252 byte's character, taken from
// the Unicode character database (undefined bytes as the C1 controls they
// are read as).
constexpr char kClasses[] =
    "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC"   // 00-1F
    "ZPPPSPPPPPPSPPPPDDDDDDDDDDPPSSSP"   // 20-3F
    "PLLLLLLLLLLLLLLLLLLLLLLLLLLPPPSP"   // 40-5F
    "SLLLLLLLLLLLLLLLLLLLLLLLLLLPSPSC"   // 60-7F
    "SCPLPPPPLPLPLCLCCPPPPPPPSSLPLCLL"   // 80-9F
    "ZPSSSSSPSSLPSCSSSSNNSLPPSNLPNNNP"   // A0-BF
    "LLLLLLLLLLLLLLLLLLLLLLLSLLLLLLLL"   // C0-DF
    "LLLLLLLLLLLLLLLLLLLLLLLSLLLLLLLL";  // E0-FF
static_assert(sizeof(kClasses) == 257);

}  // namespace

EWordCharClass WordCharClass(uint8_t byte)
{
    return EWordCharClass(kClasses[byte]);
}

std::string LowerWord(std::string_view word)
{
    return QVFC::ToAsciiLower(std::string(word));
}

std::string UpperWord(std::string_view word)
{
    return QVFC::ToAsciiUpper(std::string(word));
}
