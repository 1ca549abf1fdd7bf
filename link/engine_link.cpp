#include "link/engine_link.h"

#include "link/transaction_engine.h"

namespace pelmora {

DeviceLink EngineLink(TransactionEngine& engine) {
    DeviceLink link;
    link.SendFrame = [&engine](const Bytes& request) { engine.SendFrame(request); };
    link.RxBuffer = [&engine]() -> const Bytes& { return engine.RxBuffer; };
    link.ClearTraces = [&engine] { engine.ClearTraces(); };
    link.SetLinkState = [&engine](const std::string& word) {
        engine.SetLinkState(QString::fromStdString(word));
    };
    link.Aborted = [&engine] { return engine.Aborted(); };
    link.PortReason = [&engine] {
        return engine.Trace.Size() > 0 ? engine.Trace.At(engine.Trace.Size() - 1).PortReason
                                       : std::string();
    };
    return link;
}

} // namespace pelmora
