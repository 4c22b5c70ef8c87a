#include "align/messages.h"

namespace ringmatch {

namespace {

// Set by the gateway for the length of its calls, which never overlap.
AlignPrinter gPrinter = nullptr;

}  // namespace

void setAlignPrinter(AlignPrinter printer) { gPrinter = printer; }

void printAbort(double total) {
  if (gPrinter != nullptr) gPrinter("Terminate without computing C,  T=%lf", total);
}

void printBadLink(std::int32_t link) {
  if (gPrinter != nullptr) gPrinter("links[pt1,pt2]=%d, FAILED!!", link);
}

void printNoShiftAccepted(std::int32_t idBest) {
  if (gPrinter != nullptr) gPrinter("\n\tId_best=%d !!!!!!!\n", idBest);
}

}  // namespace ringmatch
