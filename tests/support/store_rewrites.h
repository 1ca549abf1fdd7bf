// Counts the rewrites of the preferences store as the file system reports them.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace pelmora::test {

// Counts the times the store file is replaced, as the file system reports them: every rewrite
// ends with a rename onto the store's name.
class StoreRewrites {
public:
    explicit StoreRewrites(const std::filesystem::path& storeFile)
        : name_(storeFile.filename().string()), fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        std::filesystem::create_directories(storeFile.parent_path());
        inotify_add_watch(fd_, storeFile.parent_path().c_str(), IN_MOVED_TO);
    }
    ~StoreRewrites() { close(fd_); }
    StoreRewrites(const StoreRewrites&) = delete;
    StoreRewrites& operator=(const StoreRewrites&) = delete;

    // The rewrites since the last call. The events are queued before the rename returns.
    int Take() {
        int count = 0;
        alignas(inotify_event) char buf[4096];
        ssize_t n = 0;
        while ((n = read(fd_, buf, sizeof buf)) > 0) {
            for (ssize_t at = 0; at < n;) {
                inotify_event event{};
                std::memcpy(&event, buf + at, sizeof event);
                if (event.len > 0 && name_ == buf + at + sizeof event)
                    ++count;
                at += static_cast<ssize_t>(sizeof event + event.len);
            }
        }
        return count;
    }

private:
    std::string name_;
    int fd_;
};

} // namespace pelmora::test
