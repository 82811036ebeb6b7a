// Test hooks of the file layer: failures, crashes and actions injected at
// a chosen operation, a record of the operations, and their count. Only
// tests, fuzz targets and benchmarks include this header.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace platform {

// Test hook: the Nth file operation from now (1 = the next one) fails with
// run-time error `code`; 0 switches injection off.
void InjectFileFailure(int nth, int code);
// Test hook: each of the listed operations from now fails with `code`
// (numbers as for InjectFileFailure); an empty list switches it off.
void InjectFileFailures(std::initializer_list<int> nths, int code);
// Test hook: the Nth file operation from now ends the process at once,
// before it reaches the system, with no clean-up of any kind (as kill -9 or
// a power loss would); 0 switches it off.
void InjectFileCrash(int nth);
// Test hook: a record of every counted operation from now on (the name of
// the call and the file it was about), so tests can find the operation of
// a given kind; false stops recording. Either call empties the record.
struct FileOperation {
  std::string op;
  std::string file;
};
void RecordFileOperations(bool on);
const std::vector<FileOperation>& RecordedFileOperations();
// Test hook: `action` runs when the Nth file operation from now starts,
// before it reaches the system (a signal sent at that moment, say); 0
// switches it off.
void InjectFileAction(int nth, void (*action)());
// Test hook: `action` runs before every flush of a file's data reaches the
// system (FileSync and FileStartFlush): a slow disk, say; null switches it
// off.
void InjectBeforeFlush(void (*action)());
// Test hook: with false, FileLink() acts as on a file system without hard
// links.
void SetHardLinksForTest(bool available);
// Test hook: the next calls of UnforeseenTag() return these tags, in
// order, before it draws from the system again (names made to clash);
// an empty list switches it off.
void SetUnforeseenTagsForTest(std::vector<std::string> tags);
// Number of file operations performed so far (for fault sweeps and for
// counting block reads in tests).
uint64_t FileOperationCount();

// ResetFaultInjection(): every hook off (no failure, crash or action
// pending, links available, no record kept, no tags given).
void ResetFaultInjection();

// FaultInjectionScope: switches every hook above off when it goes out of
// scope, so a test that fails or returns early leaves none of them on.
class FaultInjectionScope {
 public:
  FaultInjectionScope() = default;
  FaultInjectionScope(const FaultInjectionScope&) = delete;
  FaultInjectionScope& operator=(const FaultInjectionScope&) = delete;
  ~FaultInjectionScope() { ResetFaultInjection(); }
};

}  // namespace platform
