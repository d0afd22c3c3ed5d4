#pragma once
// Text order in which numbers count by value: "data.999" before "data.1000",
// "p9" before "p10". Used by the join list, whose pieces run past .999.
//
// The texts are cut into runs of ASCII digits and runs of anything else.
// Digit runs compare by value (leading zeros do not count); the runs between
// them compare with `compareText`, the caller's text order (the join list's
// case-insensitive locale order). Texts equal run by run (only "01" against
// "1") are told apart by `compareText` on the whole texts, so the order is
// total. Works on any character type (UTF-16 in the windows, bytes here).

#include <string_view>

namespace tavrin {

namespace number_order_detail {

template <class Char>
constexpr bool IsDigit(Char c) {
  return c >= Char('0') && c <= Char('9');
}

// The end of the run that starts at `from`: digits or non-digits alike.
template <class Char>
constexpr std::size_t RunEnd(std::basic_string_view<Char> text, std::size_t from) {
  const bool digits = IsDigit(text[from]);
  std::size_t end = from;
  while (end < text.size() && IsDigit(text[end]) == digits) ++end;
  return end;
}

// Two digit runs by value: -1, 0, +1.
template <class Char>
constexpr int CompareDigits(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  while (a.size() > 1 && a.front() == Char('0')) a.remove_prefix(1);
  while (b.size() > 1 && b.front() == Char('0')) b.remove_prefix(1);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace number_order_detail

// -1, 0 or +1. `compareText(x, y)` takes two std::basic_string_view<Char>
// and returns a negative, zero or positive int.
template <class Char, class CompareText>
int CompareNumbersByValue(std::basic_string_view<Char> a, std::basic_string_view<Char> b,
                          const CompareText& compareText) {
  using namespace number_order_detail;
  auto sign = [](int result) { return result < 0 ? -1 : result > 0 ? 1 : 0; };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const std::size_t endA = RunEnd(a, i), endB = RunEnd(b, j);
    const std::basic_string_view<Char> runA = a.substr(i, endA - i), runB = b.substr(j, endB - j);
    int result = 0;
    if (IsDigit(runA.front()) && IsDigit(runB.front())) {
      result = CompareDigits(runA, runB);
    } else if (IsDigit(runA.front()) != IsDigit(runB.front())) {
      // A number against text: the texts' own order decides from here.
      result = sign(compareText(a.substr(i), b.substr(j)));
      return result != 0 ? result : sign(compareText(a, b));
    } else {
      result = sign(compareText(runA, runB));
    }
    if (result != 0) return result;
    i = endA;
    j = endB;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;  // the shorter text first
  return sign(compareText(a, b));
}

}  // namespace tavrin
