// LenStr<N>: the counted string of the record formats: one length byte, then
// N character bytes, N + 1 bytes in all and laid out byte for byte so that
// records can hold it. The bytes behind the length may hold anything.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <size_t N>
struct LenStr {
  static_assert(N >= 1 && N <= 255, "a length byte counts up to 255");
  uint8_t len;
  char chars[N];

  static constexpr size_t kCapacity = N;

  // The current text; a length byte above the capacity is read as the
  // capacity, so a damaged record never reads past its string.
  size_t Length() const { return std::min<size_t>(len, N); }
  std::string_view View() const { return std::string_view(chars, Length()); }
  std::string Str() const { return std::string(View()); }

  // Copy rule: the source's length cut to N and that many characters; the
  // bytes behind them keep what they held.
  void Set(std::string_view s) {
    const size_t n = std::min(s.size(), N);
    len = static_cast<uint8_t>(n);
    if (n) std::memcpy(chars, s.data(), n);
  }
  template <size_t M>
  void Set(const LenStr<M>& s) {
    Set(s.View());
  }
};

static_assert(sizeof(LenStr<8>) == 9 && alignof(LenStr<8>) == 1);

using Str255 = LenStr<255>;
