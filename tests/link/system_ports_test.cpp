/*
 * Checks how a serial device, its stable link in a by-id folder and any other link to it are
 * matched and named. The fixture builds a scratch folder holding two empty device files, with
 * relative by-id links to each and an absolute link to one of them. The test then checks several
 * helpers against it: the by-id lookup, the preferred name, the details line, the labelled name
 * shown for a path, and the search over a port list.
 */
#include "link/system_ports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelmora;

namespace {

// A device and the links udev would make to it: relative, from a folder two levels down.
class SystemPorts : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("serial/by-id")));
        QFile device(Path("ttyACM0"));
        ASSERT_TRUE(device.open(QIODevice::WriteOnly));
        QFile other(Path("ttyACM1"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        // The folder also links to a different device, so the lookup must compare where each link
        // points rather than take the first entry it finds.
        ASSERT_TRUE(
            QFile::link(QStringLiteral("../../ttyACM1"), Path("serial/by-id/usb-Other-if00")));
        ASSERT_TRUE(QFile::link(QStringLiteral("../../ttyACM0"),
                                Path("serial/by-id/usb-Pelmora_Sim-if00")));
        // This link is absolute, unlike the relative by-id links, so matching has to resolve both
        // forms to the same file.
        ASSERT_TRUE(QFile::link(Path("ttyACM0"), Path("panel")));
    }
    QString Path(const char* name) const { return dir_.filePath(QLatin1String(name)); }

    QTemporaryDir dir_;
};

} // namespace

TEST_F(SystemPorts, StableNameAndDescriptionFollowLinks) {
    const QString byId = Path("serial/by-id/usb-Pelmora_Sim-if00");
    EXPECT_EQ(ByIdName(Path("ttyACM0"), Path("serial/by-id")), byId);
    // A device that does not exist, and a folder that does not exist, both give an empty name
    // rather than an error.
    EXPECT_EQ(ByIdName(Path("ttyACM2"), Path("serial/by-id")), QString());
    EXPECT_EQ(ByIdName(Path("ttyACM0"), Path("no-such-folder")), QString());

    SystemPort sim;
    sim.path = Path("ttyACM0");
    sim.byId = byId;
    sim.description = QStringLiteral("Pelmora Sim");
    sim.manufacturer = QStringLiteral("Pelmora");
    sim.vendorId = 0x2341;
    sim.productId = 0x43;
    SystemPort bare;
    bare.path = Path("ttyACM1");
    // The bare port comes first, so the lookup has to match by path rather than take the front of
    // the list.
    const std::vector<SystemPort> ports{bare, sim};
    EXPECT_EQ(PreferredName(sim), byId);
    EXPECT_EQ(PreferredName(bare), bare.path);
    // 0x2341 and 0x43 print as four upper-case hex digits each, giving 2341:0043.
    EXPECT_EQ(PortDetails(sim), QStringLiteral("Pelmora Sim, maker Pelmora, USB 2341:0043"));
    EXPECT_EQ(PortDetails(bare), QString());

    // The device, its stable name and any other link to it all name the same port.
    for (const QString& path : {sim.path, byId, Path("panel")})
        EXPECT_EQ(PortWithDescription(path, ports), path + QStringLiteral(" (Pelmora Sim)"))
            << path.toStdString();
    // With no description there is nothing to add, so the path comes back unchanged, as does the
    // network address below that names no file.
    EXPECT_EQ(PortWithDescription(bare.path, ports), bare.path);
    EXPECT_EQ(PortWithDescription(QStringLiteral("rtu-tcp://127.0.0.1:4001"), ports),
              QStringLiteral("rtu-tcp://127.0.0.1:4001"));
    EXPECT_EQ(FindSystemPort(QString(), ports), nullptr);
}
