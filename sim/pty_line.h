// The simulator's line on a pseudo-terminal: the tool opens its other side as a serial port,
// directly or through a symbolic link.
#pragma once

#include "sim/line_transport.h"

#include <memory>
#include <string>

namespace pelmora::sim {

class PtyLine final : public LineTransport {
public:
    // A raw pseudo-terminal; nullptr, with `error` said, when there is none to have.
    static std::unique_ptr<PtyLine> Open(std::string& error);
    ~PtyLine() override;
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    // The path of the side the tool opens.
    const std::string& Name() const { return name_; }

    int LineFd() const override { return master_; }
    void Put(const Bytes& bytes) override;
    State Read(Bytes& into) override;
    State Trouble(short events) override;
    // What a pseudo-terminal keeps of the settings: the speed and the stop bits.
    bool Matches(const LineSettings& line) const override;

private:
    PtyLine() = default;
    int master_ = -1;
    int slave_ = -1; // held open so that the line stays up between clients
    std::string name_;
};

// Points `link` at `target`, replacing an old symbolic link but never a file or directory that
// stands at the path; false, with `error` said, when it cannot.
bool MakeLink(const std::string& link, const std::string& target, std::string& error);

// Removes the link only while it still points at `target`.
void RemoveLink(const std::string& link, const std::string& target);

} // namespace pelmora::sim
