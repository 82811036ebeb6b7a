// A record shown field by field, walking the same layout tables that the
// converter walks: one text line per field with the record number, the
// field's name in the table, its kind and its value. A line holds no
// offsets, so a field that the conversion carries over unchanged gives the
// same line in the old and in the new layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/layout.h"

namespace formats {

// Which side of a layout table a record is read by.
enum class LayoutSide : uint8_t { Old, New };

// QuoteBytes(): the bytes in double quotes; printable ASCII stands as it is
// except `"` and `\`, which get a backslash, and every other byte is \xHH.
std::string QuoteBytes(std::string_view bytes);

// NumberText(): the shortest decimal text that reads back to exactly
// `value` ("1.5", "100", "-2", "1e+300"; "inf", "-inf" and "nan" for the
// values a damaged new record may hold).
std::string NumberText(double value);

// FieldText(): "<kind> <value>" for one field of a record read by `side`:
//   bytes   upper-case hex, two digits a byte;
//   string  the characters (the length byte cut to the capacity), quoted,
//           and for a damaged length byte " length L over capacity C";
//   real    a six-byte real or a double as NumberText() shows it.
// A stretch that the conversion does not carry (a Zero field) shows the
// bytes it holds, or the number for a double that the conversion resets.
// `rec` holds the whole record of that side. Empty for a field that has no
// bytes on that side.
std::string FieldText(const Field& field, LayoutSide side, const uint8_t* rec);

// AppendRecordDump(): appends to `out` one line "<record> <field> <kind>
// <value>\n" per field of the record at `rec` that has bytes on `side`,
// in table order.
void AppendRecordDump(const Layout& layout, LayoutSide side, uint64_t record, const uint8_t* rec,
                      std::string& out);

}  // namespace formats
