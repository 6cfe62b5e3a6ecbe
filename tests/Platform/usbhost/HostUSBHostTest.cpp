/*
 * Checks that a USB host built on sysfs and libusb reports device facts and refuses to open
 * hardware while tests run. The first test lays out a small sysfs tree in a temporary folder
 * through writeDevice, then looks devices up by their 64-bit location. The other two use a
 * default-constructed host: one expects open to be refused, the last describes the machine's real
 * mass-storage devices and skips where there are none. It describes each device before and after
 * the refused open, so a change of kernel driver would show.
 */
#include "Platform/smart/HexPage.h"
#include "Platform/usbhost/HostUSBHost.h"
#include "Platform/usbhost/USBDescriptors.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

using namespace Platform;
using TestSupport::TemporaryFolder;

namespace {

// A sysfs USB device folder as the kernel lays it out.
void writeDevice(const std::filesystem::path& sys, const std::string& name, const std::string& descriptorsHex,
                 const std::string& configuration, const std::string& driver)
{
    const auto folder = sys / "bus" / "usb" / "devices" / name;
    std::filesystem::create_directories(folder);
    const auto bytes = HexPage::parse(descriptorsHex);
    // A failed ASSERT leaves this helper only, not the calling test, which would go on with a
    // half-written device folder.
    ASSERT_TRUE(bytes.ok());
    TestSupport::writeFile(folder / "descriptors", std::string(bytes->begin(), bytes->end()));
    TestSupport::writeFile(folder / "idVendor", "174c\n");
    TestSupport::writeFile(folder / "idProduct", "55aa\n");
    TestSupport::writeFile(folder / "bConfigurationValue", configuration + "\n");
    // An unconfigured device has no interface folders; its bConfigurationValue file then holds
    // just a newline.
    if (driver.empty() || configuration.empty()) return;
    // Interface folders sit beside the device's folder, so "2-1.4.3" in configuration "1" gets
    // "2-1.4.3:1.0". The last component of the driver link's target is the driver's name.
    const auto interface = sys / "bus" / "usb" / "devices" / (name + ":" + configuration + ".0");
    const auto drivers = sys / "bus" / "usb" / "drivers" / driver;
    std::filesystem::create_directories(interface);
    std::filesystem::create_directories(drivers);
    std::filesystem::create_symlink(drivers, interface / "driver");
}

// An 18-byte device descriptor, then a configuration of 0x29 = 41 bytes: 9 for its header, 9 + 7 +
// 7 for alternate 0 with two endpoints, and 9 for alternate 1. Numbers are little-endian, so "4C
// 17" is vendor 0x174C.
const std::string uasEnclosure = "12 01 20 03 00 00 00 09 4C 17 AA 55 00 01 02 03 01 01"
                                 "09 02 29 00 01 01 00 80 70"
                                 "09 04 00 00 02 08 06 50 00  07 05 81 02 00 04 00  07 05 02 02 00 04 00"
                                 "09 04 00 01 00 08 06 62 00";

} // namespace

TEST(HostUSBHost, DescribesADeviceFromSysfsWithoutOpeningIt)
{
    TemporaryFolder folder;
    const auto sys = folder / "sys";
    writeDevice(sys, "2-1.4.3", uasEnclosure, "1", "uas");
    writeDevice(sys, "3-2", uasEnclosure, "", "");
    HostUSBHost host(sys, folder / "dev");

    // The top 16 bits are the bus and each following byte is one port, ending at the first zero:
    // bus 2, ports 1, 4, 3 is the folder "2-1.4.3".
    const auto facts = host.describe(0x0002'0104'0300'0000);
    ASSERT_TRUE(facts.ok());
    EXPECT_EQ(facts->vendorID, 0x174C);
    EXPECT_EQ(facts->productID, 0x55AA);
    EXPECT_EQ(facts->configuration.size(), 0x29u);
    EXPECT_TRUE(USBConfigurationDescriptor::parse(facts->configuration).ok());
    EXPECT_EQ(facts->interfaces, (std::vector<USBDeviceFacts::Interface>{{0, 8, 0x50, "uas"}}));

    // The descriptors still hold a configuration, but none is active, so no interfaces may be
    // reported.
    const auto unconfigured = host.describe(0x0003'0200'0000'0000);
    ASSERT_TRUE(unconfigured.ok());
    EXPECT_TRUE(unconfigured->interfaces.empty());

    // The first value is "2-1", a hub position on the path for which no folder was written; 0 and
    // -1 name no device at all.
    for (const std::int64_t elsewhere : {std::int64_t{0x0002'0100'0000'0000}, std::int64_t{0}, std::int64_t{-1},
                                         std::int64_t{0x0002'0004'0300'0000} /* a port after the path ended */}) {
        const auto missing = host.describe(elsewhere);
        ASSERT_FALSE(missing.ok()) << elsewhere;
        EXPECT_EQ(missing.error().kind, USBHost::OpenFailure::Kind::notFound);
    }
}

TEST(HostUSBHost, OpensNoRealDeviceUnderTests)
{
    HostUSBHost host;
    USBHost::OpenOptions options;
    options.capture = true;
    const auto opened = host.open(0x0001'0100'0000'0000, options);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().kind, USBHost::OpenFailure::Kind::refused);
    EXPECT_EQ(opened.error().error.text(), "0xE00002E2 real USB devices are not opened under tests");
}

TEST(HostUSBHost, FindsThisMachinesMassStorageDevicesThroughLibusb)
{
    HostUSBHost host;
    // The outcome depends on the machine, so missing access or hardware skips the test instead of
    // failing it.
    if (const auto problem = host.unavailable()) {
        GTEST_SKIP() << "no USB mass-storage device can be opened on this machine: " << problem->text();
    }
    const auto devices = host.massStorageDevices();
    if (devices.empty()) GTEST_SKIP() << "no USB mass-storage device can be opened on this machine: libusb lists none";
    for (const auto location : devices) {
        SCOPED_TRACE(fmt::format("location 0x{:016X}", location));
        const auto facts = host.describe(location);
        ASSERT_TRUE(facts.ok()) << facts.error().error.text();
        const auto configuration = USBConfigurationDescriptor::parse(facts->configuration);
        ASSERT_TRUE(configuration.ok()) << configuration.error();
        EXPECT_TRUE(std::any_of(configuration->interfaces.begin(), configuration->interfaces.end(),
                                [](const auto& interface) { return interface.interfaceClass == 8; }));
        // Under tests the device is not taken: its kernel drivers stay as they were.
        USBHost::OpenOptions options;
        options.capture = true;
        EXPECT_FALSE(host.open(location, options).ok());
        const auto after = host.describe(location);
        ASSERT_TRUE(after.ok());
        EXPECT_EQ(after->interfaces, facts->interfaces);
    }
}
