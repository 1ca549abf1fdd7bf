// Whole small files in and out, for the settings files and the preferences store. Reading
// never waits on a named pipe or a device and never takes more than it was asked for; saving
// writes a new file beside the old one and replaces it only once every byte is on disk.
#pragma once

#include <cstddef>
#include <string>

namespace pelmora {

struct FileRead {
    bool ok = false;
    bool missing = false;    // no file of that name
    bool tooLarge = false;   // the file holds more than the limit: refused, text left empty
    bool notRegular = false; // a folder, a named pipe, a device or a socket: refused unread
    std::string text;
    std::string error; // the system's description when not ok, e.g. "Is a directory"
};

// Reads a regular file of at most maxBytes whole. A longer one is refused, with the limit in
// the description, so that nothing ever acts on the first part of a file that goes on. Anything
// else (a folder, a named pipe, a device, a socket) is refused unread with a description of
// what it is.
FileRead ReadWholeFile(const std::string& path, std::size_t maxBytes);

// "4 MiB", "1 KiB", "100 bytes": a file size limit as messages give it.
std::string SizeLimitText(std::size_t bytes);

// What a save does with a symbolic link under the name it is given.
enum class LinkUnderName {
    Follow,  // the file the link leads to is replaced
    Replace, // the link itself gives way to the new file; what it led to stays as it was
};

// Writes text as the file's whole content: into a new file in the same folder, flushed to disk,
// then renamed over the old one, so that a full disk or any failed write leaves the old file
// as it was. A symbolic link is followed and the file it leads to replaced, or replaced itself
// as `link` says. An existing target that is not a regular file is never replaced, nor one the
// user may not write (for root, who may write any file: one without any write permission), as
// a copy would not replace it: the save is refused. Empty on success, else the system's
// description of what failed.
std::string SaveFileAtomically(const std::string& path, const std::string& text,
                               LinkUnderName link = LinkUnderName::Follow);

// Whether a save to `output` (its link followed or replaced as `link` says) would replace the
// file `input` names: the same device and inode, on Windows the same volume and file id. False
// when either is missing.
bool SaveWouldReplace(const std::string& output, const std::string& input,
                      LinkUnderName link = LinkUnderName::Follow);

// Writes all of text to an open descriptor, going on after short writes and interruptions.
// False with errno set at the first write that fails.
bool WriteFully(int fd, const char* data, std::size_t size);

} // namespace pelmora
