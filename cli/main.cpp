// pelmora-cli: the annunciator's settings from a script. The commands are thin: the device
// link, the settings file and the model are the ones the Pelmora window uses. This file runs
// the command the command line names (cli/command_table) and checks its output; cli/run_guard
// guards the run against signals.
#include "cli/cli_options.h"
#include "cli/command_support.h"
#include "cli/command_table.h"
#include "cli/run_guard.h"
#include "storage/preferences.h"
#include "storage/whole_file.h"
#include "translations/system_language.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <streambuf>

using namespace pelmora;

namespace {

// `command` is left as what the command line asked for, nullptr when it was not understood.
int RunCommand(int argc, char** argv, const CliCommandRow*& command) {
    CliOptions o;
    std::string error;
    if (!ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc), o, error)) {
        std::cerr << kProgram << ": " << error << "\nTry 'pelmora-cli --help'.\n";
        return kExitUsage;
    }
    if (o.help) {
        std::cout << CliUsage();
        return kExitOk;
    }
    if (o.version) {
        std::cout << "pelmora-cli " << PELMORA_VERSION << "\n";
        return kExitOk;
    }
    // The record's pages are laid out with fonts, which takes the GUI part of Qt; it draws
    // off screen, so it needs no display.
    std::unique_ptr<QCoreApplication> app;
    if (o.format == ReportFormat::Pdf) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The record and the text and HTML reports in the reader's language; messages, CSV and
    // JSON stay English.
    LoadSystemLanguage();
    StopLoopsOnInterrupt(*app);
    command = CliCommandRowOf(o.command);
    return command ? command->run(o) : kExitUsage;
}

// Standard output through a buffer of its own that keeps the reason of the first write that
// fails; later writes are dropped, so a full disk or a closed pipe is one error, not many.
class CheckedOutput : public std::streambuf {
public:
    // The system's description of the first failed write; empty while all went through.
    std::string error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            buffer_ += traits_type::to_char_type(c);
            if (buffer_.size() >= kChunk)
                Flush();
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        buffer_.append(s, static_cast<std::size_t>(n));
        if (buffer_.size() >= kChunk)
            Flush();
        return n;
    }
    int sync() override {
        Flush();
        return error_.empty() ? 0 : -1;
    }

private:
    static constexpr std::size_t kChunk = 8192;
    void Flush() {
        if (error_.empty() && !WriteFully(STDOUT_FILENO, buffer_.data(), buffer_.size()))
            error_ = std::strerror(errno);
        buffer_.clear();
    }
    std::string buffer_;
    std::string error_;
};

// Whatever went to standard output must have arrived: a full disk, a closed pipe or a file size
// limit ends the run with one line and the status of a file that cannot be written, unless the
// run had already failed for another reason. A diff whose list was lost has not succeeded.
int CheckStandardOutput(CheckedOutput& out, int status, bool failed) {
    std::cout.flush();
    if (out.error().empty())
        return status;
    Fail(kExitBadFile, "cannot write to standard output: " + out.error());
    return failed ? status : kExitBadFile;
}

} // namespace

int main(int argc, char** argv) {
    GuardRun();
    CheckedOutput out;
    std::streambuf* const original = std::cout.rdbuf(&out);
    const CliCommandRow* command = nullptr;
    const int status = RunCommand(argc, argv, command);
    const bool failed =
        status != kExitOk && !(command && command->differenceStatus && status == kExitDiffer);
    if (const std::optional<std::string> notice = PreferencesResetNotice())
        std::cerr << kProgram << ": " << *notice << "\n";
    const int final = CheckStandardOutput(out, status, failed);
    std::cout.rdbuf(original);
    // Ended as the interrupt ends a program, once everything is closed.
    if (const int interrupt = CaughtInterrupt(); interrupt != 0)
        EndByInterrupt(interrupt);
    return final;
}
