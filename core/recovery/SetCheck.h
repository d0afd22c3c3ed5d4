#pragma once
// A set's files on disk held against its PAR2 data: which files are intact,
// damaged or missing, and which of their slices can still be used.
//
// Each slice is checked against its CRC-32 and, unless told otherwise, its
// MD5 (both of the slice padded with zeros to the slice size); a file of one
// slice by its own MD5 and length, so that no padding is hashed, and a
// slice the file on disk does not hold is lost unread: the work is bounded
// by the bytes read, whatever slice size the set declares. Where
// another source has already judged a file (its SHA-256 in STEM.sha256),
// the caller says so: an intact file is not read again, and the slices of a
// damaged one are located by their CRC-32 alone.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "recovery/ParRead.h"

namespace tavrin::recovery {

enum class TFileState {
  Intact,
  Damaged,  // on disk, but some slice or its length differs
  Missing,  // not on disk (or not a file that can be read)
  Outside,  // its name is no piece of the set: never looked for
};

struct TFileCheck {
  std::string Name;  // as the set names it
  std::string Path;  // in the set's folder; empty for Outside
  TFileState State = TFileState::Missing;
  std::vector<bool> GoodSlices;  // for each of its slices: present and whole
};

struct TSetCheck {
  std::vector<TFileCheck> Files;  // in the order of TParSet::Files
  std::vector<std::uint32_t> Lost;  // the input slices lost, their places in the set, ascending
  std::size_t RecoverySlices = 0;
  // How many more recovery slices a rebuild needs (0: enough of them).
  std::size_t MoreNeeded() const { return Lost.size() > RecoverySlices ? Lost.size() - RecoverySlices : 0; }
};

struct TCheckPorts {
  // What another source knows of the file named so: nullopt when nothing,
  // true intact, false damaged.
  std::function<std::optional<bool>(const std::string& name)> Known;
  std::function<void(std::int64_t bytes)> Progress;
  std::function<void(const std::string& name)> Checking;  // before each file is read
  std::function<bool()> Stopped;  // asked between slices and files
};

// `set` must be Complete(); `folder` holds the set (with its separator at
// the end, or empty for the current folder). nullopt when stopped. Throws
// TFileError for a file that can be opened but not read.
std::optional<TSetCheck> CheckSet(const TParSet& set, const std::string& folder, const TCheckPorts& ports = {});

}  // namespace tavrin::recovery
