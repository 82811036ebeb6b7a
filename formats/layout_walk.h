// The field steps of a record conversion, and the walk of a constexpr table
// at compile time. ConvertRecord(layout, ...) loops over any table with
// these steps; ConvertRecordOf<kTable>() unrolls one table, so every offset
// and size in the steps is a constant and each string copy becomes a fixed
// run of masked words.
//
// Why not a plain loop: the same table walked at run time with plain steps
// (memcpy of the characters, memset of the rest behind the length byte)
// was tried and measured against this walk on a busy host. On records as
// the product writes them, short texts of many lengths, it converted 1.3
// (node) and 1.8 (hatch) to 6 (magic filename) GB/s against 7 to 11 GB/s
// (bench/bench_convert, block MB/s), and bench/convert_vs_cp took longer in
// the median for every file at 100 MB (ratio against cp + sync up by 0.05
// to 0.18, one run above 1.2); on a disk faster than about 1 GB/s the
// conversion, not the disk, would set the time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "formats/layout.h"
#include "formats/real6.h"

namespace formats {

namespace walk {

// A word of W bytes (16, 8 or 1), held in 64-bit lanes or in one byte; its
// bytes are those of memory, whatever the byte order.
template <int W>
struct Word {
  static_assert(W == 16 || W == 8 || W == 1);
  using Lane = std::conditional_t<(W >= 8), uint64_t, uint8_t>;
  static constexpr int kLanes = W >= 8 ? W / 8 : 1;
  Lane lane[kLanes];
};

template <int W>
[[gnu::always_inline]] inline Word<W> Load(const uint8_t* p) {
  Word<W> w;
  std::memcpy(w.lane, p, W);
  return w;
}

template <int W>
[[gnu::always_inline]] inline void Store(uint8_t* p, const Word<W>& w) {
  std::memcpy(p, w.lane, W);
}

// a & b, and a & ~b, lane by lane.
template <int W>
[[gnu::always_inline]] inline Word<W> And(const Word<W>& a, const Word<W>& b) {
  Word<W> r;
  for (int i = 0; i < Word<W>::kLanes; ++i)
    r.lane[i] = static_cast<typename Word<W>::Lane>(a.lane[i] & b.lane[i]);
  return r;
}
template <int W>
[[gnu::always_inline]] inline Word<W> AndNot(const Word<W>& a, const Word<W>& b) {
  Word<W> r;
  for (int i = 0; i < Word<W>::kLanes; ++i)
    r.lane[i] = static_cast<typename Word<W>::Lane>(a.lane[i] & ~b.lane[i]);
  return r;
}
template <int W>
[[gnu::always_inline]] inline Word<W> Or(const Word<W>& a, const Word<W>& b) {
  Word<W> r;
  for (int i = 0; i < Word<W>::kLanes; ++i)
    r.lane[i] = static_cast<typename Word<W>::Lane>(a.lane[i] | b.lane[i]);
  return r;
}

// Sixteen 0xFF bytes, then sixteen zero bytes: the W bytes from 16 - m on
// are a word whose first m bytes are set.
inline constexpr uint8_t kPrefixBytes[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// PrefixMask(): a word whose first m bytes are 0xFF and the rest zero; m is
// first clamped to 0..W (no branch: a clamp and a load).
template <int W>
[[gnu::always_inline]] inline Word<W> PrefixMask(int m) {
  return Load<W>(kPrefixBytes + 16 - std::clamp(m, 0, W));
}

// CopyWord(): the W new bytes that hold characters s .. s + W - 1 of a
// string field (s may be negative: the word then starts before the first
// character). Character i is set to old character i when i < n and to zero
// otherwise; the bytes of the word outside characters 0 .. capacity - 1
// (the length byte, the neighbouring fields) are written back unchanged.
template <int W>
[[gnu::always_inline]] inline void CopyWord(const uint8_t* src, uint8_t* dst, int s, int capacity,
                                            int n) {
  Word<W> w = And(Load<W>(src + s), PrefixMask<W>(n - s));
  if (s < 0 || s + W > capacity) {
    const Word<W> field = AndNot(PrefixMask<W>(capacity - s), PrefixMask<W>(-s));
    w = Or(And(w, field), AndNot(Load<W>(dst + s), field));
  }
  Store<W>(dst + s, w);
}

// WordCount(), WordStart(): characters 0 .. avail - 1 of a string field go
// in WordCount() words of w bytes; word k covers the characters from
// WordStart() on. The last word ends at character avail (overlapping the
// one before it); a field with fewer characters than a word takes one word
// starting at character `shortStart`; no character, no word.
constexpr int WordCount(int w, int avail) {
  if (w <= 0 || avail <= 0) return 0;
  return avail < w ? 1 : (avail + w - 1) / w;
}
constexpr int WordStart(int w, int avail, int shortStart, int k) {
  if (avail < w) return shortStart;
  return k == WordCount(w, avail) - 1 ? avail - w : k * w;
}

// CopyWords(): characters 0 .. avail - 1 of a string field, word by word.
template <int W>
[[gnu::always_inline]] inline void CopyWords(const uint8_t* src, uint8_t* dst, int avail,
                                             int capacity, int n, int shortStart) {
  const int words = WordCount(W, avail);
#pragma GCC unroll 16
  for (int k = 0; k < words; ++k)
    CopyWord<W>(src, dst, WordStart(W, avail, shortStart, k), capacity, n);
}

// Opaque(): v, with everything the optimiser knows about it forgotten. The
// string step clamps the length byte and then masks with it; left to
// itself, the compiler turns the clamp into a branch on the length byte
// (one path for a length beyond the capacity), which random and real data
// take at random.
[[gnu::always_inline]] inline int Opaque(int v) {
#if defined(__GNUC__)
  asm("" : "+r"(v));
#endif
  return v;
}

// ShortWordStart(): for a field with fewer than w characters to copy, the
// first character of the one word that covers them, placed as late as it
// can go (ending at character avail) but wholly inside both records; false
// when no word of w bytes fits (a record shorter than the word).
constexpr bool ShortWordStart(int w, int avail, int oldChars, int newChars, int oldRecSize,
                              int newRecSize, int& start) {
  start = std::max(avail - w, -std::min(oldChars, newChars));
  return start <= std::min(oldRecSize - oldChars, newRecSize - newChars) - w;
}

}  // namespace walk

// CopySmall(): memcpy for the short stretches of a record. The compiler
// expands a memcpy of unknown length into a string move whose start-up cost
// is many times that of copying a field of a few bytes; short stretches go
// eight bytes at a time instead, long ones to the library. With a constant
// length the loop unrolls and the branches fold away.
[[gnu::always_inline]] inline void CopySmall(uint8_t* dst, const uint8_t* src, size_t n) {
  if (n >= 64) {
    std::memcpy(dst, src, n);
    return;
  }
#pragma GCC unroll 8
  for (; n >= 8; n -= 8, dst += 8, src += 8) std::memcpy(dst, src, 8);
  if (n >= 4) {
    std::memcpy(dst, src, 4);
    n -= 4, dst += 4, src += 4;
  }
  if (n >= 2) {
    std::memcpy(dst, src, 2);
    n -= 2, dst += 2, src += 2;
  }
  if (n > 0) *dst = *src;
}

// StringWords: how the characters of a string field are copied, which
// follows from the field and the record sizes alone: in words of `word`
// bytes (16, 8 or 1; 0 when the old record holds no character of the
// field), a field shorter than a word in one word from character
// `shortStart`.
struct StringWords {
  int word = 0;
  int shortStart = 0;
};

// PlanString(): the words of string field f: 16 bytes when it has 16
// characters to copy or more, else 8, else (in records shorter than 8
// bytes) single bytes.
constexpr StringWords PlanString(const Field& f, uint32_t oldRecSize, uint32_t newRecSize) {
  const int oldChars = f.oldOffset + 1;  // the first character in each record
  const int newChars = f.newOffset + 1;
  const int oldSize = static_cast<int>(oldRecSize);
  const int newSize = static_cast<int>(newRecSize);
  const int avail = std::min(f.newSize - 1, oldSize - oldChars);
  StringWords plan;
  if (avail >= 16) {
    plan.word = 16;
  } else if (avail >= 8 || (avail > 0 && walk::ShortWordStart(8, avail, oldChars, newChars, oldSize,
                                                              newSize, plan.shortStart))) {
    plan.word = 8;
  } else if (avail > 0) {
    plan.word = 1;
  }
  return plan;
}

// CopyString<W>(): the counted-string step with the words of PlanString().
// The new length byte is the old one cut to the new capacity and to the
// bytes the old record holds behind the old length byte; the characters
// come from directly behind the old length byte. Every byte of the new
// field is written (characters behind the new length are zero); no byte
// outside it changes. The number of words follows from the field and the
// record sizes, never from the length byte, and no word reaches outside
// either record.
template <int W>
[[gnu::always_inline]] inline void CopyString(const Field& f, uint32_t oldRecSize, int shortStart,
                                              const uint8_t* oldRec, uint8_t* newRec) {
  const int capacity = f.newSize - 1;
  // The characters the old record holds.
  const int avail = std::min(capacity, static_cast<int>(oldRecSize) - f.oldOffset - 1);
  const int n = walk::Opaque(std::min(static_cast<int>(oldRec[f.oldOffset]), avail));
  newRec[f.newOffset] = static_cast<uint8_t>(n);
  uint8_t* dst = newRec + f.newOffset + 1;
  if constexpr (W > 0)
    walk::CopyWords<W>(oldRec + f.oldOffset + 1, dst, avail, capacity, n, shortStart);
  // Characters whose old place lies past the end of the old record.
  if (avail < capacity) std::memset(dst + avail, 0, static_cast<size_t>(capacity - avail));
}

// StringWordsFit(): true when every word that CopyString() reads and writes
// for the string fields of the table lies inside the old and the new record.
constexpr bool StringWordsFit(const Layout& layout) {
  for (const Field& f : layout.fields) {
    if (f.kind != FieldKind::String) continue;
    const StringWords plan = PlanString(f, layout.oldSize, layout.newSize);
    if (plan.word == 0) continue;
    const int avail =
        std::min<int>(f.newSize - 1, static_cast<int>(layout.oldSize) - f.oldOffset - 1);
    for (int k = 0; k < walk::WordCount(plan.word, avail); ++k) {
      const int s = walk::WordStart(plan.word, avail, plan.shortStart, k);
      const int oldAt = f.oldOffset + 1 + s;
      const int newAt = f.newOffset + 1 + s;
      if (oldAt < 0 || newAt < 0 || oldAt + plan.word > static_cast<int>(layout.oldSize) ||
          newAt + plan.word > static_cast<int>(layout.newSize))
        return false;
    }
  }
  return true;
}

// CopyString(): the counted-string step of field f, its words planned as
// the step runs.
[[gnu::always_inline]] inline void CopyString(const Field& f, uint32_t oldRecSize,
                                              uint32_t newRecSize, const uint8_t* oldRec,
                                              uint8_t* newRec) {
  const StringWords plan = PlanString(f, oldRecSize, newRecSize);
  switch (plan.word) {
    case 16:
      CopyString<16>(f, oldRecSize, plan.shortStart, oldRec, newRec);
      break;
    case 8:
      CopyString<8>(f, oldRecSize, plan.shortStart, oldRec, newRec);
      break;
    case 1:
      CopyString<1>(f, oldRecSize, plan.shortStart, oldRec, newRec);
      break;
    default:
      CopyString<0>(f, oldRecSize, plan.shortStart, oldRec, newRec);
      break;
  }
}

// ConvertField<K>(): the step of one field of kind K of a table that
// satisfies LayoutIsSound(), from the old record (oldRecSize bytes) into the
// new one (newRecSize bytes). The compile-time walk picks K from the table;
// the run-time walk picks it with ConvertField(f, ...) below.
template <FieldKind K>
[[gnu::always_inline]] inline void ConvertField(const Field& f, uint32_t oldRecSize,
                                                uint32_t newRecSize, const uint8_t* oldRec,
                                                uint8_t* newRec) {
  if constexpr (K == FieldKind::Bytes) {
    CopySmall(newRec + f.newOffset, oldRec + f.oldOffset, f.newSize);
  } else if constexpr (K == FieldKind::String) {
    CopyString(f, oldRecSize, newRecSize, oldRec, newRec);
  } else if constexpr (K == FieldKind::Real6) {
    StoreDouble(Real6ToDouble(oldRec + f.oldOffset), newRec + f.newOffset);
  }
  // Zero: nothing to write.
}

// ConvertField(): the step of field f, whatever its kind.
[[gnu::always_inline]] inline void ConvertField(const Field& f, uint32_t oldRecSize,
                                                uint32_t newRecSize, const uint8_t* oldRec,
                                                uint8_t* newRec) {
  switch (f.kind) {
    case FieldKind::Bytes:
      ConvertField<FieldKind::Bytes>(f, oldRecSize, newRecSize, oldRec, newRec);
      break;
    case FieldKind::String:
      ConvertField<FieldKind::String>(f, oldRecSize, newRecSize, oldRec, newRec);
      break;
    case FieldKind::Real6:
      ConvertField<FieldKind::Real6>(f, oldRecSize, newRecSize, oldRec, newRec);
      break;
    case FieldKind::Zero:
      ConvertField<FieldKind::Zero>(f, oldRecSize, newRecSize, oldRec, newRec);
      break;
  }
}

namespace walk {

template <const Layout& L, size_t I>
[[gnu::always_inline]] inline void ConvertFieldOf(const uint8_t* oldRec, uint8_t* newRec) {
  constexpr Field f = L.fields[I];
  if constexpr (f.kind == FieldKind::String) {
    constexpr StringWords plan = PlanString(f, L.oldSize, L.newSize);
    CopyString<plan.word>(f, L.oldSize, plan.shortStart, oldRec, newRec);
  } else {
    ConvertField<f.kind>(f, L.oldSize, L.newSize, oldRec, newRec);
  }
}

template <const Layout& L, size_t... I>
[[gnu::always_inline]] inline void ConvertFieldsOf(const uint8_t* oldRec, uint8_t* newRec,
                                                   std::index_sequence<I...>) {
  (ConvertFieldOf<L, I>(oldRec, newRec), ...);
}

// ClearZeroFieldsOf(): sets the new bytes of the table's Zero fields to zero,
// the only new bytes that no field step writes.
template <const Layout& L, size_t... I>
[[gnu::always_inline]] inline void ClearZeroFieldsOf(uint8_t* newRec, std::index_sequence<I...>) {
  (
      [&] {
        constexpr Field f = L.fields[I];
        if constexpr (f.kind == FieldKind::Zero && f.newSize > 0)
          std::memset(newRec + f.newOffset, 0, f.newSize);
      }(),
      ...);
}

}  // namespace walk

// ConvertRecordOf(): ConvertRecord(L, oldRec, newRec) with the table walked
// at compile time: the same field steps, one after the other, with the
// table's offsets and sizes as constants. Same contract as ConvertRecord.
template <const Layout& L>
[[gnu::always_inline]] inline void ConvertRecordOf(const uint8_t* oldRec, uint8_t* newRec) {
  static_assert(LayoutIsSound(L), "the table does not tile its records");
  static_assert(StringWordsFit(L), "a string word reaches outside a record");
  walk::ConvertFieldsOf<L>(oldRec, newRec, std::make_index_sequence<L.fields.size()>{});
}

// ConvertRecordsOf(): `count` new records, one after the other at
// `newRecs`, from as many old records at `oldRecs`, each by
// ConvertRecordOf<L>(). The new block need not be zero on entry: every field
// step writes all the bytes of its field, and the Zero fields are cleared
// here, so no new byte keeps what it held.
template <const Layout& L>
void ConvertRecordsOf(const uint8_t* oldRecs, uint8_t* newRecs, size_t count) {
  for (size_t r = 0; r < count; ++r, oldRecs += L.oldSize, newRecs += L.newSize) {
    walk::ClearZeroFieldsOf<L>(newRecs, std::make_index_sequence<L.fields.size()>{});
    ConvertRecordOf<L>(oldRecs, newRecs);
  }
}

}  // namespace formats
