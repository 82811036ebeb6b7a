// Fuzz target: the packed listing of a directory's names (NameList).
//
// The input is a sequence of operations on one list: append a new name,
// add, remove, test for a name, look a name up without regard to case. The
// names are made of bytes that matter to the folding (letters of both
// cases, their ASCII neighbours, bytes from 0x80 up, NUL) with lengths
// around the 255 of the length byte too; names to look up are often a name
// of the list with the case of some letters turned. A model, a sorted set
// of the names, gives each answer: exact operations by membership, the
// caseless lookup as the first name in byte order that equals the wanted
// one letter for letter, A to Z taken as a to z.
#include <set>
#include <string>

#include "base/name_list.h"
#include "fuzz_support.h"

namespace {

constexpr char kAlphabet[16] = {'a', 'A', 'b', 'B',    'z', 'Z', '@',  '`',
                                '[', '{', '.', '\x80', '1', '_', '\0', '\xc4'};

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameWithoutCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// A fresh name: a byte with the length of its tail (0 to 7) and, with bit
// 3, a front of 250 times the letter of the top four bits (so that long
// names of 250 to 257 bytes differ only near the end); then the tail, two
// letters of the alphabet per byte.
std::string NewName(fuzz::Input& in) {
  const uint8_t l = in.Byte();
  std::string name;
  if (l & 8u) name.assign(250, kAlphabet[l >> 4]);
  uint8_t pair = 0;
  for (size_t i = 0; i < (l & 7u); ++i) {
    if (i % 2 == 0) pair = in.Byte();
    name += kAlphabet[(i % 2 == 0 ? pair : pair >> 4) & 15u];
  }
  return name;
}

// A name to ask for: a name of the model with the case of some letters
// turned, or a fresh one.
std::string AskedName(fuzz::Input& in, const std::set<std::string>& model) {
  const uint8_t how = in.Byte();
  if ((how & 1u) == 0 || model.empty()) return NewName(in);
  auto it = model.begin();
  for (size_t k = in.Byte() % model.size(); k > 0; --k) ++it;
  std::string name = *it;
  const uint8_t turn = in.Byte();
  for (size_t i = 0; i < name.size(); ++i) {
    char& c = name[i];
    if (!((turn >> (i % 8)) & 1u)) continue;
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  platform::NameList list;
  std::set<std::string> model;
  for (int ops = 0; ops < 400 && !in.Empty(); ++ops) {
    switch (in.Byte() % 5) {
      case 0: {  // Append: only for a name the list does not hold
        const std::string name = NewName(in);
        if (model.insert(name).second) list.Append(name);
        break;
      }
      case 1: {
        const std::string name = AskedName(in, model);
        FUZZ_CHECK(list.Add(name) == model.insert(name).second);
        break;
      }
      case 2: {
        const std::string name = AskedName(in, model);
        FUZZ_CHECK(list.Remove(name) == (model.erase(name) == 1));
        break;
      }
      case 3: {
        const std::string name = AskedName(in, model);
        FUZZ_CHECK(list.Contains(name) == (model.count(name) == 1));
        break;
      }
      default: {
        const std::string name = AskedName(in, model);
        const std::string* expected = nullptr;
        for (const std::string& n : model) {
          if (SameWithoutCase(n, name)) {
            expected = &n;
            break;
          }
        }
        const auto found = list.FindCaseless(name);
        FUZZ_CHECK(found.has_value() == (expected != nullptr));
        if (found) FUZZ_CHECK(*found == *expected);
        break;
      }
    }
    FUZZ_CHECK(list.size() == model.size());
  }
  for (const std::string& n : model) FUZZ_CHECK(list.Contains(n));
  FUZZ_CHECK(list.empty() == model.empty());
  return 0;
}
