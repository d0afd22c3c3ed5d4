#include "text/FitPath.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrin {
namespace {

// One pixel per byte keeps the expected widths readable.
int ByteWidth(const std::string& text) { return static_cast<int>(text.size()); }

struct TFitCase {
  const char* Path;
  int MaxWidth;
  const char* Expected;
};

void CheckCases(const TFitCase* cases, std::size_t count, const TPathDialect& dialect) {
  for (std::size_t i = 0; i < count; ++i) {
    const TFitCase& c = cases[i];
    EXPECT_EQ(FitPathToWidth(c.Path, c.MaxWidth, ByteWidth, dialect), c.Expected)
        << "row " << i << ": " << c.Path << " in " << c.MaxWidth;
  }
}

TEST(FitPathToWidth, WindowsCandidatesInOrder) {
  // C:\work\data\2000\big.iso is 25 bytes long.
  const TFitCase cases[] = {
      {"C:\\work\\data\\2000\\big.iso", 100, "C:\\work\\data\\2000\\big.iso"},
      {"C:\\work\\data\\2000\\big.iso", 25, "C:\\work\\data\\2000\\big.iso"},
      {"C:\\work\\data\\2000\\big.iso", 24, "C:\\...\\data\\2000\\big.iso"},
      {"C:\\work\\data\\2000\\big.iso", 19, "C:\\...\\2000\\big.iso"},
      {"C:\\work\\data\\2000\\big.iso", 14, "C:\\...\\big.iso"},
      {"C:\\work\\data\\2000\\big.iso", 13, "...\\big.iso"},
      {"C:\\work\\data\\2000\\big.iso", 10, "big.iso"},
      {"C:\\work\\data\\2000\\big.iso", 0, "big.iso"},  // too wide, still returned
      {"C:\\big.iso", 9, "big.iso"},                    // no folder: no "\...\" form
      {"C:\\big.iso", 10, "C:\\big.iso"},
  };
  CheckCases(cases, std::size(cases), WindowsDialect);
}

TEST(FitPathToWidth, WindowsDoubleByteNameIsNotSplitAtItsSecondByte) {
  // 表 is 0x95 0x5C in code page 932: its second byte is not a separator.
  const std::string table = "\x95\x5C";
  const std::string path = "C:\\" + table + "\\d\\" + table + ".txt";
  EXPECT_EQ(FitPathToWidth(path, 13, ByteWidth, WindowsDialect), "C:\\...\\" + table + ".txt");
  EXPECT_EQ(FitPathToWidth(path, 6, ByteWidth, WindowsDialect), table + ".txt");
}

TEST(FitPathToWidth, PosixCandidatesInOrder) {
  // /home/me/data/big.iso is 21 bytes long.
  const TFitCase cases[] = {
      {"/home/me/data/big.iso", 21, "/home/me/data/big.iso"},
      {"/home/me/data/big.iso", 20, "/.../me/data/big.iso"},
      {"/home/me/data/big.iso", 17, "/.../data/big.iso"},
      {"/home/me/data/big.iso", 12, "/.../big.iso"},
      {"/home/me/data/big.iso", 11, ".../big.iso"},
      {"/home/me/data/big.iso", 10, "big.iso"},
      {"/big.iso", 7, "big.iso"},
      {"/a:b\\c/x.bin", 12, "/a:b\\c/x.bin"},  // ":" and "\" are ordinary here
      {"/a:b\\c/x.bin", 11, "/.../x.bin"},
      {"", 0, ""},
  };
  CheckCases(cases, std::size(cases), PosixDialect);
}

TEST(FitPathToWidth, UsesTheGivenMeasure) {
  // A measure where "..." is very wide: the name alone is the first to fit.
  const auto wideDots = [](const std::string& text) {
    int w = 0;
    for (char c : text) w += c == '.' ? 10 : 1;
    return w;
  };
  EXPECT_EQ(FitPathToWidth("/home/me/big", 11, wideDots, PosixDialect), "big");
  EXPECT_EQ(FitPathToWidth("/home/me/big", 12, wideDots, PosixDialect), "/home/me/big");
}

}  // namespace
}  // namespace tavrin
