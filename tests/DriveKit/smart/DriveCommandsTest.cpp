/*
 * Checks the pelr_ functions, each of which opens a client on a node, runs its command and closes
 * the client again. A test fills in a Script with the answers to give, builds a RecordingNode on
 * it and calls the functions. The node and the clients it hands out hold references to that one
 * Script and add each step to its call list. The tests then compare the result code, the caller's
 * buffers and the order of calls. The Script must therefore outlive the node and its clients.
 */
#include "DriveKit/commands/DriveCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace DriveKit;
using namespace Platform::IOReturnCode;
using Platform::IOReturn;

namespace {

// A node whose clients record every operation and answer as told.
struct Script {
    IOReturn open = success;
    bool openGivesNothing = false; // success without a connection
    // This answers each operation except the NVMe identify, which has its own code below so that
    // it can fail after a good log read.
    IOReturn operation = success;
    IOReturn identifyOperation = success;
    bool exceeded = true;
    std::uint32_t reportedSize = 512;
    // Differs from the values the tests put into their buffers (0, 11h and 22h), so a changed byte
    // shows that data was copied.
    std::uint8_t fill = 0xAB;
    std::vector<std::string> calls;
};

class RecordingATA final : public Platform::ATASMARTInterface {
public:
    explicit RecordingATA(Script& script) : script_(script) {}
    // Closing is recorded by the destructor, so "close" in the list proves that the function under
    // test let go of the client, on failure as well.
    ~RecordingATA() override { script_.calls.push_back("close"); }
    IOReturn smartReturnStatus(bool& exceeded) override
    {
        script_.calls.push_back("returnStatus");
        // The flag is written only on success. A flag that turns false after a failed command was
        // therefore cleared by the caller of this method.
        if (script_.operation == success) exceeded = script_.exceeded;
        return script_.operation;
    }
    IOReturn smartReadData(std::span<std::uint8_t, 512> page) override { return read("readData", page); }
    IOReturn smartReadDataThresholds(std::span<std::uint8_t, 512> page) override { return read("readThresholds", page); }
    IOReturn smartExecuteOffLineImmediate(bool extended) override
    {
        script_.calls.push_back(extended ? "selfTest extended" : "selfTest short");
        return script_.operation;
    }
    IOReturn smartReadLogAtAddress(std::uint32_t address, std::span<std::uint8_t> buffer) override
    {
        script_.calls.push_back("readLog " + std::to_string(address) + " " + std::to_string(buffer.size()));
        std::fill(buffer.begin(), buffer.end(), script_.fill); // written straight into the caller's buffer
        return script_.operation;
    }
    IOReturn getATAIdentifyData(std::span<std::uint8_t> buffer, std::uint32_t& reportedSize) override
    {
        // Records the size as it comes in, before it is overwritten, so a test can see what the
        // caller preset.
        script_.calls.push_back("identify " + std::to_string(buffer.size()) + " preset " + std::to_string(reportedSize));
        std::fill(buffer.begin(), buffer.end(), script_.fill);
        // Set even when the operation fails, so that tests can check that the size is passed on
        // regardless of the result.
        reportedSize = script_.reportedSize;
        return script_.operation;
    }

private:
    IOReturn read(const char* name, std::span<std::uint8_t> page)
    {
        script_.calls.push_back(name);
        std::fill(page.begin(), page.end(), script_.fill); // even on failure: the shim must not copy it
        return script_.operation;
    }
    Script& script_;
};

class RecordingNVMe final : public Platform::NVMeSMARTInterface {
public:
    explicit RecordingNVMe(Script& script) : script_(script) {}
    ~RecordingNVMe() override { script_.calls.push_back("close"); }
    IOReturn smartReadData(std::span<std::uint8_t, 512> log) override
    {
        script_.calls.push_back("readData");
        std::fill(log.begin(), log.end(), script_.fill);
        return script_.operation;
    }
    IOReturn getIdentifyData(std::span<std::uint8_t, 4096> identify, std::uint32_t namespaceID) override
    {
        script_.calls.push_back("identify namespace " + std::to_string(namespaceID));
        // The buffer is filled even when the result is a failure, as in the ATA client.
        std::fill(identify.begin(), identify.end(), script_.fill);
        return script_.identifyOperation;
    }

private:
    Script& script_;
};

class RecordingNode final : public Platform::SMARTNode {
public:
    explicit RecordingNode(Script& script) : script_(script) {}
    // The node says ATA but opens NVMe clients as well. The NVMe tests work only as long as
    // pelr_nvme_read does not ask for the protocol.
    Platform::SMARTProtocol protocol() const override { return Platform::SMARTProtocol::ata; }
    std::string description() const override { return "recording"; }
    Support::Result<std::unique_ptr<Platform::ATASMARTInterface>, IOReturn> openATA() const override
    {
        // Recorded before the outcome is decided, so failed attempts are counted too.
        script_.calls.push_back("open");
        if (script_.open != success) return Support::failure(script_.open);
        // The result holds a value, but that value is a null pointer. Callers must check for both.
        if (script_.openGivesNothing) return std::unique_ptr<Platform::ATASMARTInterface>();
        return std::unique_ptr<Platform::ATASMARTInterface>(std::make_unique<RecordingATA>(script_));
    }
    Support::Result<std::unique_ptr<Platform::NVMeSMARTInterface>, IOReturn> openNVMe() const override
    {
        script_.calls.push_back("open");
        if (script_.open != success) return Support::failure(script_.open);
        if (script_.openGivesNothing) return std::unique_ptr<Platform::NVMeSMARTInterface>();
        return std::unique_ptr<Platform::NVMeSMARTInterface>(std::make_unique<RecordingNVMe>(script_));
    }

private:
    Script& script_;
};

using Calls = std::vector<std::string>;

} // namespace

TEST(DriveCommands, OpeningFailuresTouchNothing)
{
    // An open error is passed on unchanged. Success without a client has no code of its own to
    // pass on, so it becomes the general error.
    for (const auto& [openCode, nothing, expected] :
         {std::tuple{unsupported, false, unsupported}, std::tuple{notPrivileged, false, notPrivileged},
          std::tuple{success, true, error}}) {
        Script script;
        script.open = openCode;
        script.openGivesNothing = nothing;
        const RecordingNode node(script);
        std::array<std::uint8_t, 512> page{};
        page.fill(0x11);
        std::array<std::uint8_t, 4096> identify{};
        std::uint32_t size = 77;
        bool exceeded = true;
        EXPECT_EQ(pelr_ata_smart_status(node, exceeded), expected);
        EXPECT_TRUE(exceeded); // left as the caller set it
        EXPECT_EQ(pelr_ata_smart_read(node, page), expected);
        EXPECT_EQ(pelr_ata_smart_thresholds(node, page), expected);
        EXPECT_EQ(pelr_ata_smart_selftest(node, true), expected);
        EXPECT_EQ(pelr_ata_smart_read_log(node, 6, page), expected);
        EXPECT_EQ(pelr_ata_identify(node, page, size), expected);
        EXPECT_EQ(size, 77u);
        EXPECT_EQ(pelr_nvme_read(node, page, &identify), expected);
        EXPECT_EQ(page[0], 0x11);
        EXPECT_EQ(identify[0], 0x00);
        // Seven functions were called and each tried to open exactly once, with no retry. There is
        // no "close" because no client was ever made.
        EXPECT_EQ(script.calls, Calls(7, "open")); // no operation ran
    }
}

TEST(DriveCommands, ATAOperations)
{
    Script script;
    const RecordingNode node(script);
    bool exceeded = true;
    script.exceeded = false;
    // The flag starts as true and the script answers false, so the check below fails if the answer
    // is not passed on.
    EXPECT_EQ(pelr_ata_smart_status(node, exceeded), success);
    EXPECT_FALSE(exceeded);
    EXPECT_EQ(script.calls, (Calls{"open", "returnStatus", "close"}));

    // The flag is cleared once the client is open, even when the command then fails.
    script = Script{};
    script.operation = timeout;
    exceeded = true;
    EXPECT_EQ(pelr_ata_smart_status(node, exceeded), timeout);
    EXPECT_FALSE(exceeded);

    // Page reads copy only on success.
    std::array<std::uint8_t, 512> page{};
    page.fill(0x11);
    // Assigning a fresh Script clears the call list and the answers in place. The node refers to
    // this same object, so it need not be rebuilt.
    script = Script{};
    script.operation = ioError;
    EXPECT_EQ(pelr_ata_smart_read(node, page), ioError);
    EXPECT_EQ(pelr_ata_smart_thresholds(node, page), ioError);
    EXPECT_EQ(page[0], 0x11);
    script = Script{};
    EXPECT_EQ(pelr_ata_smart_read(node, page), success);
    // The last byte is checked, to show that the page was copied to its end.
    EXPECT_EQ(page[511], 0xAB);

    script = Script{};
    EXPECT_EQ(pelr_ata_smart_selftest(node, false), success);
    EXPECT_EQ(pelr_ata_smart_selftest(node, true), success);
    std::vector<std::uint8_t> log(1024, 0);
    // The log buffer may be longer than one 512-byte page: its full size of 1024 reaches the
    // client.
    EXPECT_EQ(pelr_ata_smart_read_log(node, 6, log), success);
    EXPECT_EQ(log[1023], 0xAB);
    EXPECT_EQ(script.calls, (Calls{"open", "selfTest short", "close", "open", "selfTest extended", "close", "open",
                                   "readLog 6 1024", "close"}));
}

TEST(DriveCommands, IdentifyReportsTheSizeWhateverTheResult)
{
    // A reported size of 0 with success is passed on as it is, and so is 256 with an error, so
    // callers must check the size as well as the result.
    for (const auto& [result, reported] : {std::pair{success, 0u}, std::pair{success, 512u}, std::pair{deviceError, 256u}}) {
        Script script;
        script.operation = result;
        script.reportedSize = reported;
        const RecordingNode node(script);
        std::array<std::uint8_t, 512> buffer{};
        std::uint32_t size = 99;
        EXPECT_EQ(pelr_ata_identify(node, buffer, size), result);
        EXPECT_EQ(size, reported);
        // The size goes in as 0 and not as the caller's 99, so a client that leaves it alone
        // cannot make an old value look like an answer.
        EXPECT_EQ(script.calls, (Calls{"open", "identify 512 preset 0", "close"}));
    }
}

TEST(DriveCommands, NVMeSequence)
{
    std::array<std::uint8_t, 512> log{};
    std::array<std::uint8_t, 4096> identify{};
    {
        Script script;
        const RecordingNode node(script);
        // A null identify pointer means that only the log is wanted.
        EXPECT_EQ(pelr_nvme_read(node, log, nullptr), success);
        EXPECT_EQ(log[0], 0xAB);
        EXPECT_EQ(script.calls, (Calls{"open", "readData", "close"})); // identify never asked for
    }
    {
        Script script;
        script.identifyOperation = timeout;
        const RecordingNode node(script);
        log.fill(0);
        // The log is copied before identify runs, so a caller can get a failure code together with
        // a valid log.
        EXPECT_EQ(pelr_nvme_read(node, log, &identify), timeout);
        EXPECT_EQ(log[0], 0xAB); // the log stays read
        // Both reads go through one client: a single open and a single close, with the log first.
        EXPECT_EQ(script.calls, (Calls{"open", "readData", "identify namespace 0", "close"}));
    }
    {
        Script script;
        script.operation = notResponding;
        const RecordingNode node(script);
        log.fill(0x11);
        identify.fill(0x22);
        EXPECT_EQ(pelr_nvme_read(node, log, &identify), notResponding);
        EXPECT_EQ(log[0], 0x11);
        EXPECT_EQ(identify[0], 0x22);
        // A failed log read ends the sequence: identify is not sent, both buffers keep their
        // contents, and the client is still closed.
        EXPECT_EQ(script.calls, (Calls{"open", "readData", "close"}));
    }
}
