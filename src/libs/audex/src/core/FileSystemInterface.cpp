/*
 * Publishes one process-wide file system pointer through an atomic; ownership stays with the
 * caller, and it is null until set.
 */
#include "audex/core/FileSystemInterface.h"

#include <atomic>

namespace audex {
namespace {
std::atomic<FileSystemInterface*> gInstance{nullptr};
}

FileSystemInterface* FileSystemInterface::GetInstance() { return gInstance.load(std::memory_order_acquire); }

void FileSystemInterface::SetInstance(FileSystemInterface* instance)
{
    gInstance.store(instance, std::memory_order_release);
}

} // namespace audex
