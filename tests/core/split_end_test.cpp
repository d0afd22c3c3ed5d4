// The end of a whole split on its own, without a worker: what it asks of the
// worker (questions, error boxes, room, progress) and the outcome it returns.

#include "split/SplitEnd.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "checks/ChecksumFiles.h"
#include "hashing/Hashes.h"
#include "platform/Os.h"
#include "support/Scratch.h"

namespace tavrin {
namespace {

using test::FolderEntries;
using test::MakeBytes;
using test::ReadFile;
using test::WriteFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::int64_t PieceSize = 1000;

// What the end asked of its worker, and the worker's scripted answers.
struct TRecordedCalls {
  bool OverwriteAnswer = false;
  TRoom Room = TRoom::Fits;
  bool Stopped = false;
  std::vector<std::string> Asked;  // the overwrite question's names, in order
  std::vector<std::string> Errors;
  std::vector<std::string> Stages;  // progress lines of the stages begun
  TSplitEndCalls Calls() {
    TSplitEndCalls calls;
    calls.MayOverwrite = [this](const std::string& name) {
      Asked.push_back(name);
      return OverwriteAnswer;
    };
    calls.TellError = [this](const std::string& text) { Errors.push_back(text); };
    calls.Room = [this](const std::string&, std::int64_t) { return Room; };
    calls.Stopped = [this] { return Stopped; };
    calls.Progress = [this](const std::string& line, std::int64_t total) {
      Stages.push_back(line);
      return TProgressMeter(Window, nullptr, total);
    };
    return calls;
  }
  struct : IWindowThread {
    void RunAndWait(std::function<void()> call) override { call(); }
    void Post(std::function<void()> call) override { call(); }
  } Window;
};

class SplitEnd : public ::testing::Test {
protected:
  void SetUp() override { std::filesystem::create_directory(Dest); }

  // A source of three pieces, written as a whole run would have left them.
  void WritePieces() {
    WriteFile(Source, MakeBytes(3 * PieceSize - 10, 3));
    const std::string bytes = ReadFile(Source);
    for (std::size_t i = 0; i < Pieces.size(); ++i)
      WriteFile(Dest + "/" + Pieces[i], bytes.substr(i * PieceSize, PieceSize));
  }
  TSplitRun Run(recovery::TRecoveryAmount recovery = {}) const {
    return {.SourceFile = Source,
            .SourceId = *os::IdOf(Source),
            .Size = 3 * PieceSize - 10,
            .PieceSize = PieceSize,
            .Folder = Dest + "/",
            .Removable = false,
            .Recovery = recovery};
  }
  static TChecksums Sums() {
    TChecksums sums;
    for (const int seed : {0x11, 0x22, 0x33}) {
      TPartSum part;
      part.Sha256.fill(static_cast<unsigned char>(seed));
      sums.Parts.push_back(part);
    }
    sums.Size = 3 * PieceSize - 10;
    sums.Crc32 = 0x12345678;
    return sums;
  }

  test::TScratch Scratch;
  const std::string Source = Scratch / "data.bin";
  const std::string Dest = Scratch / "out";
  const std::vector<std::string> Pieces{"data.000", "data.001", "data.002"};
};

// The checksum files: written with no question where nothing is in the way
// or the pieces' Yes covers an old set's file; a file of another kind is
// asked about, and a No leaves it, reported as missing and stale.
TEST_F(SplitEnd, ChecksumFilesAndTheOutcome) {
  const TChecksums sums = Sums();
  const std::string sha256 = Dest + "/data.sha256";
  const std::string crc = Dest + "/data.crc";
  const std::string oldSetList = Sha256Line(sums.Parts[0].Sha256, "data.000");
  const struct {
    const char* Label;
    const char* InTheWay;  // the text of a file at data.sha256 before the end, or null
    bool PiecesYes;
    bool Answer;
    std::vector<std::string> Asked;
    std::vector<std::string> Written;
    bool Missing;
  } cases[] = {
      {"nothing in the way", nullptr, false, false, {}, {sha256, crc}, false},
      {"another file, No", "not a checksum file", false, false, {"data.sha256"}, {crc}, true},
      {"another file, Yes", "not a checksum file", false, true, {"data.sha256"}, {sha256, crc}, false},
      {"an old set's file under the pieces' Yes", oldSetList.c_str(), true, false, {}, {sha256, crc}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    WritePieces();
    if (c.InTheWay) WriteFile(sha256, c.InTheWay);
    TRecordedCalls calls;
    calls.OverwriteAnswer = c.Answer;
    TSplitEnd end(Run(), os::RealSystem(), calls.Calls());
    if (c.PiecesYes) end.PieceOverwriteAgreed();
    const TSplitOutcome outcome = end.Finish(Pieces, sums);

    EXPECT_EQ(calls.Asked, c.Asked);
    EXPECT_THAT(calls.Errors, IsEmpty());
    EXPECT_EQ(outcome.ChecksumFiles, c.Written);
    EXPECT_EQ(outcome.ChecksumFileMissing, c.Missing);
    EXPECT_EQ(outcome.StaleChecksumFiles, c.Missing ? std::vector<std::string>{sha256} : std::vector<std::string>{});
    EXPECT_THAT(outcome.PieceSha256, ElementsAre(std::string(64, '1'), std::string(64, '2'), std::string(64, '3')));
    EXPECT_THAT(outcome.RecoveryFiles, IsEmpty());
    EXPECT_EQ(outcome.Recovery, TRecoveryEnd::NotAsked);
    EXPECT_THAT(ReadFile(crc), HasSubstr("size=2990"));
    if (c.Missing) {
      EXPECT_EQ(ReadFile(sha256), c.InTheWay);
    } else {
      EXPECT_EQ(ReadFile(sha256), oldSetList + Sha256Line(sums.Parts[1].Sha256, "data.001") +
                                      Sha256Line(sums.Parts[2].Sha256, "data.002"));
    }
  }
}

// The recovery stage asks the worker for room before each file and whether
// to stop; whatever keeps a file from being written leaves none of them.
TEST_F(SplitEnd, TheRecoveryStageAsksForRoomAndWritesAllOrNothing) {
  const recovery::TRecoveryAmount onePiece{recovery::TRecoveryAmount::TKind::Pieces, 1};
  const struct {
    const char* Label;
    TRoom Room;
    bool Stopped;
    TRecoveryEnd End;
    std::vector<std::string> Errors;
    std::string ProblemPath;  // with NoRoom and Failed
  } cases[] = {
      {"room", TRoom::Fits, false, TRecoveryEnd::Written, {}, ""},
      {"no room: the file is named, with the split's words for a full disk", TRoom::Short, false,
       TRecoveryEnd::NoRoom,
       {"修復用ファイルを作成できませんでした。\n" + Dest + "/data.vol0+1.par2: ディスク容量が足りません。"},
       Dest + "/data.vol0+1.par2"},
      {"the folder can't be asked: the worker told the user", TRoom::CantAsk, false, TRecoveryEnd::Failed, {},
       Dest + "/"},
      {"stopped: no failure", TRoom::Fits, true, TRecoveryEnd::Stopped, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    std::filesystem::remove_all(Dest);
    std::filesystem::create_directory(Dest);
    WritePieces();
    TRecordedCalls calls;
    calls.Room = c.Room;
    calls.Stopped = c.Stopped;
    TSplitEnd end(Run(onePiece), os::RealSystem(), calls.Calls());
    const TSplitOutcome outcome = end.Finish(Pieces, std::nullopt);

    EXPECT_THAT(calls.Stages, ElementsAre("修復用ファイルを作成しています。"));
    EXPECT_EQ(calls.Errors, c.Errors);
    EXPECT_THAT(calls.Asked, IsEmpty());
    const bool written = c.End == TRecoveryEnd::Written;
    EXPECT_EQ(outcome.Recovery, c.End);
    EXPECT_EQ(outcome.RecoveryProblem.Path, c.ProblemPath);
    EXPECT_EQ(outcome.RecoveryMissing(), c.End == TRecoveryEnd::NoRoom || c.End == TRecoveryEnd::Failed);
    const std::vector<std::string> files{Dest + "/data.vol0+1.par2", Dest + "/data.par2"};
    EXPECT_EQ(outcome.RecoveryFiles, written ? files : std::vector<std::string>{});
    EXPECT_EQ(outcome.RecoveryBytes, written ? static_cast<std::int64_t>(std::filesystem::file_size(files[0]) +
                                                                         std::filesystem::file_size(files[1]))
                                             : 0);
    std::vector<std::string> entries = Pieces;
    if (written) entries = {"data.000", "data.001", "data.002", "data.par2", "data.vol0+1.par2"};
    EXPECT_EQ(FolderEntries(Dest), entries);
    EXPECT_THAT(outcome.ChecksumFiles, IsEmpty());  // none without sums
    EXPECT_FALSE(outcome.ChecksumFileMissing);
  }
}

}  // namespace
}  // namespace tavrin
