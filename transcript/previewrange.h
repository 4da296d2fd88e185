// The lines round a transcript point that a preview shows: a number of
// lines centred on it, or the question-and-answer unit it stands in. Lines
// are addressed as the word index addresses them: page index and the
// line's place on its page, counted from 1 (CTranscriptPoint(page, n, 0)).
//
// Pages are taken from the file and given back before the call returns.
// Threads: the file's (one at a time).
#pragma once

#include "transcript/txpoint.h"

#include <cstdint>

class CTXFile;

// lineCount lines in all: lineCount / 2 before the point's line and the
// rest after it, as far as the transcript has lines (across page
// boundaries with acrossPages, else within the point's page). first is the
// first line of the range and count its number of lines. False when the
// point's line does not exist.
bool GetPreviewLineRange(CTXFile& file, CTranscriptPoint point, uint32_t lineCount, bool acrossPages,
                         CTranscriptPoint& first, uint32_t& count);

// The unit round the point: from the line that starts its question (or its
// colloquy) up to the line before the next question or colloquy; with
// withAnswer clear it ends before the answer too. At most maxLines lines,
// the point's line always among them. False when the point's line does not
// exist or maxLines is 0.
bool GetQuestionAnswerRange(CTXFile& file, CTranscriptPoint point, bool acrossPages, uint32_t maxLines,
                            bool withAnswer, CTranscriptPoint& first, uint32_t& count);
