/*
 * Builds the procedures' DeviceLink from lambdas over a TransactionEngine and optional
 * LinkDiagnostics; the engine is captured by reference and the diagnostics pointer by value, so
 * both must stay alive while the link is used.
 */
#include "link/engine_link.h"

#include "link/link_diagnostics.h"
#include "link/transaction_engine.h"

namespace pelmora {

DeviceLink EngineLink(TransactionEngine& engine, LinkDiagnostics* diagnostics) {
    DeviceLink link;
    link.SendFrame = [&engine](const Bytes& request) { engine.SendFrame(request); };
    link.RxBuffer = [&engine]() -> const Bytes& { return engine.RxBuffer; };
    link.ClearTraces = [diagnostics] {
        if (diagnostics)
            diagnostics->Clear();
    };
    link.SetLinkState = [diagnostics](const std::string& word) {
        if (diagnostics)
            diagnostics->SetLinkState(QString::fromStdString(word));
    };
    link.Aborted = [&engine] { return engine.Aborted(); };
    // Empty while the engine has traced no exchange; otherwise the port reason recorded with the
    // most recent exchange.
    link.PortReason = [&engine] {
        return engine.Trace.Size() > 0 ? engine.Trace.At(engine.Trace.Size() - 1).PortReason
                                       : std::string();
    };
    return link;
}

} // namespace pelmora
