// Where the tool's preferences are kept, for the window, pelmora-cli and the port map alike.
// On Windows: HKEY_LOCAL_MACHINE\SOFTWARE\Pelmora, one set for the machine, wherever this user
// may write it; otherwise the user's own set, HKEY_CURRENT_USER\Software\Pelmora, with the same
// value names, types and Ports subkey. Once a user's own set exists it is read first (a value it
// lacks comes from the machine's) and every write goes to it; it is made the first time the
// machine's set refuses a write, as a copy of the machine's values. Reading never writes.
// Elsewhere: HKEY_LOCAL_MACHINE of the store's file, as always.
#pragma once

#include "storage/registry.h"

#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

inline constexpr const char* kPreferencesKey = "SOFTWARE\\Pelmora";
inline constexpr const char* kPortMapKey = "SOFTWARE\\Pelmora\\Ports";

// A value of kPreferencesKey or of a key below it, as ReadRegistryValue reads it.
std::string ReadPreference(std::string_view keyPath, std::string_view valueName);

// Stores a batch of values of kPreferencesKey and the keys below it in one step, all in the
// same set. True when every value was stored.
bool WritePreferences(const std::vector<RegistryValue>& values);

} // namespace pelmora
