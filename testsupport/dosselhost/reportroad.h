// The reports as the host makes them from a local case:
//
//   dosselhost --reports <project file> <folder>
//
// lists the case in the user's local cases, opens it through the case-open
// wizard (the user's steps played by a script), builds the case's word
// index through the word-index manager the library registered for the
// case, and asks the registered report controller for each report kind in
// each file form the shipped style sheets give. Each file goes to
// <folder>/<kind>.<ext>, and one line is printed for it:
//   report <kind> <ext> <rows> <path>
// where rows is the number of result rows the controller built.
//
// Failures: a step that fails prints its reason on stderr and the road
// answers 1; a report kind or form that fails is printed as
//   failed <kind> <ext>
// and the road carries on with the others (answering 1 at the end).
#pragma once

namespace dosselhost {

// The road's entry, from main with the program's arguments.
int ReportRoad(int argc, char** argv);

}  // namespace dosselhost
