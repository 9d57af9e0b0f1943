/*
 * Builds one lock path from the runtime folder, the program name and the numeric user id, so each
 * user gets a separate lock; claim tries that lock once and does not wait.
 */
#include "platform/single_instance.h"

#include "platform/handheld_sync.h"
#include "platform/places.h"

#include <QLockFile>

#include <unistd.h>

namespace tvx {

SingleInstance::SingleInstance(const QString& name) {
  // A name that isSafePathComponent rejects leaves lock_ null, and claim then returns false.
  if (HandheldSync::isSafePathComponent(name))
    lock_ = std::make_unique<QLockFile>(Places::runtimeFolder() + QStringLiteral("/tarvix-") +
                                        name + QLatin1Char('-') + QString::number(::getuid()) +
                                        QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim() {
  if (!lock_)
    return false;
  if (lock_->isLocked())
    return true;
  // A lock whose holder no longer runs is removed by tryLock itself.
  lock_->setStaleLockTime(0);
  return lock_->tryLock(0);
}

}  // namespace tvx
