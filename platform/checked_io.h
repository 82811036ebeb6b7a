// The checked front of the file layer, for callers that end the run on any
// failure: platform::checked::FileWrite(h, buf, n) is FileWrite followed by
// IoCheck(), so each call raises its failure at once and passes its result
// through. Code that tests a result itself (the renames of a conversion,
// the file helpers) calls the plain operations and reads IoResult().
#pragma once

#include <type_traits>
#include <utility>

#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/recfile.h"
#include "platform/textfile.h"

namespace platform::checked {

namespace detail {

// Raising<Op>: calls Op with the arguments given, then IoCheck().
template <auto& Op>
struct Raising {
  template <class... Args>
  decltype(auto) operator()(Args&&... args) const {
    using Result = decltype(Op(std::forward<Args>(args)...));
    if constexpr (std::is_void_v<Result>) {
      Op(std::forward<Args>(args)...);
      IoCheck();
    } else {
      Result result = Op(std::forward<Args>(args)...);
      IoCheck();
      return result;
    }
  }
};

}  // namespace detail

inline constexpr detail::Raising<platform::FileCreateNew> FileCreateNew{};
inline constexpr detail::Raising<platform::FileRead> FileRead{};
inline constexpr detail::Raising<platform::FileWrite> FileWrite{};
inline constexpr detail::Raising<platform::FileSeek> FileSeek{};
inline constexpr detail::Raising<platform::FilePos> FilePos{};
inline constexpr detail::Raising<platform::FileSize> FileSize{};
inline constexpr detail::Raising<platform::FileSync> FileSync{};
inline constexpr detail::Raising<platform::FileErase> FileErase{};
inline constexpr detail::Raising<platform::FileRename> FileRename{};
inline constexpr detail::Raising<platform::FileRenameNew> FileRenameNew{};
inline constexpr detail::Raising<platform::FileReplace> FileReplace{};
inline constexpr detail::Raising<platform::FileCopyPermissions> FileCopyPermissions{};
inline constexpr detail::Raising<platform::GetFileAttr> GetFileAttr{};
inline constexpr detail::Raising<platform::SetFileAttr> SetFileAttr{};
inline constexpr detail::Raising<platform::SyncDirectory> SyncDirectory{};
inline constexpr detail::Raising<platform::RecRead> RecRead{};
inline constexpr detail::Raising<platform::RecWrite> RecWrite{};
inline constexpr detail::Raising<platform::RecSeek> RecSeek{};
inline constexpr detail::Raising<platform::RecCount> RecCount{};
inline constexpr detail::Raising<platform::RecClose> RecClose{};
inline constexpr detail::Raising<platform::TextClose> TextClose{};
inline constexpr detail::Raising<platform::TextFill> TextFill{};
inline constexpr detail::Raising<platform::TextEof> TextEof{};
inline constexpr detail::Raising<platform::TextWrite> TextWrite{};
inline constexpr detail::Raising<platform::TextFlush> TextFlush{};

}  // namespace platform::checked
