// The settings files loaded or saved last, newest first, kept in the preferences store beside
// the tool's preferences as the text values "Recent File 1" to "Recent File 4".
#pragma once

#include <string>
#include <vector>

namespace pelmora {

inline constexpr int kRecentFileCount = 4;

// The list as stored; empty and blank entries are skipped.
std::vector<std::string> ReadRecentFiles();
// Stores the list in one step; the values of unused places are cleared.
void WriteRecentFiles(const std::vector<std::string>& files);

// `path` first, any earlier place of it dropped, at most four entries. A path the store cannot
// give back whole (longer than 254 bytes, or with a control character) leaves the list as it
// is.
std::vector<std::string> WithRecentFile(std::vector<std::string> files, const std::string& path);
std::vector<std::string> WithoutRecentFile(std::vector<std::string> files, const std::string& path);

} // namespace pelmora
