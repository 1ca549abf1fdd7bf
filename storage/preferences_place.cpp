#include "storage/preferences_place.h"

namespace pelmora {

#ifdef _WIN32

namespace {

// The same key path under either root (the registry ignores the case of "Software").
bool UserSetExists() {
    return RegistryKeyExists(RegistryRoot::CurrentUser, kPreferencesKey);
}

} // namespace

std::string ReadPreference(std::string_view keyPath, std::string_view valueName) {
    if (UserSetExists()) {
        // Nothing the tool stores reads back empty: an empty text is kept as a single space.
        std::string value = ReadRegistryValue(RegistryRoot::CurrentUser, keyPath, valueName);
        if (!value.empty())
            return value;
    }
    return ReadRegistryValue(RegistryRoot::LocalMachine, keyPath, valueName);
}

bool WritePreferences(const std::vector<RegistryValue>& values) {
    if (!UserSetExists()) {
        if (WriteRegistryValues(RegistryRoot::LocalMachine, values))
            return true;
        // A standard user: the machine's set stays as the administrator left it, and this
        // user's own set starts from it.
        if (RegistryKeyExists(RegistryRoot::LocalMachine, kPreferencesKey))
            (void)CopyRegistryKey(RegistryRoot::LocalMachine, RegistryRoot::CurrentUser,
                                  kPreferencesKey);
    }
    return WriteRegistryValues(RegistryRoot::CurrentUser, values);
}

#else

std::string ReadPreference(std::string_view keyPath, std::string_view valueName) {
    return ReadRegistryValue(RegistryRoot::LocalMachine, keyPath, valueName);
}

bool WritePreferences(const std::vector<RegistryValue>& values) {
    return WriteRegistryValues(RegistryRoot::LocalMachine, values);
}

#endif

} // namespace pelmora
