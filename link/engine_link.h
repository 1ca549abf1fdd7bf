// The read and write procedures' view of the transaction engine.
#pragma once

#include "link/annunciator_io.h"

namespace pelmora {

class LinkDiagnostics;
class TransactionEngine;

// The engine, and the diagnostics when given, must outlive the returned record. Without
// diagnostics, emptying the traces and the link-state word go nowhere.
DeviceLink EngineLink(TransactionEngine& engine, LinkDiagnostics* diagnostics = nullptr);

} // namespace pelmora
