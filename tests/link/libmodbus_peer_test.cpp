// Our port, engine and requests against an independent Modbus RTU slave (libmodbus) on a
// pseudo-terminal: what we send must be what a Modbus slave understands, and its answers must
// decode to what it holds.
#include "link/link_diagnostics.h"
#include "link/modbus_crc.h"
#include "link/register_map.h"
#include "link/serial_port.h"
#include "link/transaction_engine.h"
#include "tests/support/pty.h"

#include <QtTest>

#include <modbus.h>

#include <string>
#include <thread>

using pelmora::Bytes;

namespace {

constexpr int kSlave = 1; // libmodbus never answers the broadcast address 0

// A libmodbus slave serving a fixed number of requests on the master side of the pty.
class LibmodbusSlave {
public:
    explicit LibmodbusSlave(int fd) {
        // Only the framing values are used; modbus_set_socket below points the context at the pty
        // instead of a device.
        ctx_ = modbus_new_rtu("/dev/null", 19200, 'E', 8, 1); // the device is never opened
        modbus_set_slave(ctx_, kSlave);
        modbus_set_socket(ctx_, fd);
        modbus_set_indication_timeout(ctx_, 5, 0); // a bound for a test gone wrong
        // 0x1200 holding registers from address 0 cover the device info, the point registers from
        // 0x1000 and the general block from 0x1100.
        map_ = modbus_mapping_new_start_address(0, 0, 0, 0, 0, 0x1200, 0, 0);
    }
    ~LibmodbusSlave() {
        // The serving thread uses ctx_ and map_, so it must end before they are freed.
        Join();
        modbus_mapping_free(map_);
        modbus_free(ctx_); // the pty belongs to the test
    }
    LibmodbusSlave(const LibmodbusSlave&) = delete;
    LibmodbusSlave& operator=(const LibmodbusSlave&) = delete;

    std::uint16_t* Registers() { return map_->tab_registers; }
    // Packs two characters per register, the first in the high byte; a trailing odd character is
    // dropped by the i + 1 < size bound.
    void SetText(int first, const std::string& text) {
        for (std::size_t i = 0; i + 1 < text.size(); i += 2)
            map_->tab_registers[first + static_cast<int>(i / 2)] = static_cast<std::uint16_t>(
                (static_cast<std::uint8_t>(text[i]) << 8) | static_cast<std::uint8_t>(text[i + 1]));
    }

    // Serves on its own thread because each of the test's requests waits for its answer before
    // returning.
    void Serve(int requests) {
        thread_ = std::thread([this, requests] {
            std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
            for (int served = 0; served < requests;) {
                const int rc = modbus_receive(ctx_, query);
                // A negative result (a read error or the five-second indication timeout) ends the
                // thread early, so joining it cannot block for good.
                if (rc < 0)
                    return;
                // libmodbus returns 0 for a request it ignores, such as one for another slave;
                // only replied requests count towards the total.
                if (rc > 0) {
                    modbus_reply(ctx_, query, rc, map_);
                    ++served;
                }
            }
        });
    }
    // The joinable check lets both the test's explicit Join and the destructor's run.
    void Join() {
        if (thread_.joinable())
            thread_.join();
    }

private:
    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* map_ = nullptr;
    std::thread thread_;
};

} // namespace

class LibmodbusPeerTest : public QObject {
    Q_OBJECT

private slots:
    void readAndWrite() {
        pelmora::test::Pty pty;
        QVERIFY(pty.Ok());
        pty.Detach(); // libmodbus reads the master side itself
        LibmodbusSlave slave(pty.MasterFd());
        slave.SetText(pelmora::kDeviceInfoFirst, "PANEL1AX-16 1416");
        std::uint16_t* reg = slave.Registers();
        reg[0x1100] = 0x0015; // general flags 0x15
        // 0x0102 and 0x0300 carry the aux functions 1, 2 and 3 one byte each; 0x1E3C holds the two
        // silence delays and 0x5A00 the acknowledge delay in its high byte.
        reg[0x1101] = 0x0102;
        reg[0x1102] = 0x0300;
        reg[0x1103] = 0x1E3C;
        reg[0x1104] = 0x5A00;
        for (int p = 0; p < 16; ++p) {
            // Config p + 1 in the high byte and aux outputs 0x80 in the low, then the input delay
            // p * 3 in the next register.
            reg[pelmora::PointRegister(p)] = static_cast<std::uint16_t>(((p + 1) << 8) | 0x80);
            reg[pelmora::PointRegister(p) + 1] = static_cast<std::uint16_t>(p * 3);
        }
        // Four requests: the three reads and the one write below.
        slave.Serve(4);

        // Port number 1 resolves to the pty's path; any other number resolves to nothing.
        pelmora::SetPortPathResolver(
            [&](int n) { return n == 1 ? std::optional<QString>(pty.Path()) : std::nullopt; });
        pelmora::SerialPort port;
        // Long waits (the slowest rate's silence): a busy machine may keep the slave's thread
        // from answering promptly. A pseudo-terminal carries bytes alike at any rate.
        QVERIFY(!port.SetSettings(QStringLiteral("300,e,8,1")));
        // Both setters give a result that tests false on success, hence the negation.
        QVERIFY(!port.SetPortOpen(true));
        pelmora::PreciseTimer timer;
        pelmora::TransactionEngine engine(port, timer);
        pelmora::LinkDiagnostics diagnostics;
        diagnostics.Follow(engine);
        pelmora::SettingsModel m;
        // Requests go to slave 1, the only address the libmodbus slave answers.
        m.SlaveNo = kSlave;

        engine.SendFrame(
            pelmora::BuildReadRequest(m, pelmora::kDeviceInfoFirst, pelmora::kDeviceInfoRegisters));
        // SendFrame returns with the answer already in RxBuffer.
        QCOMPARE(engine.RxBuffer.size(), pelmora::kDeviceInfoResponseLength);
        QVERIFY(pelmora::FrameCheck(engine.RxBuffer));
        pelmora::DecodeDeviceInfo(m, engine.RxBuffer);
        QCOMPARE(m.WindowCount, 16);
        QCOMPARE(m.FirmwareCode, 14);
        // The second six characters come first in the description, "AX-16 " before "PANEL1", and
        // firmware code 14 prints as 1.4.
        QCOMPARE(m.DeviceInfoText, std::string("Hardware Description: AX-16  PANEL1\r"
                                               "Firmare Version: 1.4\rNumber of Windows : 16"));

        engine.SendFrame(pelmora::BuildReadRequest(m, pelmora::kGeneralBlockFirst,
                                                   pelmora::kGeneralBlockRegisters));
        QCOMPARE(engine.RxBuffer.size(), pelmora::kGeneralResponseLength);
        QCOMPARE(diagnostics.LinkState, QStringLiteral("CRC CORRECT"));
        pelmora::DecodeGeneralBlock(m, engine.RxBuffer);
        QCOMPARE(m.GeneralFlags, 0x15);
        QCOMPARE(m.AuxFunction, (std::array<std::int16_t, 3>{1, 2, 3}));
        QCOMPARE(m.AlarmSilenceDelay, 0x1E);
        QCOMPARE(m.RingbackSilenceDelay, 0x3C);
        QCOMPARE(m.AcknowledgeDelay, 0x5A);

        engine.SendFrame(pelmora::BuildReadRequest(m, pelmora::kPointRegistersFirst,
                                                   pelmora::kPointBlockRegisters));
        QCOMPARE(engine.RxBuffer.size(), pelmora::kPointBlockResponseLength);
        pelmora::DecodePointBlock(m, engine.RxBuffer, 0);
        for (int p = 0; p < 16; ++p) {
            QCOMPARE(m.PointConfig[p], p + 1);
            QCOMPARE(m.PointAuxOutputs[p], 0x80);
            QCOMPARE(m.PointInputDelay[p], p * 3);
        }

        const Bytes write = pelmora::BuildWriteRequest(m, pelmora::PointRegister(20),
                                                       pelmora::EncodePoint(0x41, 0x05, 0x07));
        engine.SendFrame(write);
        // A write-multiple answer repeats the request's first six bytes (address, function, start
        // and count) under its own CRC.
        const Bytes echo = pelmora::WithCrc(Bytes(write.begin(), write.begin() + 6));
        QCOMPARE(engine.RxBuffer, echo);

        // Joining orders the slave thread's register writes before the reads below.
        slave.Join();
        QCOMPARE(reg[pelmora::PointRegister(20)], 0x4105);
        QCOMPARE(reg[pelmora::PointRegister(20) + 1], 0x0007);
        pelmora::SetPortPathResolver(nullptr);
    }
};

QTEST_GUILESS_MAIN(LibmodbusPeerTest)
#include "libmodbus_peer_test.moc"
