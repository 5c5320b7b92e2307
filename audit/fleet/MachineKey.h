#pragma once

#include <optional>
#include <string>

namespace quernal {

// The key that names this PC in the fleet store, in this order: the key given (quernal-sync
// --machine-key), $TQX_MACHINE_KEY, the machine id of the system (/etc/machine-id). A cloned
// PC shares its original's machine id; give it a key of its own (or a new machine id) before
// its first sync, or its rows would be taken for the original's. A key is 1-64 letters,
// digits, ".", "_" or "-". Throws FleetError when no usable key is found.
std::string ResolveMachineKey(const std::optional<std::string>& given,
                              const std::string& machineIdFile = "/etc/machine-id");

} // namespace quernal
