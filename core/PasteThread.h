#pragma once
// The join worker. It takes all its inputs in its fields before Start(),
// touches no window, and reaches the user only through its FDialog.

#include <string>
#include <vector>

#include "WorkerThread.h"

namespace tavrin {

// Joins FFiles, in order, into FTargetFile. The joined data is written once,
// into a file without a name in the target's file system (in the temporary
// folder when it shares that file system, else beside the target), which
// then takes the target's place (Replace.h): an existing target holds its
// old bytes or all the new ones, also after a power loss, and keeps its
// owner, permissions and attributes.
class TPasteThread : public TWorkerThread {
public:
  explicit TPasteThread(IWindowThread& window);

  std::string FTargetFile;
  std::vector<std::string> FFiles;

protected:
  void Execute() override;

private:
  struct TWhere {
    std::string Folder;          // empty after telling the user there is no temporary folder
    bool InTempFolder = false;   // the temporary folder (TMPDIR), not the target's own
  };
  TWhere TemporaryFolder(const std::string& target);
};

}  // namespace tavrin
