// An exclusive lock on a project folder, held for the life of a run: two
// runs of one project would overwrite each other's result files.
#pragma once

#include <string>
#include <string_view>

namespace tavo {

// The lock file of a folder, which holds the process number of its holder.
inline constexpr std::string_view folder_lock_file = "tavo.lock";

class FolderLock {
public:
    // Locks `folder` (a path ending with its separator) through its lock
    // file. Raises an InputError naming the folder and the process holding
    // it when another process does, or naming the lock file when it cannot be
    // made.
    static FolderLock acquire(std::string_view folder);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&&) = delete;
    FolderLock(const FolderLock&) = delete;
    // Empties the lock file and releases the lock.
    ~FolderLock();

private:
    explicit FolderLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

}  // namespace tavo
