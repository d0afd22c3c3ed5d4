#pragma once
// The window tests' one scratch folder: a new folder for a test, removed with
// everything in it when the test ends, and the files the tests put in it.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <string>

namespace tavrin::test {

class TScratch {
public:
  TScratch() = default;
  // Removes the folder through its native name, so that files under names
  // that are no UTF-8 (which QTemporaryDir can't name) go too.
  ~TScratch();
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;

  bool IsValid() const { return FDir.isValid(); }
  QString Path() const { return FDir.path(); }
  // The path of `name` in the folder (which need not exist).
  QString PathOf(const QString& name) const { return FDir.filePath(name); }

  // A file of `bytes` in the folder; returns its path. A file that can't be
  // written ends the test program (a fault of the machine, not of the test).
  QString MakeFile(const QString& name, const QByteArray& bytes) const;
  // A file of `size` bytes of SampleBytes.
  QString MakeSample(const QString& name, qint64 size) const;
  // A folder in the folder; returns its path, or an empty text.
  QString MakeFolder(const QString& name) const;

  // `size` bytes that differ from position to position, so a piece cut at a
  // wrong offset never matches.
  static QByteArray SampleBytes(qint64 size);
  static bool WriteFile(const QString& path, const QByteArray& bytes);
  // The same under a native path: bytes, any of them, also those that are no
  // UTF-8 and have no QString that gives them back.
  static bool WriteNative(const std::string& path, const QByteArray& bytes);
  static QByteArray ReadFile(const QString& path);  // "<unreadable>" when it can't be read

private:
  QTemporaryDir FDir;
};

}  // namespace tavrin::test
