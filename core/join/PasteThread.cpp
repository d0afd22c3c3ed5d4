// The join worker: writes the sources one after another into a new file
// without a name, then puts it in the target's place (Replace.h).
//
// What a run leaves on disk: the target is touched only by the last step;
// the unnamed file vanishes on every other path, a kill included.

#include "join/PasteThread.h"

#include "checks/ChecksumCheck.h"
#include "checks/ChecksumSource.h"
#include "hashing/HashedCopy.h"
#include "workers/HiddenView.h"
#include "sets/MyData.h"
#include "join/JoinRebuild.h"
#include "text/NumberOrder.h"
#include "sets/NumberedSet.h"
#include "text/PathScan.h"
#include "platform/FileIo.h"
#include "platform/ReadAt.h"
#include "recovery/ParNames.h"
#include "recovery/RebuiltSlices.h"
#include "recovery/SetChoice.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace tavrin {

namespace {

const TText JoiningText{"{1} を結合しています。", "Joining {1}"};
const TText SavingText{"{1} に保存しています。", "Saving to {1}"};
// The folder comes from TMPDIR here (else /tmp), so that is the variable to check.
const TText NoTempFolderText{"一時ファイル作成フォルダを確認できませんでした。\n"
                             "環境変数に'TMPDIR'が存在していることを確認してください。",
                             "The folder for temporary files could not be found.\n"
                             "Check that the environment variable TMPDIR names a folder."};
const TText TempNotWritableText{"一時ファイル作成フォルダ（環境変数 TMPDIR）にファイルを作成できませんでした。",
                                "Could not create a file in the folder for temporary files (TMPDIR)."};
const TText CheckingText{"{1} を確認しています。", "Checking {1}"};

int CompareByNumber(const std::string& x, const std::string& y) {
  return CompareNumbersByValue<char>(x, y, [](std::string_view p, std::string_view q) { return p.compare(q); });
}

// The SHA-256 of a whole file, in hex. Throws TFileError.
std::string Sha256OfFile(const std::string& path) {
  os::TReadFile file = os::TReadFile::Open(path);
  std::string buffer(std::size_t{1} << 20, '\0');
  TSha256 sha;
  for (std::int64_t at = 0;;) {
    const std::size_t got = os::FillAt(file, at, buffer.data(), buffer.size());
    if (got == 0) break;
    sha.Update(buffer.data(), got);
    at += static_cast<std::int64_t>(got);
  }
  return Sha256Hex(sha.Final());
}

}  // namespace

// The checksum file that applies to the list, and what each row must hash to.
struct TPasteThread::TCheck {
  TChecksumSource Source;
  std::vector<std::string> Expected;  // per row, with STEM.sha256; empty: no line for it
  TCrcFile Crc;                       // with STEM.crc
  bool Complete = true;               // the list is the whole set, in order
  std::vector<std::string> Damaged;   // after Copy: the rows whose SHA-256 differs (names)
  std::vector<TUnusableFile> Unused;  // with STEM.crc: the .sha256 that could not be used
  bool Active() const { return Source.Kind != TChecksumSource::TKind::None; }
};

// The list held against its set before anything is rebuilt: the set's
// members come from STEM.sha256, else from the numbered run on disk
// (STEM.crc), else from the recovery files' own set.
struct TPasteThread::TScope {
  // The list is its set, in order, but for pieces missing on disk: those
  // are rebuilt into their places. Otherwise (a piece of the set on disk
  // left out, a row twice or out of order, a row the set lacks) the user is
  // asked first, and Yes joins the list as it is.
  bool Whole = true;
  std::string SetFile;  // the checksum or recovery file the set is known by
  std::vector<TListProblem> Problems;
  TLoadedChecksums Loaded;
  std::string Stem;
  bool HasRecovery = false;  // STEM.par2 or STEM.vol*.par2 beside the set
  // With the recovery files as the set's only description: every piece's
  // state by its slices (DescribeLeftOut).
  std::optional<TRecoveryAssessment> ByRecovery;
};

TPasteThread::TPasteThread(IWindowThread& window) : TWorkerThread(window) {}

TPasteThread::TScope TPasteThread::ScopeOfList() {
  TScope scope;
  scope.Stem = CommonSetOrigin(FFiles).Stem;
  if (scope.Stem.empty()) return scope;
  scope.Loaded = LoadChecksums(FFiles, System());
  const std::vector<std::string> parFiles = recovery::ParFilesOfSet(scope.Stem);
  scope.HasRecovery = !parFiles.empty();
  const auto exists = [this](const std::string& path) { return System().KindOf(path) == os::TKind::File; };
  TListCheck list;
  switch (scope.Loaded.Source.Kind) {
    case TChecksumSource::TKind::Sha256:
      list = CheckListAgainstSha256(FFiles, scope.Loaded.Sha256, exists);
      break;
    case TChecksumSource::TKind::Crc:
      list = CheckListAgainstRun(FFiles, exists);
      break;
    case TChecksumSource::TKind::None: {
      // A set a checksum file can't be used for (asked about as now) or
      // that has none: its recovery files' set, when one can be used.
      if (!scope.Loaded.Unusable.empty() || !scope.HasRecovery) return scope;
      const recovery::TParSet set = recovery::ReadParSet(parFiles, scope.Stem);
      if (!set.Usable()) return scope;
      TSha256File members;
      for (const recovery::TSourceFile& file : set.Files) members.Entries.push_back({file.Name, {}, 0});
      std::sort(members.Entries.begin(), members.Entries.end(),
                [](const TSha256Entry& a, const TSha256Entry& b) { return CompareByNumber(a.Name, b.Name) < 0; });
      list = CheckListAgainstSha256(FFiles, members, exists);
      scope.ByRecovery.emplace();  // filled by DescribeLeftOut
      scope.SetFile = parFiles.front();
      break;
    }
  }
  if (scope.SetFile.empty()) scope.SetFile = scope.Loaded.Source.Path;
  scope.Problems = std::move(list.Problems);
  scope.Whole = std::all_of(scope.Problems.begin(), scope.Problems.end(),
                            [](const TListProblem& p) { return p.Kind == TListProblem::TKind::Missing; });
  return scope;
}

// The state of each piece the list leaves out: on disk, damaged (by its
// SHA-256 line, or by its slices where the recovery files are the set's
// only description), missing and whether the recovery files could rebuild
// it. Nothing is rebuilt here.
void TPasteThread::DescribeLeftOut(TScope& scope) {
  using K = TListProblem::TKind;
  const std::string folder = FolderPart(scope.Stem);
  TProgressMeter progress(Window(), FDialog, 0, FProgressInterval);
  std::map<std::string, bool> known;  // the left-out pieces judged by their SHA-256
  if (scope.Loaded.Source.Kind == TChecksumSource::TKind::Sha256) {
    std::map<std::string, std::string> lines;
    for (const TSha256Entry& entry : scope.Loaded.Sha256.Entries) lines.emplace(entry.Name, entry.Hex);
    for (TListProblem& problem : scope.Problems) {
      if (problem.Kind != K::NotInList || Terminated()) continue;
      UpdateMessage(progress, Say(CheckingText, {problem.Name}));
      const bool intact = Sha256OfFile(folder + problem.Name) == lines[problem.Name];
      known[problem.Name] = intact;
      if (!intact) problem.Kind = K::Damaged;
    }
  }
  if (!scope.HasRecovery || Terminated()) return;
  // The recovery files' word: with a checksum file, the listed pieces are
  // taken as it will find them (whole) and the left-out ones as their
  // lines found them; alone, the slices judge every piece.
  recovery::TCheckPorts ports;
  ports.Stopped = [this] { return Terminated(); };
  ports.Checking = [this, &progress](const std::string& name) { UpdateMessage(progress, Say(CheckingText, {name})); };
  if (!scope.ByRecovery) {
    std::set<std::string> listed;
    for (const std::string& path : FFiles) listed.insert(FileNamePart(path));
    ports.Known = [listed, known](const std::string& name) -> std::optional<bool> {
      if (listed.count(name)) return true;
      if (const auto found = known.find(name); found != known.end()) return found->second;
      return std::nullopt;
    };
  }
  std::optional<TRecoveryAssessment> assessment = AssessRecovery(scope.Stem, ports, recovery::MaxSolvedAtOnce);
  if (!assessment) return;  // stopped
  const bool checked = assessment->Kind == TRecoveryAssessment::TKind::Checked;
  for (TListProblem& problem : scope.Problems) {
    if (problem.Kind == K::Missing) problem.Rebuildable = checked && assessment->Rebuildable;
    if (problem.Kind != K::NotInList || !checked) continue;
    for (const recovery::TFileCheck& file : assessment->Check.Files)
      if (file.Name == problem.Name && file.State == recovery::TFileState::Damaged) problem.Kind = K::Damaged;
  }
  if (scope.ByRecovery) scope.ByRecovery = std::move(assessment);
}

// A list that is not its whole set: one question names every left-out
// piece with its state; Yes joins exactly the list's rows in their order,
// nothing rebuilt or added, and a row found damaged is refused.
void TPasteThread::JoinPart(const TWhere& where, TScope& scope) {
  DescribeLeftOut(scope);
  if (Terminated()) return;
  if (!AskJoinAnyway(LeftOutQuestion(scope.SetFile, scope.Problems))) {
    std::vector<std::string> gone;
    for (const TListProblem& problem : scope.Problems)
      if (problem.Kind == TListProblem::TKind::NotOnDisk) gone.push_back(problem.Name);
    MarkRowsNamed(FFiles, gone, TRowMark::Missing, FMarkedRows);
    return;
  }
  FPartial = true;
  std::vector<std::string> damaged;
  if (scope.ByRecovery && scope.ByRecovery->Kind == TRecoveryAssessment::TKind::Checked) {
    // The slices have judged the listed pieces already.
    std::set<std::string> listed;
    for (const std::string& path : FFiles) listed.insert(FileNamePart(path));
    for (const recovery::TFileCheck& file : scope.ByRecovery->Check.Files)
      if (listed.count(file.Name) && file.State == recovery::TFileState::Damaged) damaged.push_back(file.Name);
  }
  if (damaged.empty()) damaged = JoinOnce(where, {});
  if (damaged.empty()) return;  // joined, or ended with the user told
  MarkRowsNamed(FFiles, damaged, TRowMark::Damaged, FMarkedRows);
  TellError(DamageReportText(damaged, {}));
}

os::TReadFile TPasteThread::OpenSource(const std::string& path) {
  const auto rebuilt = FRebuilt.find(FileNamePart(path));
  if (rebuilt != FRebuilt.end() && FolderPart(path) == FRebuiltFolder) return os::io::ReadBack(rebuilt->second);
  return os::TReadFile::Open(path);
}

// Rebuilds the pieces of the list's set that are missing on disk or in
// `damaged` from its recovery files, and puts the missing ones into the
// list in the set's order. Recovery files that can't be used go into
// `unusableRecovery`, for the check's question.
TPasteThread::TRebuildEnd TPasteThread::RebuildLostPieces(const std::set<std::string>& damaged,
                                                          const std::string& dataFolder,
                                                          std::vector<TUnusableFile>& unusableRecovery) {
  const std::string stem = CommonSetOrigin(FFiles).Stem;
  if (stem.empty() || recovery::ParFilesOfSet(stem).empty()) return TRebuildEnd::NoneRebuilt;
  recovery::TCheckPorts ports;
  ports.Stopped = [this] { return Terminated(); };
  TProgressMeter progress(Window(), FDialog, 0, FProgressInterval);
  UpdateMessage(progress, RebuildingText());
  progress.Flush();
  // With a STEM.sha256 beside the set, the pieces on disk are taken as whole
  // here and not read: the join checks each against its line as it copies
  // it, and a piece found damaged then is rebuilt in a second round
  // (Execute). The file only has to be there: when it can't be used, the
  // check asks about it or the .crc stands in for it. Without one, the
  // slices' checksums check every piece now.
  const bool trust = System().KindOf(stem + ".sha256") == os::TKind::File;
  std::optional<TJoinRebuild> rebuild;
  try {
    rebuild = RebuildForJoin(stem, damaged, trust, dataFolder, ports);
  } catch (const recovery::TRebuildMismatch& mismatch) {
    // RebuildForJoin checked every slice before it gave up: a file changed
    // meanwhile.
    TellError(RebuildMismatchText(mismatch.Name));
    return TRebuildEnd::Ended;
  }
  if (!rebuild) return TRebuildEnd::Ended;
  if (rebuild->Result == TJoinRebuild::TResult::NoRecovery) {
    unusableRecovery = UnusableRecoveryFiles(rebuild->Assessment);
    FOtherSets = OtherSetsText(rebuild->Assessment);
    return TRebuildEnd::NoneRebuilt;
  }
  if (rebuild->Result == TJoinRebuild::TResult::Conflict) {
    TellError(ConflictText(rebuild->Conflicts, stem));
    return TRebuildEnd::Ended;
  }
  if (rebuild->Result == TJoinRebuild::TResult::NotEnough) {
    std::vector<std::string> bad, missing;
    for (const recovery::TFileCheck& file : rebuild->Assessment.Check.Files) {
      if (file.State == recovery::TFileState::Damaged) bad.push_back(file.Name);
      if (file.State == recovery::TFileState::Missing || file.State == recovery::TFileState::Outside)
        missing.push_back(file.Name);
    }
    MarkRowsNamed(FFiles, bad, TRowMark::Damaged, FMarkedRows);
    MarkRowsNamed(FFiles, missing, TRowMark::Missing, FMarkedRows);
    TellError(DamageReportText(bad, missing) + "\r\n" + MoreRecoveryNeededText(rebuild->Assessment));
    return TRebuildEnd::Ended;
  }
  FRebuiltFolder = FolderPart(stem);
  for (auto& [name, data] : rebuild->Pieces) FRebuilt.insert_or_assign(name, std::move(data));
  FRebuiltNames = rebuild->Names;
  FOtherSets = OtherSetsText(rebuild->Assessment);
  // A rebuilt piece that the list lacks (it was missing on disk) takes its
  // place by its number, before the first row numbered after it: the list
  // is the set in order but for the missing pieces (ScopeOfList).
  std::set<std::string> listed;
  for (const std::string& path : FFiles) listed.insert(FileNamePart(path));
  for (const std::string& name : rebuild->Names) {
    if (listed.count(name)) continue;
    const std::string path = FRebuiltFolder + name;
    const auto after = std::find_if(FFiles.begin(), FFiles.end(), [&](const std::string& row) {
      return CompareByNumber(FileNamePart(row), name) > 0;
    });
    FFiles.insert(after, path);
  }
  return TRebuildEnd::Rebuilt;
}

void TPasteThread::AskIncompleteSet() {
  THiddenView hidden(*FDialog);
  FAnswer = FDialog->MessageBox(FMessage, Say(ConfirmCaption), MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2);
}

bool TPasteThread::AskJoinAnyway(const std::string& question) {
  FMessage = question;
  Synchronize([this] { AskIncompleteSet(); });
  return FAnswer == IDYES;
}

// A list that is one set with a checksum file beside it is checked: with
// STEM.sha256 each piece, with STEM.crc the whole. A set that the file says is
// incomplete, duplicated or out of order is joined only after the user's Yes,
// and so is one whose checksum files (or recovery files, `unusableRecovery`,
// where there is no checksum file to use) beside it can't be used.
bool TPasteThread::PrepareCheck(TCheck& check, const std::vector<TUnusableFile>& unusableRecovery) {
  const auto exists = [this](const std::string& path) {
    return FRebuilt.count(FileNamePart(path)) != 0 || System().KindOf(path) == os::TKind::File;
  };
  TLoadedChecksums loaded = LoadChecksums(FFiles, System());
  check.Source = loaded.Source;
  if (!check.Active()) {
    // Recovery files that can't be used are named as a checksum file is.
    loaded.Unusable.insert(loaded.Unusable.end(), unusableRecovery.begin(), unusableRecovery.end());
    if (loaded.Unusable.empty()) return true;  // no checksum file: nothing to check
    return AskJoinAnyway(UnusableChecksumQuestion(loaded.Unusable));
  }
  // The .crc is used in place of a .sha256 that can't be: the end box says so.
  check.Unused = loaded.Unusable;
  const bool byCrc = check.Source.Kind == TChecksumSource::TKind::Crc;
  if (byCrc) check.Crc = loaded.Crc;
  const TListCheck list = byCrc ? CheckListAgainstRun(FFiles, exists) : CheckListAgainstSha256(FFiles, loaded.Sha256, exists);
  check.Expected = list.Expected;
  check.Complete = list.Complete();
  if (check.Complete) return true;
  if (FPartial) {
    // The user has said Yes to this list (JoinPart). The .crc is of the
    // whole set: a part of it is joined unchecked.
    if (byCrc) check.Source = {};
    return true;
  }
  const bool joinAnyway = AskJoinAnyway(ListProblemsQuestion(FileNamePart(check.Source.Path), list.Problems));
  // The .crc is of the whole set: a part of it is joined unchecked.
  if (byCrc) check.Source = {};
  if (joinAnyway) return true;
  std::vector<std::string> gone;
  for (const TListProblem& problem : list.Problems)
    if (problem.Kind == TListProblem::TKind::NotOnDisk) gone.push_back(problem.Name);
  MarkRowsNamed(FFiles, gone, TRowMark::Missing, FMarkedRows);
  return false;
}

// Copies every source into the joined file; with a check, through the
// checksum stage. False after telling the user of damaged pieces (the joined
// data is then never used).
bool TPasteThread::Copy(os::TReplaceFile& joined, TCheck& check, TProgressMeter& progress) {
  // Every block counts and may end the join (Abort).
  const os::TCopied added = CopyProgress(progress);
  if (!check.Active()) {
    os::TCopyBuffer buffer;
    os::TCopyWay way = FCopyWay;
    for (const std::string& path : FFiles) {
      UpdateMessage(progress, Say(JoiningText, {FileNamePart(path)}));
      os::TReadFile source = OpenSource(path);
      os::CopyWhole(source, joined.Data(), buffer, way, added);
      if (Terminated()) return false;
    }
    return true;
  }
  const bool bySha256 = check.Source.Kind == TChecksumSource::TKind::Sha256;
  TChecksumOptions options = FChecksumOptions;
  options.Sha256 = bySha256;
  options.Crc32 = !bySha256;
  TChecksumPipeline stage(options);
  std::vector<std::string> damaged;
  bool anyDamage = false;
  std::size_t compared = 0;  // rows whose sum has been compared so far
  os::TCopyWay way = FCopyWay;
  for (std::size_t row = 0; row < FFiles.size(); ++row) {
    UpdateMessage(progress, Say(JoiningText, {FileNamePart(FFiles[row])}));
    // Once a piece is known damaged the rest are only hashed, so that the
    // user learns every damaged piece at once.
    while (bySha256 && !anyDamage && compared < row) {
      const auto sum = stage.PartDone(static_cast<std::int64_t>(compared));
      if (!sum) break;
      anyDamage = !check.Expected[compared].empty() && Sha256Hex(sum->Sha256) != check.Expected[compared];
      ++compared;
    }
    os::TReadFile source = OpenSource(FFiles[row]);
    // The kernel copies and the hashing threads read the joined bytes back:
    // about the CPU of the pool's read and write, but shared out between the
    // threads, where the pool left the copying thread the slowest (1 GiB of
    // 1457664-byte pieces on two cores: 0.66 s against 0.77 s, the hashing
    // alone 0.58 s). Where the kernel refuses, the pool.
    CopyHashed(source, anyDamage ? nullptr : &joined.Data(), std::nullopt, stage, static_cast<std::int64_t>(row), added,
               &way);
    stage.EndPart(static_cast<std::int64_t>(row));
    if (Terminated()) return false;
  }
  const TChecksums sums = stage.Finish();
  if (!bySha256) {
    if (sums.Size != *check.Crc.Size || sums.Crc32 != *check.Crc.Crc32) {
      TellError(CrcMismatchText(FileNamePart(check.Source.Path)));
      return false;
    }
    FCheckedLine = Crc32CheckedLine();
    if (!check.Unused.empty()) FCheckedLine += "\r\n" + UnusableLines(check.Unused);
    FChecked = TChecked::ByCrc;
    FUnusedChecksumFiles = check.Unused;
    return true;
  }
  for (std::size_t row = 0; row < FFiles.size(); ++row) {
    if (!check.Expected[row].empty() && Sha256Hex(sums.Parts[row].Sha256) != check.Expected[row]) {
      damaged.push_back(FileNamePart(FFiles[row]));
    }
  }
  check.Damaged = damaged;
  if (!damaged.empty()) return false;
  if (check.Complete) {
    FCheckedLine = Sha256CheckedLine(static_cast<std::int64_t>(FFiles.size()));
    FChecked = TChecked::BySha256;
  }
  return true;
}

// Where the joined data is written: the temporary folder when it is on the
// target's mount (the file is then only renamed), else the target's own
// folder, so the data is written once and never has to fit in a RAM-backed
// /tmp. Empty when there is no temporary folder (the user has been told).
TPasteThread::TWhere TPasteThread::TemporaryFolder(const std::string& target) {
  const auto temp = os::TempFolder();
  if (!temp) {
    // Named: a TMPDIR with a typing error is found at once.
    const std::string folder = os::TempFolderPath();
    TellError(folder.empty() ? Say(NoTempFolderText) : Say(NoTempFolderText) + "\n" + folder);
    return {};
  }
  std::string targetFolder = FolderPart(target);
  if (targetFolder.empty()) targetFolder.assign(1, '.');
  if (os::SameMount(*temp, targetFolder)) return {*temp, *temp, true};
  return {targetFolder, *temp, false};
}

// The joined file, its data made where `where` says. A temporary folder that
// takes no new file (read-only, closed) gives way to the target's own folder
// before a byte is written.
os::TReplaceFile TPasteThread::BeginJoined(const TWhere& where) {
  if (where.InTempFolder) {
    try {
      return os::TReplaceFile::Begin(FTargetFile, System(), where.Folder);
    } catch (const os::TFileError& e) {
      if (e.Path() != where.Folder) throw;
    }
  }
  try {
    return os::TReplaceFile::Begin(FTargetFile, System());
  } catch (const os::TFileError& e) {
    // The data of a target in a folder the user can't write is made in the
    // temporary folder: say so, as TMPDIR decides that folder.
    if (e.Path() != where.Temp) throw;
    throw os::TFileError(TempNotWritableText, e);
  }
}

// One join of the list: its check prepared (and asked about), the pieces
// copied into the joined file, and the target replaced. Returns the pieces
// found damaged by their SHA-256, the joined data dropped and nothing said
// yet; empty otherwise: joined (FSucceeded), or ended after telling the
// user why, or stopped.
std::vector<std::string> TPasteThread::JoinOnce(const TWhere& where,
                                                const std::vector<TUnusableFile>& unusableRecovery) {
  TCheck check;
  if (!PrepareCheck(check, unusableRecovery)) return {};
  os::TReplaceFile joined = BeginJoined(where);

  // Every row counts, a rebuilt piece at its rebuilt size: the copy counts
  // its bytes too, and the bar never passes its end.
  std::int64_t total = 0;
  for (const std::string& path : FFiles) {
    const auto rebuilt = FRebuilt.find(FileNamePart(path));
    total += rebuilt != FRebuilt.end() && FolderPart(path) == FRebuiltFolder
                 ? os::io::ReadBack(rebuilt->second).Size()
                 : std::max<std::int64_t>(0, FileSizeOf(path));
  }
  TProgressMeter progress(Window(), FDialog, total, FProgressInterval);
  bool copied = false;
  try {
    copied = Copy(joined, check, progress);
  } catch (const TStopRequested&) {
    return {};  // Abort: the joined data is dropped, the target untouched
  }
  if (!copied) return Terminated() ? std::vector<std::string>() : check.Damaged;
  // Shown at once: replacing an existing target waits for the disk.
  UpdateMessage(progress, Say(SavingText, {FileNamePart(FTargetFile)}));
  progress.Flush();
  // A stop asked for during the check or this line still leaves the target.
  if (Terminated()) return {};
  joined.Commit();
  const auto addLine = [this](const std::string& line) {
    if (!line.empty()) FCheckedLine += (FCheckedLine.empty() ? "" : "\r\n") + line;
  };
  if (!FRebuiltNames.empty()) addLine(RebuiltText(FRebuiltNames));
  addLine(FOtherSets);
  if (FPartial) addLine(NotWholeSetLine());
  FSucceeded = true;
  return {};
}

void TPasteThread::Execute() {
  FSucceeded = false;
  FCheckedLine.clear();
  FChecked = TChecked::Unchecked;
  FUnusedChecksumFiles.clear();
  FMarkedRows.clear();
  FRebuilt.clear();
  FRebuiltNames.clear();
  FPartial = false;
  FOtherSets.clear();
  // The temporary folder first: no question about the set when the join
  // can't happen anyway.
  const TWhere where = TemporaryFolder(os::FollowLink(FTargetFile));
  if (where.Folder.empty()) return;
  // The list or the whole set, never a mix: a list that is not its set
  // (but for pieces missing on disk) is asked about before anything is
  // rebuilt, and joined as it is.
  TScope scope = ScopeOfList();
  if (!scope.Whole) {
    JoinPart(where, scope);
    return;
  }
  // Pieces missing on disk are rebuilt before the check, so that the list
  // is whole and no question is asked about them.
  std::vector<TUnusableFile> unusableRecovery;
  if (RebuildLostPieces({}, where.Folder, unusableRecovery) == TRebuildEnd::Ended) return;
  std::vector<std::string> damaged = JoinOnce(where, unusableRecovery);
  if (damaged.empty()) return;  // joined, or ended with the user told
  // Damaged pieces found by their SHA-256 are rebuilt once (those rebuilt
  // already are not), and the list is joined once more.
  std::set<std::string> toRebuild(damaged.begin(), damaged.end());
  for (const std::string& name : FRebuiltNames) toRebuild.erase(name);
  if (!toRebuild.empty()) {
    const TRebuildEnd again = RebuildLostPieces(toRebuild, where.Folder, unusableRecovery);
    if (again == TRebuildEnd::Ended) return;
    if (again == TRebuildEnd::Rebuilt) {
      damaged = JoinOnce(where, unusableRecovery);
      if (damaged.empty()) return;
    }
  }
  MarkRowsNamed(FFiles, damaged, TRowMark::Damaged, FMarkedRows);
  TellError(DamageReportText(damaged, {}));
}

}  // namespace tavrin
