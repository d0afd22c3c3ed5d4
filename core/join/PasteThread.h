#pragma once
// The join worker. It takes all its inputs in its fields before Start(),
// touches no window, and reaches the user only through its FDialog.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "checks/ChecksumSource.h"
#include "workers/WorkerThread.h"
#include "join/RowMarks.h"
#include "platform/Replace.h"

namespace tavrin {

// Joins FFiles, in order, into FTargetFile. The joined data is written once,
// into a file without a name on the target's mount (in the temporary folder
// when it is on that mount and takes a new file, else beside the target), which
// then takes the target's place (Replace.h): an existing target holds its
// old bytes or all the new ones, also after a power loss, and keeps its
// owner, permissions and attributes.
class TPasteThread : public TWorkerThread {
public:
  explicit TPasteThread(IWindowThread& window);

  std::string FTargetFile;
  std::vector<std::string> FFiles;

  // Result, after a join that succeeded: the end box's further lines. What a
  // checked join of the whole set checked (with STEM.crc, also the .sha256
  // that could not be used, which the .crc stood in for), then the pieces
  // rebuilt from the recovery files and the recovery files of another set
  // passed over, or that the file is not the whole set; empty when there
  // is none of these.
  std::string FCheckedLine;
  // The same as values, for the console's summary line: how the pieces
  // were checked, the checksum files that could not be used (with STEM.crc
  // standing in for STEM.sha256), and the pieces rebuilt from the recovery
  // files (names, in the set's order).
  enum class TChecked { Unchecked, BySha256, ByCrc };
  TChecked FChecked = TChecked::Unchecked;
  std::vector<TUnusableFile> FUnusedChecksumFiles;
  // Result: after a join refused for damaged pieces, or for rows no longer
  // on disk, those rows (for the list to mark).
  std::vector<TMarkedRow> FMarkedRows;
  // Result: the names of the pieces rebuilt from the recovery files into
  // the joined data (the pieces on disk are not touched).
  const std::vector<std::string>& RebuiltPieces() const { return FRebuiltNames; }
  // The question's text goes in FMessage, its answer comes back in FAnswer.
  int FAnswer = 0;

  // The window-thread side of the question about an incomplete set (or one
  // whose checksum files can't be used).
  void AskIncompleteSet();

protected:
  void Execute() override;

private:
  struct TWhere {
    std::string Folder;          // empty after telling the user there is no temporary folder
    std::string Temp;            // the temporary folder (TMPDIR)
    bool InTempFolder = false;   // Folder is Temp, not the target's own
  };
  TWhere TemporaryFolder(const std::string& target);
  os::TReplaceFile BeginJoined(const TWhere& where);
  // Asks `question` (default No) and returns whether the user said Yes.
  bool AskJoinAnyway(const std::string& question);
  struct TCheck;
  bool PrepareCheck(TCheck& check, const std::vector<TUnusableFile>& unusableRecovery);
  bool Copy(os::TReplaceFile& joined, TCheck& check, TProgressMeter& progress);
  std::vector<std::string> JoinOnce(const TWhere& where, const std::vector<TUnusableFile>& unusableRecovery);
  // The list held against its set before anything is rebuilt (Execute).
  struct TScope;
  TScope ScopeOfList();
  void DescribeLeftOut(TScope& scope);
  void JoinPart(const TWhere& where, TScope& scope);
  // A list that leaves out pieces of its set on disk, joined after the
  // user's Yes: exactly its rows, nothing rebuilt or added.
  bool FPartial = false;
  std::string FOtherSets;  // recovery files of another set passed over (OtherSetsText)
  // The pieces rebuilt from the recovery files (JoinRebuild.h), read in
  // place of those on disk; opened by name otherwise.
  std::map<std::string, os::TNewFile> FRebuilt;
  std::string FRebuiltFolder;
  std::vector<std::string> FRebuiltNames;
  os::TReadFile OpenSource(const std::string& path);
  enum class TRebuildEnd {
    NoneRebuilt,  // no recovery files, none that can be used, or nothing lost
    Rebuilt,      // the list holds the rebuilt pieces in their places
    Ended,        // stopped, or the user was told why not: the join ends
  };
  TRebuildEnd RebuildLostPieces(const std::set<std::string>& damaged, const std::string& dataFolder,
                                std::vector<TUnusableFile>& unusableRecovery);
};

}  // namespace tavrin
