#pragma once
// Lets one copy of a program run per user: the first copy holds a lock file named after the
// program in the user's runtime folder; a lock left by a copy that died is taken over.
#include <QString>

#include <memory>

class QLockFile;

namespace tvx {

class SingleInstance {
 public:
  explicit SingleInstance(const QString& name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this is the only running copy; it stays so until this object is destroyed.
  bool claim();

 private:
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace tvx
