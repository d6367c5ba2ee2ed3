#pragma once
// Test seam of the registry settings store. Under Wine every process may
// write HKEY_LOCAL_MACHINE, so the fallback to HKEY_CURRENT_USER that a
// standard user on Windows gets can only be shown by refusing the machine-wide
// key on purpose.

namespace platform {
namespace testing {
// While set, the machine-wide key can be read but neither created nor
// written, as for a user without administrator rights.
void DenyMachineWideSettings(bool deny);
// The same for the user's own key. With both denied no save can be kept
// anywhere, as on a system whose registry refuses the program altogether.
void DenyUserSettings(bool deny);
}  // namespace testing
}  // namespace platform
