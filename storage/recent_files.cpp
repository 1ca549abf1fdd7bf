/*
 * Keeps a short newest-first list of settings file paths in the preferences store, one text value
 * per place. ReadRecentFiles and WriteRecentFiles move the whole list between the store and a
 * vector, while WithRecentFile and WithoutRecentFile only reshape a vector, so a caller edits the
 * list and then writes it back.
 */
#include "storage/recent_files.h"

#include "storage/preferences.h"
#include "storage/registry.h"

#include <algorithm>

namespace pelmora {

namespace {

// A value is read back into 255 bytes with its terminating zero.
constexpr std::size_t kMaxStoredBytes = 254;

// Places count from 0 and names from 1: place 3 is "Recent File 4".
std::string ValueName(int place) {
    return "Recent File " + std::to_string(place + 1);
}

bool Keepable(const std::string& path) {
    if (path.empty() || path.size() > kMaxStoredBytes)
        return false;
    return std::none_of(path.begin(), path.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

} // namespace

std::vector<std::string> ReadRecentFiles() {
    std::vector<std::string> files;
    for (int place = 0; place < kRecentFileCount; ++place) {
        // A missing value reads as "", which the blank check below also drops.
        std::string path = ReadPreference(kPreferencesKey, ValueName(place));
        // An empty text is stored as a single space.
        if (path.find_first_not_of(' ') != std::string::npos)
            files.push_back(std::move(path));
    }
    return files;
}

void WriteRecentFiles(const std::vector<std::string>& files) {
    std::vector<RegistryValue> batch;
    for (int place = 0; place < kRecentFileCount; ++place) {
        const auto i = static_cast<std::size_t>(place);
        // Places beyond the list get "", which the store keeps as a single space and
        // ReadRecentFiles skips.
        batch.push_back(
            {kPreferencesKey, ValueName(place), std::nullopt, i < files.size() ? files[i] : ""});
    }
    WritePreferences(batch);
}

std::vector<std::string> WithRecentFile(std::vector<std::string> files, const std::string& path) {
    if (!Keepable(path))
        return files;
    // Removing the path before inserting it keeps each path once; a new path added to four entries
    // pushes the fifth out at the resize.
    files = WithoutRecentFile(std::move(files), path);
    files.insert(files.begin(), path);
    if (files.size() > static_cast<std::size_t>(kRecentFileCount))
        files.resize(kRecentFileCount);
    return files;
}

std::vector<std::string> WithoutRecentFile(std::vector<std::string> files,
                                           const std::string& path) {
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    return files;
}

} // namespace pelmora
