// Why a serial device that exists refuses us, in words that say what to do about it.
#pragma once

#include <QString>

namespace pelmora {

// "no permission: join the group dialout (sudo usermod -aG dialout $USER, then log in again)"
// with the group that owns the device, "no permission to use the device" when no group can
// help, or empty when we have the rights (or the system has no such rights to check).
QString PermissionProblem(const QString& path);

} // namespace pelmora
