// The read and write procedures' view of the transaction engine.
#pragma once

#include "link/annunciator_io.h"

namespace pelmora {

class TransactionEngine;

// The engine must outlive the returned record.
DeviceLink EngineLink(TransactionEngine& engine);

} // namespace pelmora
