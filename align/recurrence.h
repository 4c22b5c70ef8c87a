#pragma once

// The recurrence's choice of step in scalar code, shared by the table fill and
// the search's window totals. Only files compiled without vector flags include
// this: an inline copy compiled with them could be the one the linker keeps.

#include <cstdint>

#include "align/align_types.h"

namespace ringmatch {

// The choice of the recurrence, with the link code that it takes. The two
// penalised candidates are grouped differently on purpose; the grouping
// settles near-ties and must not be changed.
inline double chooseStep(double diagonal, double down, double right, std::int32_t* link) {
  if (!(diagonal > down) && !(diagonal > right)) {
    *link = kLinkDiagonal;
    return diagonal;
  }
  if (!(down > right)) {
    *link = kLinkDown;
    return down;
  }
  *link = kLinkRight;
  return right;
}

// The choice when no candidate can be NaN, without branches: the choice is a
// coin toss on most inputs, and a mispredicted branch costs more than the
// whole cell. right < down ? right : down is !(down > right) ? down : right,
// and for ordered values that < diagonal ? that : diagonal makes the same
// choice with the same ties (signed zeros compare equal in both).
inline double chooseValueNeverNaN(double diagonal, double down, double right) {
  const double downOrRight = right < down ? right : down;
  return downOrRight < diagonal ? downOrRight : diagonal;
}

}  // namespace ringmatch
