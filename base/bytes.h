// Little-endian byte access for the record formats: numbers read from and
// stored into a byte field or a record at a byte offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// GetU16(): the little-endian 16-bit number in two bytes.
constexpr uint16_t GetU16(const uint8_t (&b)[2]) {
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}
// SetU16(): stores a 16-bit number little-endian in two bytes.
constexpr void SetU16(uint8_t (&b)[2], uint16_t v) {
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}

// GetU16() / GetU32(): the little-endian number at rec[off]; the caller
// keeps off + 2 (off + 4) within the record.
inline uint16_t GetU16(std::span<const uint8_t> rec, size_t off) {
  return static_cast<uint16_t>(rec[off] | rec[off + 1] << 8);
}
inline uint32_t GetU32(std::span<const uint8_t> rec, size_t off) {
  return static_cast<uint32_t>(rec[off]) | static_cast<uint32_t>(rec[off + 1]) << 8 |
         static_cast<uint32_t>(rec[off + 2]) << 16 | static_cast<uint32_t>(rec[off + 3]) << 24;
}

// PutU16() / PutU32(): stores v little-endian at rec[off].
inline void PutU16(std::span<uint8_t> rec, size_t off, uint16_t v) {
  rec[off] = static_cast<uint8_t>(v);
  rec[off + 1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(std::span<uint8_t> rec, size_t off, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) rec[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace platform
