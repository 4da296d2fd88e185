/*
 * Both conversions are put to the open transcript itself; the lookup's kNoPageIndex result leaves
 * here as an empty optional, so callers need not know it.
 */
#include "transcript/pageref.h"

#include "transcript/txfile.h"

std::optional<TxPageIndex> PageIndexOfNumber(CTXFile& transcript, TxPageNumber number)
{
    const uint16_t index = transcript.FindPageIndex(number.value, true);
    if (index == kNoPageIndex)
        return std::nullopt;
    return TxPageIndex(index);
}

TxPageNumber PageNumberOfIndex(CTXFile& transcript, TxPageIndex index)
{
    return TxPageNumber(transcript.GetPageNumber(index.value));
}
