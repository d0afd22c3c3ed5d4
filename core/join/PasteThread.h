#pragma once
// The join worker. It takes all its inputs in its fields before Start(),
// touches no window, and reaches the user only through its FDialog.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "checks/ChecksumSource.h"
#include "join/RowMarks.h"
#include "workers/WorkerThread.h"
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

  // Result: after a checked join of a complete set, what was checked (for
  // the end box's second line), and the checksum file that could not be
  // used in place of the one that was; empty otherwise.
  std::string FCheckedLine;
  // Result: after a join refused for damaged pieces, or for rows no longer
  // on disk, those rows (for the list to mark).
  std::vector<TMarkedRow> FMarkedRows;
  int FAnswer = 0;

  // The window-thread side of the question about an incomplete set.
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
  struct TCheck;
  bool PrepareCheck(TCheck& check);
  bool Copy(os::TReplaceFile& joined, TCheck& check, TProgressMeter& progress);
  // The pieces rebuilt from the recovery files (JoinRepair.h), read in
  // place of those on disk; opened by name otherwise.
  std::map<std::string, os::TNewFile> FRebuilt;
  std::string FRebuiltFolder;
  std::vector<std::string> FRebuiltNames;
  // The set's recovery files when none can be used (from the first Repair).
  std::vector<TUnusableFile> FUnusableRecovery;
  os::TReadFile OpenSource(const std::string& path);
  bool Repair(const std::set<std::string>& damaged, const std::string& dataFolder, bool& rebuiltAny);
};

}  // namespace tavrin
