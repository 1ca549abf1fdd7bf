// pelmora-cli's commands, one row each: its name, the options and arguments it takes, its lines
// in the help, its own rules and its handler. The command line is read, refused and run from
// these rows; a new command is a new row.
#pragma once

#include "cli/cli_options.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace pelmora {

// The options that go with some commands only; -h, --version, -v and -q go with every one.
enum class CliOption : unsigned {
    Port,
    Settings,
    Slave,
    Slaves,
    Timeout,
    Sweep,
    Output,
    Input,
    Verify,
    Format,
    Map,
    Unmap,
    Against,
    Jobs,
    Rs485,
};

class CliOptionSet {
public:
    constexpr CliOptionSet() = default;
    constexpr CliOptionSet(std::initializer_list<CliOption> options) {
        for (const CliOption option : options)
            Add(option);
    }
    constexpr void Add(CliOption option) { bits_ |= Bit(option); }
    constexpr bool Has(CliOption option) const { return (bits_ & Bit(option)) != 0; }
    constexpr bool Overlaps(CliOptionSet other) const { return (bits_ & other.bits_) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    // The options of this set that `other` does not hold.
    constexpr CliOptionSet Without(CliOptionSet other) const {
        CliOptionSet rest;
        rest.bits_ = bits_ & ~other.bits_;
        return rest;
    }

private:
    static constexpr unsigned Bit(CliOption option) { return 1u << static_cast<unsigned>(option); }
    unsigned bits_ = 0;
};

// The message that refuses any of `options` on a command that does not take it.
struct CliRefusal {
    CliOptionSet options;
    const char* message;
};

struct CliCommandRow {
    CliCommand command = CliCommand::None;
    const char* name = "";
    CliOptionSet options = {}; // besides the ones every command takes
    // The arguments after the command: at most this many...
    std::size_t arguments = 0;
    // ...said when fewer are given; none: they may be left out.
    const char* argumentsMissing = nullptr;
    bool siteArgument = false; // the first argument is the site file, else they are files
    // Said of the options it does not take, before the options' own messages.
    std::vector<CliRefusal> refusals = {};
    // Its lines under "Commands:" in the help; `laterUsage` comes after every command's first.
    const char* usage = "";
    const char* laterUsage = "";
    // Its own rules for the options as read (`given`: the options on the command line): what
    // is wrong, or empty.
    std::string (*check)(const CliOptions& o, CliOptionSet given) = nullptr;
    int (*run)(const CliOptions& o) = nullptr;
    // Status 1 says what it found differs; the command has not failed.
    bool differenceStatus = false;
};

// The commands in the order of the help.
const std::vector<CliCommandRow>& CliCommands();

// The row of a command by its name; nullptr for no command.
const CliCommandRow* CliCommandNamed(const std::string& name);
const CliCommandRow* CliCommandRowOf(CliCommand command);

// The option as a refusal names it: "--port", "-o".
const char* CliOptionName(CliOption option);

// The message that refuses one of `refused` on the command of `row`: the row's own, else the
// refused option (with those that go with the same commands) and the commands whose rows take
// it, such as "--slaves goes with write and scan only".
std::string CliRefusalOf(const CliCommandRow& row, CliOptionSet refused);

} // namespace pelmora
