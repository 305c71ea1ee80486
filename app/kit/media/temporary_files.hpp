#pragma once
// Files a worker makes for itself (conversions, shrunk videos): removed when
// the holder goes, on every path, whoever is left to care.
#include <QFile>
#include <QString>
#include <vector>

namespace tavrin_app {

class TemporaryFiles {
 public:
  TemporaryFiles() = default;
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;
  ~TemporaryFiles() {
    for (const auto& path : paths_) QFile::remove(path);
  }
  void add(const QString& path) { paths_.push_back(path); }
  // Removes `path` at once when it is one of these; anything else stays.
  void removeNow(const QString& path) {
    if (std::erase(paths_, path) > 0) QFile::remove(path);
  }

 private:
  std::vector<QString> paths_;
};

// One file that several holders may keep (a task and the model that may keep
// it for a retry): removed when the last one lets go.
class OwnedFile {
 public:
  explicit OwnedFile(QString path) : path_(std::move(path)) {}
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  ~OwnedFile() { QFile::remove(path_); }
  const QString& path() const { return path_; }

 private:
  QString path_;
};

}  // namespace tavrin_app
