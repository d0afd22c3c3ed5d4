// Copying a whole source: the length taken when it was opened, or, for a file
// whose status has no length, everything up to its end; a file that changes
// meanwhile is named, never cut or stretched without a word.

#include "platform/Copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/Scratch.h"

namespace tavrin {
namespace {

using test::ReadFile;
using test::WriteFile;

TEST(CopyWhole, ASourceThatChangedAfterItsOpenIsNamed) {
  struct TRow {
    const char* Label;
    void (*Change)(const std::string& path);
    os::TReason Reason;
  };
  const TRow rows[] = {
      {"grew", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }, os::TReason::Changed},
      {"shrank", [](const std::string& path) { std::filesystem::resize_file(path, 100); }, os::TReason::ShortFile},
  };
  for (const os::TCopyWay start : {os::TCopyWay::Kernel, os::TCopyWay::Buffer}) {
    for (const TRow& row : rows) {
      SCOPED_TRACE(std::string(row.Label) + (start == os::TCopyWay::Kernel ? ", kernel" : ", buffer"));
      test::TScratch scratch;
      WriteFile(scratch / "source", test::MakeBytes(300000, 1));
      os::TReadFile source = os::TReadFile::Open(scratch / "source");
      row.Change(scratch / "source");
      os::TNewFile joined = os::TNewFile::Create(scratch.Path());
      os::TCopyBuffer buffer;
      os::TCopyWay way = start;
      try {
        os::CopyWhole(source, joined, buffer, way);
        ADD_FAILURE() << "copied";
      } catch (const os::TFileError& e) {
        EXPECT_EQ(e.Path(), scratch / "source");
        EXPECT_EQ(e.Reason(), row.Reason);
      }
    }
  }
}

TEST(CopyWhole, AFileWithoutALengthIsReadToItsEnd) {
  test::TScratch scratch;
  os::TReadFile source = os::TReadFile::Open("/proc/self/status");
  ASSERT_EQ(source.Size(), 0);
  os::TNewFile copy = os::TNewFile::Create(scratch.Path());
  os::TCopyBuffer buffer;
  os::TCopyWay way = os::TCopyWay::Kernel;
  const std::int64_t copied = os::CopyWhole(source, copy, buffer, way);
  copy.Publish(scratch / "status", os::TPublish::New, false);
  const std::string text = ReadFile(scratch / "status");
  EXPECT_EQ(static_cast<std::int64_t>(text.size()), copied);
  EXPECT_EQ(text.rfind("Name:", 0), 0u);
}

}  // namespace
}  // namespace tavrin
