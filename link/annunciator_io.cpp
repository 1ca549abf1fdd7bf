#include "link/annunciator_io.h"

#include "link/answer_check.h"
#include "link/register_map.h"
#include "link/request_parts.h"

#include <algorithm>
#include <cstdint>

namespace pelmora {

namespace {

struct ReadBlock {
    std::uint16_t first;
    std::uint8_t quantity;
};

bool IsAborted(const DeviceLink& link) {
    return link.Aborted && link.Aborted();
}

LinkOutcome Aborted() {
    LinkOutcome out;
    out.Aborted = true;
    out.Result.Kind = VerdictKind::CutShort;
    out.Reason = VerdictWords(out.Result);
    return out;
}

// Up to six tries of one request, built afresh each time so that a changed address takes effect
// at the next try. Success when a try was answered as the request asks; the response then lies
// in `RxBuffer`. Otherwise the request and why its last try failed.
template <typename Build> LinkOutcome Exchange(const DeviceLink& link, const Build& build) {
    LinkOutcome out;
    for (int t = 0; t < kTriesPerRequest; ++t) {
        if (IsAborted(link))
            return Aborted();
        out.FailedRequest = build();
        link.SendFrame(out.FailedRequest);
        if (IsAborted(link))
            return Aborted();
        out.Result = CheckAnswer(out.FailedRequest, link.RxBuffer());
        if (out.Result.Is(VerdictKind::Accepted)) {
            out.Ok = true;
            out.FailedRequest.clear();
            out.Reason.clear();
            return out;
        }
        out.Reason = VerdictWords(out.Result);
    }
    if (out.Result.Is(VerdictKind::Exception))
        out.ExceptionCode = out.Result.Code;
    if (link.PortReason)
        out.PortReason = link.PortReason();
    return out;
}

LinkOutcome ReadBlockInto(SettingsModel& m, const DeviceLink& link, const ReadBlock& block,
                          const std::function<void(const Bytes&)>& decode) {
    LinkOutcome out =
        Exchange(link, [&] { return BuildReadRequest(m, block.first, block.quantity); });
    if (out.Ok)
        decode(link.RxBuffer());
    return out;
}

} // namespace

LinkOutcome ReadAll(SettingsModel& m, const DeviceLink& link) {
    LinkOutcome out = ReadBlockInto(m, link, {kDeviceInfoFirst, kDeviceInfoRegisters},
                                    [&](const Bytes& rx) { DecodeDeviceInfo(m, rx); });
    if (!out.Ok)
        return out;
    out = ReadBlockInto(m, link, {kGeneralBlockFirst, kGeneralBlockRegisters},
                        [&](const Bytes& rx) { DecodeGeneralBlock(m, rx); });
    if (!out.Ok)
        return out;
    // The first point block is always read; each further one only when the window count
    // decoded above reaches into it.
    for (int f = 0; f < kPointCount; f += kPointsPerRead) {
        if (f > 0 && m.WindowCount <= f)
            break;
        out = ReadBlockInto(m, link, {PointRegister(f), kPointBlockRegisters},
                            [&](const Bytes& rx) { DecodePointBlock(m, rx, f); });
        if (!out.Ok)
            return out;
    }
    m.SettingsRead = true;
    return out;
}

namespace {

Bytes ChunkData(const SettingsModel& m, const PointChunk& chunk, bool setAll) {
    Bytes data;
    data.reserve(static_cast<std::size_t>(4 * chunk.count));
    for (int p = chunk.first; p < chunk.first + chunk.count; ++p) {
        if (setAll)
            AppendPoint(data, m.CurrentPointConfig, m.CurrentAuxOutputs, m.CurrentInputDelay);
        else
            AppendPoint(data, m.PointConfig[p], m.PointAuxOutputs[p], m.PointInputDelay[p]);
    }
    return data;
}

LinkOutcome SendAll(SettingsModel& m, const DeviceLink& link, bool setAll) {
    // The data of each request are taken once, before its first try.
    const Bytes general = EncodeGeneralBlock(m);
    LinkOutcome out =
        Exchange(link, [&] { return BuildWriteRequest(m, kGeneralBlockFirst, general); });
    if (!out.Ok)
        return out;
    for (const PointChunk& chunk : PointChunks(m.WindowCount)) {
        const Bytes data = ChunkData(m, chunk, setAll);
        const std::uint16_t first = PointRegister(chunk.first);
        out = Exchange(link, [&] { return BuildWriteRequest(m, first, data); });
        if (!out.Ok)
            return out;
    }
    return out;
}

} // namespace

LinkOutcome WriteAll(SettingsModel& m, const DeviceLink& link, bool setAll) {
    LinkOutcome out = SendAll(m, link, setAll);
    if (link.SetLinkState)
        link.SetLinkState(out.Ok ? kWriteOkWord : kWriteFailWord);
    if (out.Ok && setAll)
        CopyCurrentToAllPoints(m);
    return out;
}

LinkOutcome PortClosedOutcome() {
    LinkOutcome out;
    out.PortClosed = true;
    out.Result.Kind = VerdictKind::PortClosed;
    out.Reason = VerdictWords(out.Result);
    return out;
}

std::vector<PointChunk> PointChunks(int windowCount) {
    // Never beyond the point arrays, whatever count a device or a file reported.
    const int total = std::clamp(windowCount, 0, kPointCount);
    std::vector<PointChunk> chunks;
    // With no windows there is no point to write: a request for zero registers is not Modbus.
    for (int f = 0; f < total; f += kMaxPointsPerWrite)
        chunks.push_back({f, std::min(kMaxPointsPerWrite, total - f)});
    return chunks;
}

namespace {

enum class BlockLeft { Written, Failed, NotSent };

// What became of the request that ran out of tries.
std::string FailedBlockWord(const LinkOutcome& out) {
    if (out.ExceptionCode >= 0)
        return "refused";
    if (out.Result.Is(VerdictKind::NoAnswer) || out.Result.Is(VerdictKind::WrongCrc) ||
        !out.PortReason.empty())
        return "not confirmed";
    return "not accepted";
}

} // namespace

std::string WriteLeftText(const LinkOutcome& out, int windowCount) {
    const RequestParts request = DescribeRequest(out.FailedRequest);
    if (out.Ok || out.PortClosed || request.Function != kWriteMultipleRegisters ||
        request.First < 0)
        return {};
    const int failedAt = request.First;
    const std::string failed = FailedBlockWord(out);
    const bool generalFailed = failedAt == kGeneralBlockFirst;
    std::string text = generalFailed ? "general settings " + failed : "general settings written";

    // The points in runs of chunks that fared alike.
    BlockLeft state = generalFailed ? BlockLeft::NotSent : BlockLeft::Written;
    int runFirst = -1, runLast = -1;
    BlockLeft runState = state;
    const auto endRun = [&] {
        if (runFirst < 0)
            return;
        text += runFirst == runLast ? ", point " + std::to_string(runFirst + 1)
                                    : ", points " + std::to_string(runFirst + 1) + "-" +
                                          std::to_string(runLast + 1);
        text += runState == BlockLeft::Written  ? " written"
                : runState == BlockLeft::Failed ? " " + failed
                                                : " not sent";
        runFirst = -1;
    };
    for (const PointChunk& chunk : PointChunks(windowCount)) {
        BlockLeft chunkState = state;
        if (state == BlockLeft::Written && PointRegister(chunk.first) == failedAt) {
            chunkState = BlockLeft::Failed;
            state = BlockLeft::NotSent;
        }
        if (runFirst >= 0 && (chunkState != runState || chunkState == BlockLeft::Failed))
            endRun();
        if (runFirst < 0) {
            runFirst = chunk.first;
            runState = chunkState;
        }
        runLast = chunk.first + chunk.count - 1;
        if (chunkState == BlockLeft::Failed)
            endRun();
    }
    endRun();
    if (generalFailed && out.ExceptionCode >= 0) // refused: the panel took none of it
        return text + ": nothing was written";
    return text +
           (generalFailed ? ": the panel may now hold a mix" : ": the panel now holds a mix") +
           "; write again or restore from a backup";
}

} // namespace pelmora
