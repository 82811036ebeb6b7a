// Fuzz target: the five record converters and the six-byte real.
//
// The harness holds its own list of every field of the old and the new
// record of each file (offsets, sizes, string capacities, the reals, the
// copied blocks; everything it does not list is zero in the new record),
// builds the new record a converter must give from that list, and compares
// the two byte for byte. The reals are computed from their value
// ((-1)^s * 2^(e - 129) * (1 + F / 2^39), +0.0 for a zero exponent byte)
// rather than from bit shifts, and each is taken back through
// DoubleToReal6(), which must give the six bytes again (six zero bytes for
// a zero exponent byte).
// The catalog's block converter is checked against the same model, on a
// new block that holds 0xEE before the conversion.
// Input: the first byte picks the file; the rest is the old record,
// zero-padded.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "formats/catalog.h"
#include "formats/farea.h"
#include "formats/group.h"
#include "formats/hatch.h"
#include "formats/mgicfile.h"
#include "formats/node.h"
#include "formats/real6.h"
#include "fuzz_support.h"

namespace {

// One field as the file formats define it. Bytes: `size` bytes copied.
// Str: a counted string of capacity oldCap in the old record and newCap in
// the new one. Real: a six-byte real that becomes an eight-byte double.
enum class Kind : uint8_t { Bytes, Str, Real };
struct F {
  Kind kind;
  uint16_t oldAt, newAt;
  uint16_t size;    // Bytes: byte count; Str: old capacity
  uint16_t newCap;  // Str only
};
constexpr F B(uint16_t o, uint16_t n, uint16_t size) {
  return {Kind::Bytes, o, n, size, 0};
}
constexpr F S(uint16_t o, uint16_t n, uint16_t oldCap, uint16_t newCap) {
  return {Kind::Str, o, n, oldCap, newCap};
}
constexpr F S(uint16_t o, uint16_t n, uint16_t cap) {
  return {Kind::Str, o, n, cap, cap};
}
constexpr F R(uint16_t o, uint16_t n) {
  return {Kind::Real, o, n, 6, 0};
}

// Magic filenames, 2500 -> 2556: fields 3 and 4 widened to 40, old 165..204
// dropped, new 221..260 zero, the 2295-byte block behind.
constexpr F kMgic[] = {B(0, 0, 1),    S(1, 1, 12),     S(14, 14, 12, 40), S(27, 55, 12, 40),
                       S(40, 96, 60), S(101, 157, 60), B(162, 218, 3),    B(205, 261, 2295)};
// Hatch, 214 -> 242: the first string widened to 40, the old tail dropped.
constexpr F kHatch[] = {S(0, 0, 12, 40), S(13, 41, 79),   S(93, 121, 12),
                        S(106, 134, 20), S(127, 155, 80), B(208, 236, 2)};
// File Manager areas, 2535 -> 2539: the two six-byte fields (old 196 and
// 204) become 0.0, old 226..239 dropped, new 230..243 zero. Old 210..225
// holds fields 22 to 31, the template number (field 27, old 219) among them.
constexpr F kFArea[] = {S(0, 0, 40),     S(41, 41, 12),    S(54, 54, 55),  B(110, 110, 6),
                        S(116, 116, 60), B(177, 177, 10),  S(187, 187, 8), B(202, 204, 2),
                        B(210, 214, 16), B(240, 244, 2295)};
// Groups, 2561 -> 2565: the area record with its reals converted, then a
// LenStr[25].
constexpr F kGroup[] = {S(0, 0, 40),      S(41, 41, 12),   S(54, 54, 55),   B(110, 110, 6),
                        S(116, 116, 60),  B(177, 177, 10), S(187, 187, 8),  R(196, 196),
                        B(202, 204, 2),   R(204, 206),     B(210, 214, 16), B(240, 244, 2295),
                        S(2535, 2539, 25)};
// Nodes, 388 -> 398: five reals, old 345..387 dropped, new 355..397 zero.
constexpr F kNode[] = {B(0, 0, 8),      S(8, 8, 35),     S(44, 44, 20),   B(65, 65, 46),
                       S(111, 111, 20), B(132, 132, 11), B(143, 143, 32), R(175, 175),
                       R(181, 183),     R(187, 191),     B(193, 199, 2),  R(195, 201),
                       B(201, 209, 2),  S(203, 211, 60), R(264, 272),     S(270, 280, 8),
                       S(279, 289, 60), B(340, 350, 5)};

struct Kind5 {
  formats::FileKind kind;
  uint32_t oldSize, newSize;
  void (*convert)(const uint8_t*, uint8_t*);
  std::span<const F> fields;
};
const Kind5 kFiles[] = {
    {formats::FileKind::MgicFile, 2500, 2556, formats::ConvertMgicFileRecord, kMgic},
    {formats::FileKind::Hatch, 214, 242, formats::ConvertHatchRecord, kHatch},
    {formats::FileKind::FArea, 2535, 2539, formats::ConvertFAreaRecord, kFArea},
    {formats::FileKind::Group, 2561, 2565, formats::ConvertGroupRecord, kGroup},
    {formats::FileKind::Node, 388, 398, formats::ConvertNodeRecord, kNode},
};

// RealBits(): the bits of the double with the value of a Real6, computed
// from the value.
uint64_t RealBits(const uint8_t* r) {
  if (r[0] == 0) return 0;
  uint64_t f = r[5] & 0x7F;
  for (int i = 4; i >= 1; --i) f = f << 8 | r[i];
  const double mant = 1.0 + std::ldexp(static_cast<double>(f), -39);  // exact: 40 bits
  const double v = std::ldexp(mant, r[0] - 129);
  return std::bit_cast<uint64_t>((r[5] & 0x80) ? -v : v);
}

void CheckReal(const uint8_t* r) {
  const double d = formats::Real6ToDouble(r);
  FUZZ_CHECK(std::bit_cast<uint64_t>(d) == RealBits(r));
  FUZZ_CHECK(std::isfinite(d) && (r[0] == 0 || std::isnormal(d)));
  uint8_t back[6];
  formats::DoubleToReal6(d, back);
  const uint8_t zero[6] = {};
  FUZZ_CHECK(std::memcmp(back, r[0] == 0 ? zero : r, 6) == 0);
}

// Expected(): the new record as the field list defines it.
std::vector<uint8_t> Expected(const Kind5& k, const std::vector<uint8_t>& old) {
  std::vector<uint8_t> out(k.newSize, 0);
  for (const F& f : k.fields) {
    const uint8_t* o = old.data() + f.oldAt;
    uint8_t* n = out.data() + f.newAt;
    switch (f.kind) {
      case Kind::Bytes:
        std::memcpy(n, o, f.size);
        break;
      case Kind::Str: {
        const size_t len = std::min<size_t>(o[0], f.newCap);
        n[0] = static_cast<uint8_t>(len);
        std::memcpy(n + 1, o + 1, len);
        break;
      }
      case Kind::Real: {
        const uint64_t bits = RealBits(o);
        for (int i = 0; i < 8; ++i) n[i] = static_cast<uint8_t>(bits >> (8 * i));
        break;
      }
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const Kind5& k = kFiles[in.Byte() % std::size(kFiles)];
  const std::string_view body = in.Rest();

  // Exactly sized buffers, so that AddressSanitizer sees any byte outside.
  std::vector<uint8_t> oldRec(k.oldSize, 0);
  std::memcpy(oldRec.data(), body.data(), std::min<size_t>(body.size(), oldRec.size()));
  const std::vector<uint8_t> expected = Expected(k, oldRec);

  std::vector<uint8_t> newRec(k.newSize, 0);
  k.convert(oldRec.data(), newRec.data());
  if (newRec != expected) {
    size_t at = 0;
    while (newRec[at] == expected[at]) ++at;
    std::fprintf(stderr, "file %d: new byte %zu is %d, expected %d\n", static_cast<int>(k.kind), at,
                 newRec[at], expected[at]);
    FUZZ_CHECK(!"the converter gives the new record of the field list");
  }

  // The catalog row of the file names the same sizes and converter.
  const formats::RecordFormat& row = formats::FormatOf(k.kind);
  FUZZ_CHECK(row.kind == k.kind && row.oldSize == k.oldSize && row.newSize == k.newSize);
  FUZZ_CHECK(row.convert == k.convert);

  // The block converter, which the conversion uses, gives the same record
  // on a block that is not zero-filled: every new byte is its own.
  std::vector<uint8_t> block(k.newSize, 0xEE);
  row.convertRecords(oldRec.data(), block.data(), 1);
  FUZZ_CHECK(block == expected);

  for (const F& f : k.fields)
    if (f.kind == Kind::Real) CheckReal(oldRec.data() + f.oldAt);
  // The first six bytes of the body as a real of their own, whatever file.
  uint8_t r[6] = {};
  std::memcpy(r, body.data(), std::min<size_t>(body.size(), 6));
  CheckReal(r);
  return 0;
}
