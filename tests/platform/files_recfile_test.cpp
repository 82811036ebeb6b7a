// Record files: whole records, the end of a file, a partial last record and
// the results of opening an open file or using a closed one.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/fault_injection.h"
#include "platform/files_support.h"
#include "platform/io_result.h"
#include "platform/recfile.h"

namespace {

using files_test::FilesTest;

class RecFileTest : public FilesTest {};

// Reads every record and returns them joined with "|".
std::string ReadAll(platform::RecordFile& f) {
  std::string out;
  // Holds one record of four bytes, so f must be open with a record size no larger than that.
  std::array<char, 4> rec;
  // RecRead returns false at the end and on a failure alike, so callers check IoResult to tell the
  // two apart.
  while (platform::RecRead(f, rec.data())) {
    if (!out.empty()) out += '|';
    out.append(rec.data(), rec.size());
  }
  return out;
}

TEST_F(RecFileTest, ReadsWholeRecordsUntilTheEnd) {
  struct Case {
    std::string bytes;
    const char* records;
    int64_t count;
  } cases[] = {
      {"", "", 0},
      {"AAAA", "AAAA", 1},
      {"AAAABBBBCCCC", "AAAA|BBBB|CCCC", 3},
      {"AAAABBBBCC", "AAAA|BBBB", 2},  // a partial last record is no record
      {"AA", "", 0},
  };
  for (const auto& c : cases) {
    tmp.Write("r.dat", c.bytes);
    platform::RecordFile f;
    platform::RecReset(f, tmp.Path("r.dat"), 4);
    ASSERT_EQ(platform::IoResult(), 0);
    // Only whole records count: 10 bytes at size 4 give 2.
    EXPECT_EQ(platform::RecCount(f), c.count) << c.bytes;
    EXPECT_EQ(ReadAll(f), c.records) << c.bytes;
    EXPECT_EQ(platform::IoResult(), 0) << c.bytes;  // the end is not a failure
    // The position is in records. After "AAAABBBBCC" it is 2, so the two stray bytes have not
    // moved it past the last whole record.
    EXPECT_EQ(platform::RecPos(f), c.count) << c.bytes;
    platform::RecClose(f);
    EXPECT_EQ(platform::IoResult(), 0);
  }
}

// The read that meets "BB" must leave the position at byte 4, not 6. The new record then covers
// bytes 4 to 7, replacing "BB" and growing the file from 6 bytes to 8.
TEST_F(RecFileTest, WriteAfterPartialRecordStartsOnItsBoundary) {
  tmp.Write("r.dat", "AAAABB");
  platform::RecordFile f;
  platform::RecReset(f, tmp.Path("r.dat"), 4);
  EXPECT_EQ(ReadAll(f), "AAAA");
  platform::RecWrite(f, "CCCC");
  platform::RecClose(f);
  EXPECT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(tmp.Read("r.dat"), "AAAACCCC");
}

TEST_F(RecFileTest, RewriteSeekAndCount) {
  tmp.Write("r.dat", "old contents");
  platform::RecordFile f;
  platform::RecRewrite(f, tmp.Path("R.DAT"), 2);  // found without regard to case
  EXPECT_EQ(platform::RecCount(f), 0);
  // With a record size of 2, just the two letters are written and not the literal's terminating
  // zero.
  for (const char* rec : {"aa", "bb", "cc"}) platform::RecWrite(f, rec);
  // Records are numbered from zero, so record 1 starts at byte 2 and the next write replaces "bb".
  platform::RecSeek(f, 1);
  platform::RecWrite(f, "XX");
  // Overwriting inside the file adds no record, so the count stays 3 although four writes were
  // made.
  EXPECT_EQ(platform::RecCount(f), 3);
  platform::RecClose(f);
  EXPECT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(tmp.Read("r.dat"), "aaXXcc");
}

TEST_F(RecFileTest, OpenFileGives102AndStaysOpen) {
  tmp.Write("r.dat", "AAAA");
  platform::RecordFile f;
  platform::RecReset(f, tmp.Path("r.dat"), 4);
  ASSERT_EQ(platform::IoResult(), 0);
  // The file is already open, so both ways of opening it must be refused before they touch the
  // disk or the state of f.
  platform::RecReset(f, tmp.Path("r.dat"), 4);
  EXPECT_EQ(platform::IoResult(), 102);
  platform::RecRewrite(f, tmp.Path("r.dat"), 4);
  EXPECT_EQ(platform::IoResult(), 102);
  EXPECT_TRUE(platform::RecIsOpen(f));
  EXPECT_EQ(tmp.Read("r.dat"), "AAAA");  // the rewrite did not empty it
  platform::RecClose(f);
  EXPECT_EQ(platform::IoResult(), 0);
}

// Each call is followed by its own IoResult, so every 103 comes from the call just before it and
// not from an earlier one.
TEST_F(RecFileTest, ClosedFileGives103) {
  platform::RecordFile f;
  char rec[4];
  EXPECT_FALSE(platform::RecRead(f, rec));
  EXPECT_EQ(platform::IoResult(), 103);
  platform::RecWrite(f, rec);
  EXPECT_EQ(platform::IoResult(), 103);
  platform::RecSeek(f, 0);
  EXPECT_EQ(platform::IoResult(), 103);
  EXPECT_EQ(platform::RecCount(f), 0);
  EXPECT_EQ(platform::IoResult(), 103);
  platform::RecClose(f);
  EXPECT_EQ(platform::IoResult(), 103);
}

TEST_F(RecFileTest, FailedOpenLeavesFileClosed) {
  platform::RecordFile f;
  platform::RecReset(f, tmp.Path("missing.dat"), 4);
  EXPECT_EQ(platform::IoResult(), 2);
  EXPECT_FALSE(platform::RecIsOpen(f));
  tmp.Write("r.dat", "AAAA");
  // The file exists, so the 12 comes from the record size of zero alone.
  platform::RecReset(f, tmp.Path("r.dat"), 0);
  EXPECT_EQ(platform::IoResult(), 12);
  EXPECT_FALSE(platform::RecIsOpen(f));
  platform::RecReset(f, tmp.Path("r.dat"), 4);
  // A negative record number is refused with the same 12, but the file stays open and still has to
  // be closed.
  platform::RecSeek(f, -1);
  EXPECT_EQ(platform::IoResult(), 12);
  platform::RecClose(f);
}

TEST_F(RecFileTest, OneFileReadPerRecord) {
  tmp.Write("r.dat", std::string(4 * 50, 'x'));
  platform::RecordFile f;
  platform::RecReset(f, tmp.Path("r.dat"), 4);
  // Taken after the open, so the difference counts only the operations made by ReadAll.
  const uint64_t start = platform::FileOperationCount();
  // 50 records of 4 characters and 49 separators make 249, which is 50 * 5 - 1.
  EXPECT_EQ(ReadAll(f).size(), 50u * 5 - 1);
  EXPECT_EQ(platform::FileOperationCount() - start, 51u);  // 50 records and the end
  platform::RecClose(f);
}

TEST_F(RecFileTest, FailedCloseStillCloses) {
  platform::RecordFile f;
  platform::RecRewrite(f, tmp.Path("r.dat"), 4);
  // Armed after the rewrite, so the first file operation to follow, the one made by RecClose, is
  // the one that fails.
  platform::InjectFileFailure(1, 101);
  platform::RecClose(f);
  EXPECT_EQ(platform::IoResult(), 101);
  EXPECT_FALSE(platform::RecIsOpen(f));
}

}  // namespace

namespace {

// The closer closes a file left open when a failure leaves its scope, and
// does nothing to a file already closed or while another result waits.
TEST_F(RecFileTest, CloserClosesWhatAFailureLeftOpen) {
  tmp.Write("r.dat", "AAAA");
  platform::RecordFile f;
  try {
    // The closer is bound while f is still closed and acts when the scope ends. The throw below
    // unwinds through it before the handler runs, so f is already closed at the check after the
    // catch.
    const platform::RecordFileCloser closer(f);
    platform::RecReset(f, tmp.Path("r.dat"), 4);
    ASSERT_EQ(platform::IoResult(), 0);
    throw platform::RunFailure(101, "failure");
  } catch (const platform::RunFailure&) {
  }
  EXPECT_FALSE(platform::RecIsOpen(f));
  EXPECT_EQ(platform::IoResult(), 0);

  {
    const platform::RecordFileCloser closer(f);
    platform::RecReset(f, tmp.Path("r.dat"), 4);
    platform::RecClose(f);
    ASSERT_EQ(platform::IoResult(), 0);
  }
  EXPECT_FALSE(platform::RecIsOpen(f));
  EXPECT_EQ(platform::IoResult(), 0);  // no second close, no 103

  {
    const platform::RecordFileCloser closer(f);
    platform::RecReset(f, tmp.Path("r.dat"), 4);
    ASSERT_EQ(platform::IoResult(), 0);
    platform::SetIoResult(5, "other");
  }
  EXPECT_EQ(platform::IoResult(), 5);  // the pending result is kept
  // A result of 0 here, rather than 103, shows that the closer had left the file open while the 5
  // was pending.
  platform::RecClose(f);
  EXPECT_EQ(platform::IoResult(), 0);
}

}  // namespace
