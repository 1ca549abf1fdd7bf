#include "link/annunciator_io.h"

#include "link/answer_check.h"
#include "link/register_map.h"

#include <algorithm>
#include <cstdint>

namespace pelmora {

namespace {

struct ReadBlock {
    std::uint16_t first;
    std::uint8_t quantity;
};

template <typename Hook, typename... Args> void Call(const Hook& hook, Args&&... args) {
    if (hook)
        hook(std::forward<Args>(args)...);
}

bool IsAborted(const DeviceLink& link) {
    return link.Aborted && link.Aborted();
}

// Up to six tries of one request, built afresh each time so that a changed address takes effect
// at the next try. Returns whether a try was answered as the request asks; the response then
// lies in `RxBuffer`.
template <typename Build> bool Exchange(const DeviceLink& link, const Build& build) {
    for (int t = 0; t < kTriesPerRequest; ++t) {
        if (IsAborted(link))
            return false;
        const Bytes request = build();
        link.SendFrame(request);
        if (IsAborted(link))
            return false;
        if (AnswerProblem(request, link.RxBuffer()).empty())
            return true;
    }
    return false;
}

bool ReadBlockInto(SettingsModel& m, const DeviceLink& link, const ReadBlock& block,
                   const std::function<void(const Bytes&)>& decode) {
    const bool ok =
        Exchange(link, [&] { return BuildReadRequest(m, block.first, block.quantity); });
    if (ok)
        decode(link.RxBuffer());
    return ok;
}

bool ReadAll(SettingsModel& m, const DeviceLink& link) {
    if (!ReadBlockInto(m, link, {kDeviceInfoFirst, kDeviceInfoRegisters},
                       [&](const Bytes& rx) { DecodeDeviceInfo(m, rx); }))
        return false;
    if (!ReadBlockInto(m, link, {kGeneralBlockFirst, kGeneralBlockRegisters},
                       [&](const Bytes& rx) { DecodeGeneralBlock(m, rx); }))
        return false;
    // The first point block is always read; each further one only when the window count
    // decoded above reaches into it.
    for (int f = 0; f < kPointCount; f += kPointsPerRead) {
        if (f > 0 && m.WindowCount <= f)
            break;
        if (!ReadBlockInto(m, link, {PointRegister(f), kPointBlockRegisters},
                           [&](const Bytes& rx) { DecodePointBlock(m, rx, f); }))
            return false;
    }
    return true;
}

Bytes ChunkData(const SettingsModel& m, const PointChunk& chunk, bool setAll) {
    Bytes data;
    data.reserve(static_cast<std::size_t>(4 * chunk.count));
    for (int p = chunk.first; p < chunk.first + chunk.count; ++p) {
        const Bytes point =
            setAll ? EncodePoint(m.CurrentPointConfig, m.CurrentAuxOutputs, m.CurrentInputDelay)
                   : EncodePoint(m.PointConfig[p], m.PointAuxOutputs[p], m.PointInputDelay[p]);
        data.insert(data.end(), point.begin(), point.end());
    }
    return data;
}

bool WriteAll(SettingsModel& m, const DeviceLink& link, bool setAll) {
    // The data of each request are taken once, before its first try.
    const Bytes general = EncodeGeneralBlock(m);
    if (!Exchange(link, [&] { return BuildWriteRequest(m, kGeneralBlockFirst, general); }))
        return false;
    for (const PointChunk& chunk : PointChunks(m.WindowCount)) {
        const Bytes data = ChunkData(m, chunk, setAll);
        const std::uint16_t first = PointRegister(chunk.first);
        if (!Exchange(link, [&] { return BuildWriteRequest(m, first, data); }))
            return false;
    }
    return true;
}

} // namespace

std::vector<PointChunk> PointChunks(int windowCount) {
    // Never beyond the point arrays, whatever count a device or a file reported.
    const int total = std::clamp(windowCount, 0, kPointCount);
    std::vector<PointChunk> chunks;
    // With no windows there is no point to write: a request for zero registers is not Modbus.
    for (int f = 0; f < total; f += kMaxPointsPerWrite)
        chunks.push_back({f, std::min(kMaxPointsPerWrite, total - f)});
    return chunks;
}

bool ReadFromAnnunciator(SettingsModel& m, const DeviceLink& link, const ProcedureHooks& ui) {
    if (m.SettingsRead == kFalse) {
        if (!ui.PortOpen())
            Call(ui.TogglePort);
        if (ui.PortOpen()) {
            Call(ui.LockEditor);
            Call(ui.Status, kReadingWait, StatusColour::WindowText);
            if (ReadAll(m, link)) {
                m.SettingsRead = kTrue;
                Call(ui.ApplyFirmwareGating);
            }
        }
    }
    Call(ui.UnlockEditor);
    return m.SettingsRead != kFalse;
}

bool ReadSettingsCommand(SettingsModel& m, const DeviceLink& link, const ProcedureHooks& ui) {
    Call(ui.CommitEdits);
    Call(link.ClearTraces);
    m.SettingsRead = kFalse;
    if (ReadFromAnnunciator(m, link, ui)) {
        Call(ui.Status, kReadingOk, StatusColour::WindowText);
        Call(ui.ShowModel);
        return true;
    }
    Call(ui.Status, kReadingError, StatusColour::Red);
    return false;
}

bool WriteToAnnunciator(SettingsModel& m, const DeviceLink& link, const ProcedureHooks& ui) {
    Call(link.ClearTraces);
    if (!ui.PortOpen())
        Call(ui.TogglePort);
    bool ok = false;
    if (ui.PortOpen()) {
        Call(ui.Status, kWritingWait, StatusColour::WindowText);
        Call(ui.LockEditor);
        const bool setAll = ui.SetAllMode && ui.SetAllMode();
        ok = WriteAll(m, link, setAll);
        if (ok) {
            Call(link.SetLinkState, kWriteOkWord);
            if (setAll)
                CopyCurrentToAllPoints(m);
            Call(ui.UnlockEditor);
            Call(ui.Status, kWritingOk, StatusColour::WindowText);
            return true;
        }
    }
    Call(link.SetLinkState, kWriteFailWord);
    Call(ui.Status, kWritingError, StatusColour::Red);
    Call(ui.UnlockEditor);
    return false;
}

bool WriteSettingsCommand(SettingsModel& m, const DeviceLink& link, const ProcedureHooks& ui) {
    Call(ui.CommitEdits);
    return WriteToAnnunciator(m, link, ui);
}

} // namespace pelmora
