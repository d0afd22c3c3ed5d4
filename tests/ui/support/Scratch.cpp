/*
 * Provides a per-test temporary folder, with helpers that write, read and generate file contents;
 * failures come back as empty or false results, except MakeFile, which aborts.
 */
#include "Scratch.h"

#include <filesystem>
#include <system_error>
#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <cstdio>

namespace tavrin::test {

TScratch::~TScratch() {
  std::error_code ignored;
  // The error code keeps remove_all from throwing, and any failure to delete is ignored.
  if (FDir.isValid()) std::filesystem::remove_all(FDir.path().toStdString(), ignored);
}

QString TScratch::MakeFile(const QString& name, const QByteArray& bytes) const {
  const QString path = PathOf(name);
  if (!WriteFile(path, bytes)) qFatal("cannot write %s", qPrintable(path));
  return path;
}

QString TScratch::MakeSample(const QString& name, qint64 size) const { return MakeFile(name, SampleBytes(size)); }

QString TScratch::MakeFolder(const QString& name) const {
  // If mkdir fails, for example because the name already exists, the result is an empty string.
  return QDir(Path()).mkdir(name) ? PathOf(name) : QString();
}

QByteArray TScratch::SampleBytes(qint64 size) {
  QByteArray bytes(size, Qt::Uninitialized);
  // The byte at index i is computed from i. For example, i=1 gives 7, and i=251 gives
  // (1757+1)&0xFF = 222.
  for (qint64 i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 251) & 0xFF);
  return bytes;
}

bool TScratch::WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // Each step runs only if the previous one succeeded. A short write or a failed flush makes the
  // result false.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

bool TScratch::WriteNative(const std::string& path, const QByteArray& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file) ==
                       static_cast<std::size_t>(bytes.size());
  // fclose runs even after a short write, so the file is always closed. The result is true only if
  // both the write and the close succeeded.
  return std::fclose(file) == 0 && written;
}

QByteArray TScratch::ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  return file.readAll();
}

}  // namespace tavrin::test
