#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/text_file.h"

namespace tavo {

namespace {

std::string contents_of(int descriptor) {
    std::string text;
    char buffer[64];
    for (off_t offset = 0;;) {
        const ssize_t count = ::pread(descriptor, buffer, sizeof buffer, offset);
        if (count <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(count));
        offset += count;
    }
}

// The process number the holder wrote; it writes it right after taking the
// lock, so an empty file is read again for a moment.
std::string holder_of(int descriptor) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const std::string text = contents_of(descriptor);
        if (!text.empty() && text.back() == '\n') return text.substr(0, text.size() - 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "unknown";
}

}  // namespace

FolderLock FolderLock::acquire(std::string_view folder) {
    const std::string path = native_path(std::string(folder) + std::string(folder_lock_file));
    // A link planted in the place of the lock file is not followed: the run
    // would write its process number into the file it points to (or create
    // it). O_NOFOLLOW fails with ELOOP on a link, dangling or not.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor < 0 && errno == ELOOP)
        throw InputError(path + ": the lock file is a symbolic link; a run writes no file through a link (remove it)");
    if (descriptor < 0)
        throw InputError(path + ": cannot create the lock file of the project folder (" + std::strerror(errno) + ")");
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const std::string holder = error == EWOULDBLOCK ? holder_of(descriptor) : std::string();
        ::close(descriptor);
        if (error != EWOULDBLOCK)
            throw InputError(path + ": cannot lock the project folder (" + std::strerror(error) + ")");
        throw InputError(native_path(folder) + ": the project folder is in use by another run (process " + holder +
                         ", which holds its lock file " + std::string(folder_lock_file) + ")");
    }
    const std::string holder = std::to_string(::getpid()) + "\n";
    if (::ftruncate(descriptor, 0) != 0 || ::pwrite(descriptor, holder.data(), holder.size(), 0) < 0) {
        const int error = errno;
        ::close(descriptor);
        throw InputError(path + ": cannot write the lock file of the project folder (" + std::strerror(error) + ")");
    }
    return FolderLock(descriptor);
}

FolderLock::FolderLock(FolderLock&& other) noexcept : descriptor_(other.descriptor_) { other.descriptor_ = -1; }

FolderLock::~FolderLock() {
    if (descriptor_ < 0) return;
    // The file stays (removing it would let a third run lock a new file while
    // a second waits on the old one); emptied, it names no holder.
    if (::ftruncate(descriptor_, 0) != 0) {
        // A lock file left holding a number names a process that has ended: harmless.
    }
    ::close(descriptor_);
}

}  // namespace tavo
