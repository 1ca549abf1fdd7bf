// The command table against what is written about it elsewhere: the help, the manual page, and
// the refusal of every option a command does not take.
#include "cli/command_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace pelmora {
namespace {

std::string ManualPage() {
    std::ifstream in(PELMORA_PACKAGING "/pelmora-cli.1");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each command has its synopsis and its paragraph in the manual page, and its lines in the
// help start with its name (the bash completion takes the commands from there).
TEST(CliCommandTable, EveryCommandIsDescribed) {
    const std::string manual = ManualPage();
    ASSERT_FALSE(manual.empty());
    const std::string help = CliUsage();
    for (const CliCommandRow& row : CliCommands()) {
        const std::string name = row.name;
        EXPECT_NE(manual.find("\n.B pelmora-cli " + name), std::string::npos) << name;
        EXPECT_NE(manual.find("\n.TP\n.B " + name), std::string::npos) << name;
        EXPECT_EQ(std::string(row.usage).rfind("  " + name + " ", 0), 0u) << name;
        EXPECT_NE(help.find(row.usage), std::string::npos) << name;
        EXPECT_EQ(CliCommandNamed(name), &row);
        EXPECT_EQ(CliCommandRowOf(row.command), &row);
        EXPECT_NE(row.run, nullptr) << name;
    }
}

// An option that a command does not take is refused with a message, whichever it is.
TEST(CliCommandTable, EveryRefusalHasAMessage) {
    CliOptionSet taken;
    for (const CliCommandRow& row : CliCommands())
        for (unsigned i = 0; i < 32; ++i)
            if (row.options.Has(static_cast<CliOption>(i)))
                taken.Add(static_cast<CliOption>(i));
    for (const CliCommandRow& row : CliCommands())
        for (unsigned i = 0; i < 32; ++i) {
            const auto option = static_cast<CliOption>(i);
            if (taken.Has(option) && !row.options.Has(option)) {
                EXPECT_FALSE(CliRefusalOf(row, {option}).empty()) << row.name << " option " << i;
            }
        }
}

} // namespace
} // namespace pelmora
