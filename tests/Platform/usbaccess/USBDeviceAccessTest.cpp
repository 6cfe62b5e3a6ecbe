#include "Platform/devicetree/UsbLocation.h"
#include "Platform/usbaccess/USBDeviceAccess.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fnmatch.h>
#include <unistd.h>

#include <fstream>
#include <regex>

using namespace Platform;

namespace {

std::int64_t locationOf(const char* name)
{
    const auto location = UsbLocation::fromDeviceName(name);
    EXPECT_TRUE(location) << name;
    return location ? location->locationID() : 0;
}

} // namespace

// A device is found by its location and asked for by its usbfs node, named
// after its bus and device numbers; the node's permissions decide.
TEST(USBDeviceAccess, TheNodeOfTheDeviceAtTheLocationDecides)
{
    TestSupport::TemporaryFolder root;
    const auto devices = root.path() / "sys/bus/usb/devices";
    const auto nodes = root.path() / "dev/bus/usb";
    const auto device = [&](const std::string& name, const char* bus, const char* number) {
        std::filesystem::create_directories(devices / name);
        TestSupport::writeFile(devices / name / "busnum", std::string(bus) + "\n");
        TestSupport::writeFile(devices / name / "devnum", std::string(number) + "\n");
    };
    device("usb2", "2", "1");
    device("2-1.4", "2", "5");
    device("2-1.2", "2", "3");
    device("4-1", "4", "2");
    device("4-2", "4", "999"); // not a usbfs number
    std::filesystem::create_directories(devices / "2-1.4:1.0"); // an interface, not a device
    std::filesystem::create_directories(nodes / "002");
    std::filesystem::create_directories(nodes / "004");
    TestSupport::writeFile(nodes / "002/005", "");
    TestSupport::writeFile(nodes / "004/002", "");
    std::filesystem::permissions(nodes / "002/005", std::filesystem::perms(0666));
    std::filesystem::permissions(nodes / "004/002", std::filesystem::perms(0000));

    const HostUSBDeviceAccess access(devices, nodes);
    EXPECT_EQ(access.nodeOf(locationOf("2-1.4")), nodes / "002/005");
    EXPECT_EQ(access.nodeOf(locationOf("4-1")), nodes / "004/002");
    EXPECT_EQ(access.nodeOf(locationOf("4-2")), std::nullopt);
    EXPECT_EQ(access.nodeOf(locationOf("3-1")), std::nullopt) << "nothing attached there";
    EXPECT_EQ(access.nodeOf(0), std::nullopt);

    EXPECT_TRUE(access.mayOpen(locationOf("2-1.4")));
    EXPECT_FALSE(access.mayOpen(locationOf("2-1.2"))) << "no node for it";
    EXPECT_FALSE(access.mayOpen(locationOf("3-1")));
    // A node only root may open: root may, anybody else may not.
    EXPECT_EQ(access.mayOpen(locationOf("4-1")), ::getuid() == 0);
}

// Pelloran's udev rule (tools/install-usb-rule installs it) gives the seat's
// user the USB devices every interface of which is mass storage, and no
// other: udev compares the list of interfaces (":cccsspp:" triples) with
// each pattern of the rule, a "|" separating alternatives.
TEST(USBDeviceAccess, TheUdevRuleTakesOnlyDevicesThatAreMassStorageThrough)
{
    std::ifstream file(std::filesystem::path(PELLORAN_SOURCE_DIR) / "tools/udev/70-pelloran-usb-storage.rules");
    ASSERT_TRUE(file);
    std::vector<std::pair<std::string, bool>> patterns; // (pattern, must match)
    std::string line;
    int rules = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        ++rules;
        EXPECT_NE(line.find("ENV{DEVTYPE}==\"usb_device\""), std::string::npos);
        EXPECT_NE(line.find("TAG+=\"uaccess\""), std::string::npos);
        static const std::regex test(R"re(ENV\{ID_USB_INTERFACES\}(==|!=)"([^"]*)")re");
        for (std::sregex_iterator at(line.begin(), line.end(), test), end; at != end; ++at) {
            patterns.emplace_back((*at)[2].str(), (*at)[1].str() == "==");
        }
    }
    ASSERT_EQ(rules, 1);
    ASSERT_FALSE(patterns.empty());
    const auto matches = [&](const std::string& interfaces) {
        for (const auto& [pattern, wanted] : patterns) {
            bool any = false;
            std::size_t start = 0;
            for (;;) {
                const auto bar = pattern.find('|', start);
                const auto alternative = pattern.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
                any = any || ::fnmatch(alternative.c_str(), interfaces.c_str(), 0) == 0;
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
            if (any != wanted) return false;
        }
        return true;
    };
    const std::pair<const char*, bool> devices[] = {
        {":080650:", true},               // a Bulk-Only enclosure or stick
        {":080650:080662:", true},        // a UAS enclosure, Bulk-Only as its other setting
        {":080250:", true},               // an older command set, still mass storage
        {":ffff00:080650:", false},       // a phone whose storage shares the device with its own protocol
        {":070104:080650:", false},       // a printer with a card slot
        {":080650:030000:", false},       // a reader with buttons (HID)
        {":0e0100:0e0200:080650:", false}, // a camera's video beside its card
        {":090000:", false},              // a hub
        {":e00101:080650:", false},       // a Bluetooth adapter with a driver partition
        {":fe0101:080650:", false},       // a firmware-update interface beside the storage
        {":", false},
    };
    for (const auto& [interfaces, wanted] : devices) EXPECT_EQ(matches(interfaces), wanted) << interfaces;
}
