#pragma once

// The alignment's messages. The core writes nowhere itself: each message goes,
// at the moment the alignment reaches it, through the printer that the caller
// installed. The ringalign gateway installs the host's mexPrintf at the start
// of every call, so the host stays the only one that writes. With no printer
// installed (the default, or nullptr) messages are dropped, so that align_core
// links and runs without any host.

#include <cstdint>

namespace ringmatch {

// printf-style, as mexPrintf: the format, then one value.
using AlignPrinter = int (*)(const char* format, ...);

// The printer of later messages; nullptr drops them.
void setAlignPrinter(AlignPrinter printer);

// The three messages, with their exact texts (two carry no line break).
// "Terminate without computing C,  T=%lf": a total at or above kAbortTotal.
void printAbort(double total);
// "links[pt1,pt2]=%d, FAILED!!": a backtrace met a link code that is not 1, 2 or 3.
void printBadLink(std::int32_t link);
// "\n\tId_best=%d !!!!!!!\n": a shift search accepted no shift (idBest -1).
void printNoShiftAccepted(std::int32_t idBest);

}  // namespace ringmatch
