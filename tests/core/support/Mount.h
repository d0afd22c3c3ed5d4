#pragma once
// File systems mounted for one test (root only): a size-limited tmpfs, or a
// disk image on a loop device (ext4, FAT). Unmounted, and the loop device
// freed, when the object goes, on every path of the test.

#include <memory>
#include <string>

namespace tavrin::test {

class TMount {
public:
  // A tmpfs of `size` ("1m") at `folder` (made when missing). Null when it
  // can't be mounted here, with the reason in `why`.
  static std::unique_ptr<TMount> Tmpfs(const std::string& folder, const std::string& size, std::string& why);

  // A new image file of `megabytes` with a file system of `type` ("ext4",
  // "vfat" or "xfs", which wants 300 MiB or more), mounted at `folder`. FAT goes through the kernel where it has
  // the driver, else through FUSE (fusefat).
  static std::unique_ptr<TMount> NewImage(const std::string& image, const std::string& type, int megabytes,
                                          const std::string& folder, const std::string& options, std::string& why);
  // An existing ext4 image, mounted at `folder`.
  static std::unique_ptr<TMount> Image(const std::string& image, const std::string& folder,
                                       const std::string& options, std::string& why);
  // An image NewImage made and Unmount let go, mounted again at `folder` as
  // NewImage mounts one of `type`.
  static std::unique_ptr<TMount> Again(const std::string& image, const std::string& type, const std::string& folder,
                                       std::string& why);

  // Unmounts it now. A FUSE file system's daemon writes the image until it
  // ends: waited for (up to a minute), so that the image is whole after.
  // False when it could not be unmounted or the daemon did not end.
  bool Unmount();

  ~TMount();
  TMount(const TMount&) = delete;
  TMount& operator=(const TMount&) = delete;

  const std::string& Folder() const { return FFolder; }
  const std::string& Type() const { return FType; }  // "tmpfs", "ext4", "xfs", "vfat" or "fuse.fusefat"
  // Mounts it again with `options` ("ro"). False when refused.
  bool Remount(const std::string& options);

private:
  TMount(std::string folder, std::string type) : FFolder(std::move(folder)), FType(std::move(type)) {}
  std::string FFolder;
  std::string FType;
  int FDaemon = 0;       // the FUSE daemon's process, where there is one
  bool FMounted = true;  // until Unmount
};

}  // namespace tavrin::test
