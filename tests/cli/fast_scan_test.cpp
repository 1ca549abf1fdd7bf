// The fast scan on a virtual bus: which panels it finds, how long it takes, what it asks.
#include "cli/fast_scan.h"

#include "link/modbus_crc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace pelmora {
namespace {

// A panel on the virtual bus: its address, how late it answers (ms), and the address its
// answers carry (its own unless given).
struct BusPanel {
    int address = 0;
    double late = 0;
    int as = -1;
};

// A bus on a virtual clock: each panel answers every request to it after its lateness, one byte
// a character time; bytes that two panels send at the same time reach the scan as one damaged
// byte.
class VirtualBus {
public:
    VirtualBus(long baud, std::vector<BusPanel> panels)
        : charMs_(11000.0 / static_cast<double>(baud)), panels_(std::move(panels)) {}

    void Request(long long now, int slave) {
        const double end = static_cast<double>(now) + 8 * charMs_;
        for (const auto& [address, late, as] : panels_) {
            if (address != slave && slave != 0) // address 0 is every panel's
                continue;
            ++asked_;
            Bytes answer{static_cast<std::uint8_t>(as < 0 ? address : as), 3, 16};
            for (char c : std::string("RTU-01 PELSIM\r14"))
                answer.push_back(static_cast<std::uint8_t>(c));
            answer = WithCrc(answer);
            double t = end + 3.5 * charMs_ + late;
            ++sent_;
            for (std::uint8_t b : answer) {
                t += charMs_;
                Put(t, b);
            }
        }
    }
    // Undelivered bytes up to `until`, earliest first.
    std::optional<std::pair<long long, std::uint8_t>> Take(long long until) {
        if (line_.empty() || std::get<0>(line_.front()) > static_cast<double>(until))
            return std::nullopt;
        const auto [t, b, from] = line_.front();
        line_.erase(line_.begin());
        return std::pair{static_cast<long long>(std::ceil(t)), b};
    }
    int Damaged() const { return damaged_; }
    // Requests a panel heard.
    int Asked() const { return asked_; }

private:
    void Put(double t, std::uint8_t b) {
        for (auto& [u, c, from] : line_) {
            if (from != sent_ && std::abs(u - t) < charMs_) {
                c = static_cast<std::uint8_t>(c ^ b ^ 0xA5);
                u = std::max(u, t);
                ++damaged_;
                return;
            }
        }
        line_.emplace_back(t, b, sent_);
        std::sort(line_.begin(), line_.end());
    }

    double charMs_;
    std::vector<BusPanel> panels_;
    std::vector<std::tuple<double, std::uint8_t, int>> line_; // time, byte, answer
    int sent_ = 0;
    int damaged_ = 0;
    int asked_ = 0;
};

struct ScanRun {
    std::vector<int> found;
    long long took = 0;
    std::size_t requests = 0;
    int collisions = 0;
    std::size_t late = 0;
    std::vector<ScanFind> finds;
    std::vector<StrayAnswer> strays;
};

ScanRun RunScan(VirtualBus& bus, const std::vector<int>& addresses, const ScanWaits& waits) {
    FastScan scan(addresses, waits);
    long long now = 0;
    while (const std::optional<ScanStep> step = scan.Next(now)) {
        if (step->slave >= 0)
            bus.Request(now, step->slave);
        long long end = now + step->waitMs;
        for (;;) {
            if (const auto byte = bus.Take(end)) {
                now = std::max(now, byte->first);
                scan.Received(now, byte->second);
                if (scan.Answered())
                    break;
                continue;
            }
            now = end;
            const int more = scan.WaitOver(now);
            if (more <= 0)
                break;
            end = now + more;
        }
    }
    ScanRun r;
    for (const auto& [slave, answer] : scan.Answers())
        r.found.push_back(slave);
    r.took = now;
    r.requests = scan.Requests();
    r.collisions = scan.Collisions();
    r.late = scan.LateAnswers().size();
    r.finds = scan.Finds();
    r.strays = scan.Strays();
    return r;
}

std::vector<int> Range(int from, int to) {
    std::vector<int> all;
    for (int a = from; a <= to; ++a)
        all.push_back(a);
    return all;
}

TEST(FastScan, WaitsFitTheLine) {
    const ScanWaits serial = FastScanWaits(19200, false, 1000, std::nullopt);
    EXPECT_EQ(serial.shortWait, 15); // 8 request characters, 8 more, 5 ms for the system
    EXPECT_GE(serial.horizon, 400);
    const ScanWaits network = FastScanWaits(19200, true, 1000, std::nullopt);
    EXPECT_EQ(network.horizon, serial.horizon + 1000);
    const ScanWaits fixed = FastScanWaits(19200, false, 1000, 50);
    EXPECT_TRUE(fixed.fixed);
    EXPECT_EQ(fixed.shortWait, 50);
    EXPECT_EQ(EstimateFastScan(247, fixed).typicalMs, 247 * 50);
}

// Two panels, both answering late by the same time: the scan of 1-247 finds exactly those two
// within 6 s of virtual time, whatever the lateness.
class LatePanels : public ::testing::TestWithParam<double> {};

TEST_P(LatePanels, FoundWithinTheGoal) {
    VirtualBus bus(19200, {{3, GetParam()}, {17, GetParam()}});
    const ScanRun r = RunScan(bus, Range(1, 247), FastScanWaits(19200, false, 0, std::nullopt));
    EXPECT_EQ(r.found, (std::vector<int>{3, 17}));
    EXPECT_LE(r.took, 6000);
    if (GetParam() == 0) {
        EXPECT_EQ(r.requests, 247u); // prompt panels cost nothing extra
    }
}

INSTANTIATE_TEST_SUITE_P(FastScan, LatePanels, ::testing::Values(0.0, 40.0, 120.0, 250.0, 390.0));

// Answers that run into each other: the late one of a panel and the prompt one of the next, or
// of one much later in the sweep. Both are found, and nothing else.
TEST(FastScan, CollidingAnswersFindBothPanels) {
    struct Case {
        int late;
        double lateness;
        int prompt;
    };
    const Case cases[] = {{3, 14, 4},   {3, 12, 4},    {5, 250, 21}, {5, 250, 22},
                          {5, 250, 23}, {10, 120, 17}, {10, 120, 18}};
    int collided = 0;
    for (const Case& c : cases) {
        VirtualBus bus(19200, {{c.late, c.lateness}, {c.prompt, 0}});
        const ScanRun r = RunScan(bus, Range(1, 247), FastScanWaits(19200, false, 0, std::nullopt));
        std::vector<int> expected{c.late, c.prompt};
        EXPECT_EQ(r.found, expected) << c.late << " late by " << c.lateness << ", " << c.prompt;
        EXPECT_LE(r.took, 6000);
        if (bus.Damaged() > 0) {
            ++collided;
            EXPECT_GT(r.collisions, 0);
        }
    }
    EXPECT_GE(collided, 2); // the cases do collide
}

// Address 0 would be answered by every panel at once: it is never asked, even when listed, and
// so is no reserved address; the panels are found at their own.
TEST(FastScan, AddressZeroAnsweredByAll) {
    VirtualBus bus(19200, {{3, 0}, {17, 0}});
    std::vector<int> addresses = Range(0, 30);
    addresses.push_back(248);
    const ScanRun r = RunScan(bus, addresses, FastScanWaits(19200, false, 0, std::nullopt));
    EXPECT_EQ(r.found, (std::vector<int>{3, 17}));
    EXPECT_EQ(bus.Damaged(), 0);
    EXPECT_EQ(r.requests, 30u);
    EXPECT_EQ(bus.Asked(), 2); // each panel once, at its own address
}

// A panel is listed only where it answered a request to its own address in that request's
// wait. Answers under another address are reported, with the address asked when they came.
TEST(FastScan, ListsOnlyPanelsThatAnsweredAsThemselves) {
    using Why = StrayAnswer::Why;
    std::vector<BusPanel> gateway; // answers every request as the next address
    for (int a = 1; a <= 247; ++a)
        gateway.push_back({a, 0, a + 1});
    struct Case {
        const char* name;
        std::vector<BusPanel> panels;
        std::vector<int> addresses;
        std::vector<int> found;
        StrayAnswer stray; // one of those reported; whileAsking -1: whichever
    };
    const Case cases[] = {
        {"panel at 4 answering as 5", {{4, 0, 5}}, Range(1, 247), {}, {5, 4, Why::NotAsked}},
        {"the same, 5 asked first", {{4, 0, 5}}, {5, 4}, {}, {5, 4, Why::Unconfirmed}},
        {"the same, late", {{4, 120, 5}, {17, 0}}, Range(1, 30), {17}, {5, -1, Why::Unconfirmed}},
        {"gateway answering as slave + 1", gateway, Range(1, 6), {}, {2, 1, Why::NotAsked}},
        {"the same, asked downwards", gateway, {6, 5, 4, 3, 2, 1}, {}, {6, 5, Why::Unconfirmed}},
        {"a prompt panel beside it", {{4, 0, 5}, {5, 0}}, Range(1, 10), {5}, {5, 4, Why::NotAsked}},
    };
    for (const Case& c : cases) {
        VirtualBus bus(19200, c.panels);
        const ScanRun r = RunScan(bus, c.addresses, FastScanWaits(19200, false, 0, std::nullopt));
        EXPECT_EQ(r.found, c.found) << c.name;
        const bool reported =
            std::any_of(r.strays.begin(), r.strays.end(), [&](const StrayAnswer& s) {
                return s.as == c.stray.as && s.why == c.stray.why &&
                       (c.stray.whileAsking < 0 || s.whileAsking == c.stray.whileAsking);
            });
        EXPECT_TRUE(reported) << c.name;
        EXPECT_LE(r.took, 6000) << c.name;
    }
}

// A panel found only with a longer wait carries when its answer began; a prompt one does not
// count as late.
TEST(FastScan, LateFindsTellTheirLateness) {
    VirtualBus bus(19200, {{3, 120}, {17, 0}});
    const ScanRun r = RunScan(bus, Range(1, 30), FastScanWaits(19200, false, 0, std::nullopt));
    ASSERT_EQ(r.finds.size(), 2u);
    EXPECT_TRUE(r.finds[0].late);
    // 8 request characters, 3.5 of silence and the lateness, at 19200 baud.
    EXPECT_NEAR(static_cast<double>(r.finds[0].answerMs), 120 + 11.5 * 11000.0 / 19200, 2.0);
    EXPECT_FALSE(r.finds[1].late);
    EXPECT_LE(r.finds[1].answerMs, 15);
    EXPECT_TRUE(r.strays.empty());
}

// --timeout: one fixed wait an address; an answer later than that is not chased, and is
// reported.
TEST(FastScan, FixedWaitTakesOnlyAnswersWithinIt) {
    VirtualBus bus(19200, {{3, 40}, {17, 250}});
    const ScanWaits fixed = FastScanWaits(19200, false, 0, 100);
    const ScanRun r = RunScan(bus, Range(1, 30), fixed);
    EXPECT_EQ(r.found, (std::vector<int>{3}));
    EXPECT_EQ(r.requests, 30u);
    ASSERT_EQ(r.strays.size(), 1u);
    EXPECT_EQ(r.strays[0].as, 17);
    EXPECT_EQ(r.strays[0].whileAsking, 19);
    EXPECT_EQ(r.strays[0].why, StrayAnswer::Why::AfterWait);
}

} // namespace
} // namespace pelmora
