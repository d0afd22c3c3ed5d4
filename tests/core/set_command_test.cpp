// The set command's order and its gap note, and the split's end texts: pure
// functions of names.

#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "split/LeftoverPieces.h"
#include "join/SetCommand.h"
#include "split/SplitEndText.h"

namespace tavrin {
namespace {

using ::testing::ElementsAreArray;

// Each case lists rows as a list would hold them, and Order gives the expected new sequence as
// indices into List. In the first case big.003 stood first, so the set's four rows fill positions
// 0 to 3 as .000, .001, .002, .003, which is indices 1, 2, 3, 0. In the second, x keeps position
// 0, the set takes the place where big.002 stood, and y follows it.
TEST(SetCommand, SetRowsStandInNumberOrderWhereTheFirstOfThemStood) {
  struct TCase {
    const char* Name;
    std::vector<std::string> List;  // ends with the rows just added
    std::vector<std::string> Added;
    std::vector<std::size_t> Order;
  } cases[] = {
      {"a piece listed first", {"/d/big.003", "/d/big.000", "/d/big.001", "/d/big.002"},
       {"/d/big.000", "/d/big.001", "/d/big.002"}, {1, 2, 3, 0}},
      {"other rows keep their places", {"/d/x", "/d/big.002", "/d/y", "/d/big.000", "/d/big.001"},
       {"/d/big.000", "/d/big.001"}, {0, 3, 4, 1, 2}},
      {"past a thousand by value", {"/d/big.1000", "/d/big.999"}, {"/d/big.999"}, {1, 0}},
      {"another stem is no part of it", {"/d/bag.001", "/d/big.000", "/d/bag.000"}, {"/d/bag.000"}, {2, 0, 1}},
      {"a folder's other set is no part of it", {"/e/bag.000", "/d/bag.001", "/d/bag.000"}, {"/d/bag.000"},
       {0, 2, 1}},
      {"nothing added, in order already", {"/d/big.000", "/d/big.001"}, {}, {0, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The piece chosen is the last added one, else the first listed piece.
    const std::string piece = c.Added.empty() ? c.List.front() : c.Added.back();
    // Numbers compare by value, so big.999 comes before big.1000. Rows of another stem (bag
    // against big) or of another folder (/e against /d) keep their places.
    EXPECT_THAT(SetInNumberOrder(c.List, piece, c.Added), ElementsAreArray(c.Order));
  }
}

// Only .000, .002, .003, .019 and .040 exist, and .001 is the first missing piece. Without a
// checksum file the scan goes on from .002: the fifteen misses .004 to .018 are crossed to reach
// .019, but the twenty from .020 to .039 end it before .040. With a checksum file, .003 is left
// out because the list doesn't name it, and .004 because it doesn't exist.
TEST(SetCommand, PiecesAfterTheGapAreThoseThatExist) {
  const std::set<std::string> files = {"/d/big.000", "/d/big.002", "/d/big.003", "/d/big.019", "/d/big.040"};
  const auto exists = [&](const std::string& path) { return files.count(path) > 0; };
  // Without a checksum file: up to sixteen misses in a row.
  EXPECT_THAT(PiecesAfterGap("/d/big.000", "/d/big.001", {}, exists),
              ElementsAreArray({"/d/big.002", "/d/big.003", "/d/big.019"}));
  // With one: its names after the first missing one that exist.
  EXPECT_THAT(PiecesAfterGap("/d/big.000", "/d/big.001", {"big.000", "big.001", "big.002", "big.004", "big.040"},
                             exists),
              ElementsAreArray({"/d/big.002", "/d/big.040"}));
}

// Added and left-out rows are named by file name only. A run of several becomes first ～ last with
// its count, so a.002, a.003 and a.005 show as a.002～a.005 with 3 even though a.004 is among the
// missing. A single row is named alone, no added rows give the nothing-added sentence, and the
// note has no line break after its last sentence.
TEST(SetCommand, GapNoteSaysWhatWasAddedAndWhatWasLeftOut) {
  const std::string head = "連番ファイルのうち、次のファイルが見つかりません。\r\n";
  struct TCase {
    const char* Name;
    std::vector<std::string> Missing, Added, LeftOut;
    std::string Note;
  } cases[] = {
      {"a gap with pieces after it",
       {"/d/data.005"},
       {"/d/data.000", "/d/data.001", "/d/data.002", "/d/data.003", "/d/data.004"},
       {"/d/data.006"},
       head + "「data.005」\r\n「data.000」～「data.004」の 5 個を一覧に追加しました。\r\n"
              "「data.006」は、見つからないファイルより後にあるため追加していません。"},
      {"the start missing", {"/d/data.000"}, {}, {}, head + "「data.000」\r\n一覧には何も追加しませんでした。"},
      {"one added, several left out",
       {"/d/a.001", "/d/a.004"},
       {"/d/a.000"},
       {"/d/a.002", "/d/a.003", "/d/a.005"},
       head + "「a.001」\r\n「a.004」\r\n「a.000」を一覧に追加しました。\r\n"
              "「a.002」～「a.005」の 3 個は、見つからないファイルより後にあるため追加していません。"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(SetGapNote(c.Missing, c.Added, c.LeftOut), c.Note);
  }
}

// Counts carry thousands separators (1373 as 1,373), and paths in lists are cut to file names. An
// empty list or a count of zero gives an empty line. A third argument of -1 leaves out the line
// about changed disks, while 2 adds it with that count. LeftoverPiecesQuestion writes consecutive
// names as first ～ last, sets a lone name apart with 、 and counts every name.
TEST(SplitEndText, LinesOfTheEndBoxes) {
  EXPECT_EQ(PiecesWrittenLine(1373, "/media/stick"), "1,373 個の分割したファイルを「/media/stick」に作成しました。");
  EXPECT_EQ(ChecksumFilesLine({"/media/stick/clip.sha256", "/media/stick/clip.crc"}),
            "チェックサムファイル「clip.sha256」「clip.crc」も作成しました。");
  EXPECT_EQ(ChecksumFilesLine({}), "");
  EXPECT_EQ(OldPiecesRemovedLine(10), "以前に分割したファイルを 10 個削除しました。");
  EXPECT_EQ(OldPiecesRemovedLine(0), "");
  EXPECT_EQ(StoppedSplitQuestion(4, "/media/stick", -1),
            "分割先のフォルダ「/media/stick」に、分割したファイルが 4 個残っています。"
            "そろっていないため、これだけでは元のファイルに結合できません。\r\n削除しますか。");
  EXPECT_EQ(StoppedSplitQuestion(7, "/media/stick", 2),
            "分割先のフォルダ「/media/stick」に、分割したファイルが 7 個残っています。"
            "そろっていないため、これだけでは元のファイルに結合できません。\r\n"
            "ディスクを入れ替えながら分割したため、削除できるのは今のディスクにある 2 個だけです。\r\n削除しますか。");
  EXPECT_EQ(LeftoverPiecesQuestion({"data.004"}),
            "分割先のフォルダに、以前の分割で作られた data.004 の古い分割したファイルが 1 個残っています。削除しますか。");
  EXPECT_EQ(LeftoverPiecesQuestion({}), "");
  // After a split from .001: the old set's .000 is named apart from the run.
  EXPECT_EQ(LeftoverPiecesQuestion({"data.000", "data.004", "data.005"}),
            "分割先のフォルダに、以前の分割で作られた data.000、data.004 ～ data.005 の古い分割したファイルが 3 "
            "個残っています。削除しますか。");
  EXPECT_EQ(LeftoverPiecesQuestion({"data.000"}),
            "分割先のフォルダに、以前の分割で作られた data.000 の古い分割したファイルが 1 個残っています。削除しますか。");
}

}  // namespace
}  // namespace tavrin
