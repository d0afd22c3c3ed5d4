// The end box's line about the recovery files, for each way their stage can
// end, in both languages; and the stopped split's box when no piece is on
// the disk in the drive.

#include <gtest/gtest.h>

#include "split/SplitEndText.h"
#include "text/Language.h"

namespace tavrin {
namespace {

// Builds an outcome with only the recovery stage's end and its problem set, so every row's other
// fields stay at their defaults.
TSplitOutcome Ended(TRecoveryEnd end, std::string problemPath = {}, os::TFailure why = {}) {
  TSplitOutcome outcome;
  outcome.Recovery = end;
  outcome.RecoveryProblem = {std::move(problemPath), std::move(why)};
  return outcome;
}

TEST(RecoveryFilesLine, SaysWhatWasWrittenOrWhyNot) {
  TSplitOutcome written = Ended(TRecoveryEnd::Written);
  written.RecoveryFiles = {"/m/data.vol0+1.par2", "/m/data.vol1+1.par2", "/m/data.vol2+1.par2", "/m/data.par2"};
  // 199 MiB, which the line shows as 199 MB, while the two-file outcome's 40,000 bytes stay in
  // bytes with a thousands separator.
  written.RecoveryBytes = std::int64_t{199} << 20;
  TSplitOutcome two = Ended(TRecoveryEnd::Written);
  two.RecoveryFiles = {"/m/data.vol0+1.par2", "/m/data.par2"};
  two.RecoveryBytes = 40000;
  const os::TFailure noRoom{os::TReason::NoRoom, "ディスク容量が足りません。"};
  // Files are named without their folder: the index comes first though the list holds it last, and
  // three volumes show as first ～ last. A failure's reason text is put in as given, so the English
  // line keeps the Japanese words for a full disk. A problem path ending in a slash is shown
  // whole.
  const struct {
    const char* Label;
    TSplitOutcome Outcome;
    const char* Japanese;
    const char* English;
  } rows[] = {
      {"none asked for", Ended(TRecoveryEnd::NotAsked), "", ""},
      {"written: the index, then the volumes' range", written,
       "修復用ファイル「data.par2」「data.vol0+1.par2」～「data.vol2+1.par2」（4 個、199 MB）も作成しました。",
       "Also wrote the recovery files \"data.par2\" \"data.vol0+1.par2\" to \"data.vol2+1.par2\" (4 files, 199 MB "
       "in all)."},
      {"written: one volume, in bytes", two, "修復用ファイル「data.par2」「data.vol0+1.par2」（2 個、40,000 バイト）も作成しました。",
       "Also wrote the recovery files \"data.par2\" \"data.vol0+1.par2\" (2 files, 40,000 bytes in all)."},
      {"stopped", Ended(TRecoveryEnd::Stopped), "修復用ファイルは作成していません（中止しました）。",
       "No recovery files were made (stopped)."},
      {"no room", Ended(TRecoveryEnd::NoRoom, "/m/data.vol0+1.par2", noRoom),
       "修復用ファイルは作成していません（「data.vol0+1.par2」: ディスク容量が足りません）。",
       "No recovery files were made (\"data.vol0+1.par2\": ディスク容量が足りません)."},
      {"failed", Ended(TRecoveryEnd::Failed, "/m/data.par2", {os::TReason::Folder, "Is a directory"}),
       "修復用ファイルは作成していません（「data.par2」: Is a directory）。",
       "No recovery files were made (\"data.par2\": Is a directory)."},
      {"the folder could not be asked", Ended(TRecoveryEnd::Failed, "/m/", {os::TReason::Other, "x"}),
       "修復用ファイルは作成していません（「/m/」: x）。", "No recovery files were made (\"/m/\": x)."},
      {"source changed", Ended(TRecoveryEnd::SourceChanged),
       "修復用ファイルは作成していません（分割するファイルが分割の途中で変更されました）。",
       "No recovery files were made (the file being split changed during the split)."},
      {"too many slices", Ended(TRecoveryEnd::TooManySlices),
       "修復用ファイルは作成していません（PAR2 で扱えるのは 32,768 スライスまでです）。",
       "No recovery files were made (PAR2 takes at most 32,768 slices)."},
      {"declined", Ended(TRecoveryEnd::Declined, "/m/data.par2"),
       "修復用ファイルは作成していません（「data.par2」を上書きしませんでした）。",
       "No recovery files were made (\"data.par2\" was not overwritten)."},
      {"named as the source", Ended(TRecoveryEnd::NamedAsSource, "/m/data.par2"),
       "修復用ファイルは作成していません（「data.par2」は分割するファイルと同じ名前です）。",
       "No recovery files were made (\"data.par2\" is the name of the file being split)."},
  };
  // The Japanese scope sits in its own block so it ends before the English one starts. Each row is
  // checked in both languages.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Label);
    {
      TLanguageScope japanese(TLanguage::Japanese);
      EXPECT_EQ(RecoveryFilesLine(row.Outcome), row.Japanese);
    }
    TLanguageScope english(TLanguage::English);
    EXPECT_EQ(RecoveryFilesLine(row.Outcome), row.English);
  }
}

// When every piece of a stopped split went to disks changed since, nothing
// on the disk in the drive can be removed: no question, and no "0 個".
TEST(StoppedSplitText, EveryPieceOnAnEarlierDisk) {
  // Five pieces, all on earlier disks: the text says so instead of asking whether to remove them.
  const std::string text = StoppedSplitOnEarlierDisksText(5, "/media/stick");
  EXPECT_EQ(text,
            "分割先のフォルダ「/media/stick」に、分割したファイルが 5 個残っています。"
            "そろっていないため、これだけでは元のファイルに結合できません。\r\n"
            "ディスクを入れ替えながら分割したため、これらはすべて前のディスクにあり、今のディスクにはありません。");
  // The count on the current disk would be zero, and it must not appear.
  EXPECT_EQ(text.find("0 個"), std::string::npos);
}

// Placeholders are numbered from 1 into the values, so each language's text may place them in its
// own order.
TEST(Language, SayFillsTheValuesWhereEachLanguagePutsThem) {
  const TText text{"{2} に {1} 個", "{1} in {2}"};
  {
    TLanguageScope japanese(TLanguage::Japanese);
    EXPECT_EQ(Say(text, {"3", "/m"}), "/m に 3 個");
  }
  TLanguageScope english(TLanguage::English);
  EXPECT_EQ(Say(text, {"3", "/m"}), "3 in /m");
  EXPECT_EQ(Say({"{1}{3}", "{1}{3}"}, {"a"}), "a{3}");  // a value not given stays as written
  // An unclosed brace, with no values given at all, passes through as text.
  EXPECT_EQ(Say({"{", "{"}), "{");
}

}  // namespace
}  // namespace tavrin
