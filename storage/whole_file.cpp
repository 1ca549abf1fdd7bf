#include "storage/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#else
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pelmora {

std::string SizeLimitText(std::size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

namespace {

// A read that took one byte more than the limit found a file that goes on past it.
FileRead Bounded(FileRead r, std::size_t maxBytes) {
    if (r.text.size() > maxBytes) {
        r.tooLarge = true;
        r.text.clear();
        r.error = "the file is larger than " + SizeLimitText(maxBytes) +
                  ", the most such a file may hold; none of it was used";
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace

#ifdef _WIN32

bool WriteFully(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const int n = _write(fd, data, static_cast<unsigned>(size));
        if (n < 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

FileRead ReadWholeFile(const std::string& path, std::size_t maxBytes) {
    FileRead r;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        r.missing = true;
        r.error = std::strerror(ENOENT);
        return r;
    }
    if (!std::filesystem::is_regular_file(status)) {
        r.notRegular = true;
        r.error =
            std::filesystem::is_directory(status) ? std::strerror(EISDIR) : "Not a regular file";
        return r;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.error = std::strerror(errno);
        return r;
    }
    r.text.resize(maxBytes + 1);
    in.read(r.text.data(), static_cast<std::streamsize>(r.text.size()));
    r.text.resize(static_cast<std::size_t>(in.gcount()));
    return Bounded(std::move(r), maxBytes);
}

namespace {

// The volume and file id of what `path` names, its link followed or not; none when it cannot
// be opened.
std::optional<std::array<DWORD, 3>> FileIdOf(const std::string& path, bool follow) {
    const HANDLE h = CreateFileW(
        std::filesystem::path(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool got = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!got)
        return std::nullopt;
    return std::array<DWORD, 3>{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

} // namespace

bool SaveWouldReplace(const std::string& output, const std::string& input, LinkUnderName link) {
    const auto out = FileIdOf(output, link == LinkUnderName::Follow);
    return out && out == FileIdOf(input, true);
}

std::string SaveFileAtomically(const std::string& path, const std::string& text,
                               LinkUnderName link) {
    std::error_code ec;
    const auto status = link == LinkUnderName::Follow ? std::filesystem::status(path, ec)
                                                      : std::filesystem::symlink_status(path, ec);
    // A link that is not followed is not looked into: it is replaced, whatever it leads to.
    const bool replacesFile =
        std::filesystem::exists(status) && !std::filesystem::is_symlink(status);
    if (replacesFile && !std::filesystem::is_regular_file(status))
        return std::filesystem::is_directory(status) ? std::strerror(EISDIR)
                                                     : "Not a regular file; it was left alone";
    // A file marked read-only is kept, as a copy would keep it.
    if (replacesFile && (status.permissions() & std::filesystem::perms::owner_write) ==
                            std::filesystem::perms::none)
        return std::string(std::strerror(EACCES)) + ": the file is read-only";
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            const std::string error = std::strerror(errno);
            std::filesystem::remove(temp, ec);
            return error;
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return ec.message();
    }
    return {};
}

#else

namespace {

// What a file that is not a regular one is, in the words of the system's own messages.
std::string NotRegular(mode_t mode) {
    if (S_ISDIR(mode))
        return std::strerror(EISDIR);
    if (S_ISFIFO(mode))
        return "Is a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "Is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "Is a socket, not a regular file";
    return "Not a regular file";
}

std::string ErrnoText() {
    return std::strerror(errno);
}

// The new file of a save: ".NAME.XXXXXX" beside NAME, as mkstemp fills it in.
bool IsTemporaryOf(const std::string& entry, const std::string& base) {
    const std::string prefix = "." + base + ".";
    if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(
        entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        });
}

// A save that was killed before its rename leaves its new file behind. Such files of ours go
// with the next save of the same file; one a save is still writing is locked and stays.
void RemoveLeftovers(const std::string& dir, const std::string& base) {
    DIR* folder = opendir(dir.c_str());
    if (!folder)
        return;
    while (const dirent* e = readdir(folder)) {
        const std::string name = e->d_name;
        if (!IsTemporaryOf(name, base))
            continue;
        const std::string path = dir + name;
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(path.c_str());
        close(fd);
    }
    closedir(folder);
}

// Why a regular file may not be replaced, or empty. Renaming over a file needs only the right
// to write its folder; the file's own permission says whether its owner means it to be kept, as
// it does for a copy. Root may write any file, so for root the bits alone decide.
std::string WriteRefusal(const std::string& path, const struct stat& st) {
    const bool noWriteBit = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    if (geteuid() == 0
            ? noWriteBit
            : faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return std::string(std::strerror(EACCES)) +
               (noWriteBit ? ": the file is read-only" : ": the file is read-only for this user");
    return {};
}

} // namespace

bool SaveWouldReplace(const std::string& output, const std::string& input, LinkUnderName link) {
    struct stat out {
    }, in{};
    const int got =
        link == LinkUnderName::Follow ? stat(output.c_str(), &out) : lstat(output.c_str(), &out);
    return got == 0 && stat(input.c_str(), &in) == 0 && out.st_dev == in.st_dev &&
           out.st_ino == in.st_ino;
}

bool WriteFully(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

FileRead ReadWholeFile(const std::string& path, std::size_t maxBytes) {
    FileRead r;
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        r.missing = errno == ENOENT;
        r.error = ErrnoText();
        return r;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0)
        r.error = ErrnoText();
    else if ((r.notRegular = !S_ISREG(st.st_mode)))
        r.error = NotRegular(st.st_mode);
    if (!r.error.empty()) {
        close(fd);
        return r;
    }
    // One byte more than the limit tells whether the file goes on.
    char buf[8192];
    bool failed = false;
    while (r.text.size() <= maxBytes) {
        const std::size_t want = std::min(sizeof buf, maxBytes + 1 - r.text.size());
        const ssize_t n = read(fd, buf, want);
        if (n > 0) {
            r.text.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            r.error = ErrnoText();
            failed = true;
            break;
        }
    }
    close(fd);
    if (failed) {
        r.text.clear();
        return r;
    }
    return Bounded(std::move(r), maxBytes);
}

std::string SaveFileAtomically(const std::string& path, const std::string& text,
                               LinkUnderName link) {
    std::string target = path;
    const bool follow = link == LinkUnderName::Follow;
    struct stat st {};
    const bool exists = (follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) == 0;
    // A link that is not followed is not looked into: it is replaced, whatever it leads to.
    const bool replacesFile = exists && !S_ISLNK(st.st_mode);
    if (replacesFile && !S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? NotRegular(st.st_mode)
                                   : NotRegular(st.st_mode) + "; it was left alone";
    if (replacesFile)
        if (std::string refused = WriteRefusal(path, st); !refused.empty())
            return refused;
    // Renaming over a symbolic link would replace the link, not the file it leads to.
    struct stat linkStat {};
    if (follow && exists && lstat(path.c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode)) {
        char resolved[PATH_MAX];
        if (!realpath(path.c_str(), resolved))
            return ErrnoText();
        target = resolved;
    }
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    RemoveLeftovers(slash == std::string::npos ? "./" : dir, base);
    std::string temp = dir + (slash == std::string::npos ? "/." : ".") + base + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return ErrnoText();
    // Held until the file is renamed or removed: the mark of a save still at work.
    (void)flock(fd, LOCK_EX);
    // mkstemp makes the file private; give it the old file's mode, or what a new file gets.
    mode_t mode = 0;
    if (replacesFile) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    std::string error;
    if (fchmod(fd, mode) != 0 || !WriteFully(fd, text.data(), text.size()) || fsync(fd) != 0)
        error = ErrnoText();
    if (close(fd) != 0 && error.empty())
        error = ErrnoText();
    if (error.empty() && rename(temp.c_str(), target.c_str()) != 0)
        error = ErrnoText();
    if (!error.empty()) {
        unlink(temp.c_str());
        return error;
    }
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return {};
}

#endif

} // namespace pelmora
