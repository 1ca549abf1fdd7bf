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

// A refusal that is not a command's own says which commands take the option, as their rows
// have it: "--slaves goes with write and scan only".
TEST(CliCommandTable, RefusalsNameTheCommandsThatTakeTheOption) {
    for (const CliCommandRow& row : CliCommands())
        for (unsigned i = 0; i < 32; ++i) {
            const auto option = static_cast<CliOption>(i);
            const std::string name = CliOptionName(option);
            if (name.empty() || row.options.Has(option))
                continue;
            bool own = false;
            for (const CliRefusal& refusal : row.refusals)
                own = own || refusal.options.Has(option);
            if (own)
                continue;
            std::string takers;
            for (const CliCommandRow& taker : CliCommands())
                if (taker.options.Has(option))
                    takers += std::string(takers.empty() ? "" : " ") + taker.name;
            const std::string message = CliRefusalOf(row, {option});
            const std::size_t with = message.find(" with ");
            ASSERT_NE(with, std::string::npos) << message;
            EXPECT_NE(message.substr(0, with).find(name), std::string::npos) << message;
            ASSERT_GE(message.size(), with + 11) << message;
            std::string named = message.substr(with + 6, message.size() - with - 11);
            for (const std::string separator : {", ", " and "})
                for (std::size_t at; (at = named.find(separator)) != std::string::npos;)
                    named.replace(at, separator.size(), " ");
            EXPECT_EQ(named, takers) << row.name << " " << name << ": " << message;
            EXPECT_EQ(message.substr(message.size() - 5), " only") << message;
        }
}

} // namespace
} // namespace pelmora
