// Filled in with the registry store; until then no key can be opened.
#include "platform/settings_store.h"

namespace platform {
std::unique_ptr<SettingsKey> OpenSettingsKey(const char*, bool) { return nullptr; }
}  // namespace platform
