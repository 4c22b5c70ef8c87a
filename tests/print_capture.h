#pragma once

// The alignment's messages captured through its print hook (align/messages.h),
// for tests and stress programs that run the core without a host.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

#include "align/messages.h"

namespace ringmatch {

namespace print_capture {

inline std::string& captured() {
  static std::string text;
  return text;
}

inline int capturePrinter(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length > 0) {
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(&text[0], text.size() + 1, format, args);
    captured() += text;
  }
  va_end(args);
  return length;
}

}  // namespace print_capture

// Everything the alignment prints from here on is kept, until endAlignCapture
// returns it and drops later messages again.
inline void beginAlignCapture() {
  print_capture::captured().clear();
  setAlignPrinter(print_capture::capturePrinter);
}

inline std::string endAlignCapture() {
  setAlignPrinter(nullptr);
  return std::move(print_capture::captured());
}

}  // namespace ringmatch
