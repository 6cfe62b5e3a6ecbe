#pragma once

#include "DriveKit/check/USBSteps.h"
#include "DriveKit/smart/scsi/SAT.h"
#include "Platform/smart/HexPage.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CheckRig {

using Bytes = std::vector<std::uint8_t>;

// A page of fixtures/pages/ata, as the drive gives it (zero-filled to 512 bytes).
inline Bytes ataPage(const std::string& name)
{
    auto loaded = Platform::HexPage::load(TestSupport::fixturePath("pages/ata/" + name));
    EXPECT_TRUE(loaded.ok()) << name;
    Bytes page = loaded.ok() ? loaded.value() : Bytes{};
    page.resize(512, 0);
    return page;
}

inline std::string blockKey(std::span<const std::uint8_t> block) { return std::string(block.begin(), block.end()); }

// An enclosure taken over: it answers the command blocks it was given
// answers for and fails every other, and counts its releases.
class FakeEnclosure final : public DriveKit::HandedOverDrive {
public:
    // An enclosure whose bridge passes the given ATA PASS-THROUGH sizes on to the SSD of the fixtures.
    static std::shared_ptr<FakeEnclosure> ssd(bool takes16 = true, bool takes12 = true, bool answersInquiry = true)
    {
        auto enclosure = std::make_shared<FakeEnclosure>();
        using DriveKit::SAT::Variant;
        for (const auto variant : {Variant::sixteen, Variant::twelve}) {
            if ((variant == Variant::sixteen && !takes16) || (variant == Variant::twelve && !takes12)) continue;
            enclosure->answers[blockKey(DriveKit::SAT::identify(variant))] = ataPage("ssd-identify.hex");
            enclosure->answers[blockKey(DriveKit::SAT::smartReadData(variant))] = ataPage("ssd-data.hex");
            enclosure->answers[blockKey(DriveKit::SAT::smartReadThresholds(variant))] = ataPage("ssd-thresholds.hex");
        }
        if (answersInquiry) {
            Bytes inquiry(36, ' ');
            inquiry[0] = 0;
            const std::string vendor = "ASMT", product = "2115";
            std::copy(vendor.begin(), vendor.end(), inquiry.begin() + 8);
            std::copy(product.begin(), product.end(), inquiry.begin() + 16);
            enclosure->answers[blockKey(DriveKit::SAT::inquiry)] = inquiry;
        }
        return enclosure;
    }

    std::map<std::string, Bytes> answers;
    std::vector<Bytes> sent;
    int releases = 0;
    int refuseFirst = 0; // the first commands fail whatever they are
    bool stopped = false; // a command never ended: the device takes no more
    bool gone = false;    // a command found the device unplugged
    std::vector<std::string>* events = nullptr; // where a release is noted, when given
    DriveKit::DiagnosticsLog diagnostics{16};

    Support::Result<Bytes, CommandFailure> command(std::span<const std::uint8_t> block, std::int64_t,
                                                   double) override
    {
        sent.emplace_back(block.begin(), block.end());
        if (refuseFirst > 0) {
            --refuseFirst;
            return Support::failure(CommandFailure{"not ready"});
        }
        const auto found = answers.find(blockKey(block));
        if (found == answers.end()) {
            diagnostics.note("refused " + std::to_string(block.empty() ? 0 : block[0]));
            return Support::failure(CommandFailure{"check condition"});
        }
        return found->second;
    }
    DriveKit::DiagnosticsLog& log() override { return diagnostics; }
    bool stoppedAnswering() const override { return stopped; }
    bool unplugged() const override { return gone; }
    void release() override
    {
        ++releases;
        if (events) events->push_back("release");
    }
};

} // namespace CheckRig
