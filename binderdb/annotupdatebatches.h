// The annotation update batches of the case: 105 changes an annotation's
// texts, primary issue, issue and key-fact links; 107 merges issues into an
// annotation (the add-at-an-annotated-place path).
//
// 105 values: AnnotId, Attachment, Comments, PrimaryIssue (NULL: none),
// Issues, KeyFacts (the annotation's links become exactly these; no list or
// an empty one removes them all). Results: CommentChanged,
// AnnotationDeleted (the row is gone: nothing is written and the place
// results are 0), DisplayLocationCache, RawLocation1 to RawLocation5.
//
// 107 values: AnnotId, Issues (added to the links the annotation has),
// PrimaryIssue (NULL: the primary issue is kept). Refused when the
// annotation is gone.
//
// Failures: an id that names no issue or key fact fails the batch, which
// is rolled back whole.
#pragma once

enum : int { kUpdateAnnotBatch = 105, kMergeAnnotIssuesBatch = 107 };

// Registers both batches (once).
void RegisterAnnotationUpdateBatches();
