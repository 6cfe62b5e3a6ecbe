#pragma once

#include "DriveKit/health/LifeForecast.h"
#include "DriveKit/model/Connection.h"
#include "DriveKit/model/DriveKind.h"
#include "DriveKit/model/RAIDInfo.h"
#include "DriveKit/model/TransferMode.h"
#include "DriveKit/smart/SMARTStatus.h"
#include "DriveKit/smart/SelfTest.h"
#include "Pelloran/rules/model/DriveInsight.h"
#include "Pelloran/rules/model/DriveSummaryField.h"
#include "Pelloran/rules/model/FreeSpace.h"
#include "Pelloran/rules/model/HistoryFinding.h"
#include "Pelloran/rules/model/ListKey.h"
#include "Pelloran/rules/model/Tier.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Pelloran {

// The application's value for one drive: who it is, how it is attached, its
// health tier and score, the texts the pages show, its health figures and
// forecast, its link, volumes, RAID membership, USB identity and Health data
// rows. Built whole on every read and replaced, never changed in place by
// the pages. Also a file format: the element of the drive lists the widget
// process and the command-line front read, so every field takes part in
// equality, hashing and the JSON form, in declaration order.
struct DriveSummary {
    // How the drive is attached, as the app groups drives. Stored as its raw value.
    using Kind = DriveKit::DriveKind;
    // One row of a health log or of the general rows.
    using Field = DriveSummaryField;

    // One volume of the drive as the pages list it.
    struct VolumeInfo {
        std::string name;
        std::string mountPoint;                // also its identity in lists
        std::optional<std::string> fileSystem; // the file system's type as the system names it
        bool isTimeMachine = false;            // the volume is a Time Machine backup
        std::optional<FreeSpace> space;

        const std::string& id() const { return mountPoint; }
        // The volume's kind for the volumes card: "Time Machine backup",
        // "APFS", "Mac OS Extended", a file system's name in capitals, …
        std::string kindLabel() const;

        // {"name", "mountPoint", "fileSystem" (optional), "isTimeMachine", "space" (optional)}
        nlohmann::json toJson() const;
        static Support::Result<VolumeInfo, std::string> fromJson(const nlohmann::json& json);

        bool operator==(const VolumeInfo&) const = default;
    };

    std::string id;                      // the serial the drive reports, else its BSD name
    std::string bsdName;                 // the whole disk ("disk4"); its device is "/dev/" + bsdName
    std::string name;                    // the name shown
    std::string model;                   // as read from the drive or its enclosure
    Kind kind = Kind::other;
    Tier tier = Tier::limited;
    std::optional<std::int64_t> score;   // 0 to 100 as shown; absent without health data
    std::string title;                   // the drive page's headline
    std::string line;                    // what was found and what to do
    std::vector<std::string> findings;   // the health report's finding messages, in order
    std::optional<std::int64_t> lifeLeft;  // percent of rated life left
    std::optional<std::int64_t> lifeUsed;  // percent used; NVMe drives may report over 100
    std::optional<std::int64_t> spare;     // available spare, percent
    std::optional<std::uint64_t> dataErrors; // uncorrected data errors the drive reports
    std::optional<DriveKit::LifeForecast> forecast;
    std::optional<std::int64_t> temperatureC;
    std::optional<std::uint64_t> powerOnHours;
    std::optional<std::uint64_t> dataWrittenBytes; // bytes the computer wrote in the drive's life
    std::int64_t capacityBytes = 0;
    std::optional<std::string> link;       // the link in use, as text ("USB 10 Gb/s")
    std::optional<std::string> linkNote;   // a faster link the drive supports, as a line of its own
    std::optional<std::int64_t> ceilingMBps; // the link's throughput ceiling, 10^6 bytes per second
    std::string readSource;                // how the health data was read, as a sentence
    std::vector<Field> healthLog;          // the raw health log; empty when nothing was read
    bool isRAIDMember = false;
    std::optional<std::string> mountPoint; // the main volume's mount point
    std::optional<std::string> volumeName; // the main volume's name
    std::optional<DriveKit::RAIDInfo> raid;
    bool modelHidden = false;              // the enclosure hides the model, so the drive is named after its volume
    bool hostsBootVolume = false;          // the drive holds the volume the computer started from
    std::optional<FreeSpace> space;        // the main volume's space
    std::vector<VolumeInfo> volumes;
    DriveInsight insight;                  // the Health data page's rows and indicators
    std::optional<std::string> usbKey;     // USB only: "<location>-<size in bytes>", one drive in one port
    std::optional<std::string> usbSignature; // USB with USB facts: "%04X:%04X:" of vendor and product, then the size
    std::optional<std::string> usbProductName;
    std::vector<std::string> disksOnTop;   // other disks on this drive, ejected with it
    DriveKit::SMARTStatus smartStatus = DriveKit::SMARTStatus::notSupported;
    bool liveUSBHealth = false;            // USB health read live through the system's own driver
    // The device tree places the drive inside the computer (never a USB
    // drive or an SD card): a Linux computer's SATA, SAS, virtio or eMMC disk,
    // a second internal SSD, or the machine's own SSD whose read failed. See
    // isInsideComputer().
    bool isInternal = false;
    // The disk the computer runs from (it holds the boot volume), whatever
    // its kind: on Linux the disk holding "/" (a SATA, virtio or eMMC disk,
    // or an NVMe SSD), on a Mac its internal SSD, also when its health read
    // failed and it is listed as kind other. See isSystemDisk().
    bool systemDisk = false;
    std::vector<DriveKit::SelfTest::Entry> selfTests;
    std::optional<bool> readOnly;          // the report found the drive read-only; absent without a report
    std::optional<std::vector<std::string>> flaggedSignals; // "life", "spare", "errors", "temp" flagged by the report
    std::optional<std::vector<HistoryFinding>> history;     // absent until the history rules ran
    std::optional<std::int64_t> ownScore;  // the drive's own score when the history rules changed `score`
    std::optional<DriveKit::TransferMode> transferMode;
    std::optional<bool> hasVolumes;        // any volume at all, mounted or not; absent when not determined
    std::optional<bool> usbNVMeBridge;     // USB with USB facts: the enclosure's bridge is an NVMe bridge

    // ---- Identity.

    // A row's identity in the lists (ListKey): the USB key when present,
    // else `id`. Two drives can share an id (identical drives in identical
    // enclosures report one serial); two rows never share a list key.
    ListKey listKey() const { return ListKey(usbKey ? *usbKey : id); }
    // The drive listed as the row `listKey`; none.
    static std::optional<DriveSummary> listedAs(const std::vector<DriveSummary>& drives, const ListKey& listKey);
    // The drive `id` names, told apart from others of the same id by the row
    // it was chosen as: the drive with that id and list key, else the first
    // with the id (for a caller that knows only the id); none.
    static std::optional<DriveSummary> withID(const std::vector<DriveSummary>& drives, const std::string& id,
                                              const std::optional<ListKey>& listKey);
    // Who the drive is across launches and processes: "usb:" and the USB
    // signature for a USB drive that has one; else its id when that is more
    // than its BSD name; else "name:", its name, ":" and its capacity.
    std::string knownKey() const;
    // Whether a result recorded while the drive showed `recordedModel` may be
    // this drive's, as far as the models tell. The model shown is a display
    // value that changes with what was read: a "not reported" placeholder in
    // the language of the day, or the enclosure's product name, until a
    // health check reads the drive's own. Such a model names no drive, so it
    // rules nothing out; two models each the drive's own must be equal.
    bool mayHaveRecordedModel(std::string_view recordedModel) const;

    // ---- Wording and predicates (texts in the current language).

    // The drive page's headline for a tier, whether the drive is the machine's
    // own SSD, and whether it is read-only (which changes only `failed`).
    static std::string pageTitle(Tier tier, bool isInternalSSD, bool readOnly);
    // How the drive is connected, by the rule every place that words it
    // follows, the exported health document too (DriveKit::connectionOf):
    // a drive inside the computer is internal whatever its kind, a card a card.
    DriveKit::Connection connection() const { return DriveKit::connectionOf(kind, isInsideComputer()); }
    // How the drive is connected, in a word or two ("Internal", "USB", …).
    std::string connectionWord() const;
    // The connection with its link ("USB · 10 Gb/s", "Thunderbolt · PCIe 3.0 ×4").
    std::string connectionLine() const;
    // The drive's kind as a title ("Internal SSD", "External", …); a drive
    // inside the computer of any kind but `internalSSD` is "Internal".
    std::string kindShown() const;
    // The short capital tag beside the drive in the sidebar.
    std::string sidebarTag() const;
    // The health signals flagged for the drive: the stored ones when present,
    // else those its figures call for.
    std::set<std::string> flags() const;
    // The computer's own disk, where the system figures come from (bytes
    // written since start-up, swap) and which has the Swap and Writes by app
    // pages: the machine's internal SSD (kind internalSSD), or the disk
    // marked `systemDisk`. Never hidden, never ejected.
    bool isSystemDisk() const { return kind == Kind::internalSSD || systemDisk; }
    // The one answer to inside or outside the computer, for every view and
    // the plug-in card: the machine's own SSD, or a drive the device tree
    // places inside (`isInternal`). Such a drive never reads as external,
    // is never ejected or unplugged, and never arrives.
    bool isInsideComputer() const { return kind == Kind::internalSSD || isInternal; }
    // The eject action is offered and accepted.
    bool canEject() const;
    // Attached, with volumes, none of them mounted (and no RAID set); never
    // a disk inside the computer, which cannot be unplugged.
    bool isNotMounted() const;
    // The app offers a health check over the USB hand-over.
    bool offersUSBCheck(bool usbAvailable) const;
    // A USB drive whose health data came through the USB hand-over (the
    // enclosure's own pipes) rather than live through the system; its
    // S.M.A.R.T. verdict is then the one that data gives. A limited one has
    // no data: any verdict it shows is the system's.
    bool readOverHandOver() const { return kind == Kind::usb && !liveUSBHealth && tier != Tier::limited; }

    // "207× its capacity"; nothing without a written count or with a capacity below 1.
    static std::optional<std::string> writtenCapacityText(std::optional<std::uint64_t> writtenBytes,
                                                          std::int64_t capacityBytes);
    // The note of the ATA Data written indicator: "Lifetime host writes, 207× its capacity".
    static std::string writtenNote(std::uint64_t writtenBytes, std::int64_t capacityBytes);
    // A multiple of the capacity: one fraction digit below 9.95 ("9.9"), else
    // the whole number with grouping ("1,234").
    static std::string capacityMultiple(double multiple);

    // ---- Order and samples.

    // The order of drive lists: the computer's own disk (isSystemDisk) first, then by name in
    // plain, case-sensitive string order ("Backup" before "archive").
    static bool sortsBefore(const DriveSummary& a, const DriveSummary& b);

    // Three fixed drives for previews, screenshots and demonstrations: the
    // machine's internal SSD, an NVMe drive over Thunderbolt and a SATA drive
    // in a USB enclosure. Built once, in the language of that moment, and kept.
    static const std::vector<DriveSummary>& samples();
    // The same three made now, in the current language and locale.
    static std::vector<DriveSummary> madeSamples();
    // The samples with life forecasts and free space, made anew on each call.
    static std::vector<DriveSummary> previewSamples();

    // ---- JSON: keys equal to the field names; an absent optional is left out.

    nlohmann::json toJson() const;
    // Strict: every non-optional key must be present with a value of its type;
    // an optional key may be missing or null; unknown keys are ignored.
    static Support::Result<DriveSummary, std::string> fromJson(const nlohmann::json& json);

    bool operator==(const DriveSummary&) const = default;
};

// The localized name of a kind ("Internal SSD", "Thunderbolt NVMe", "USB", …).
std::string kindTitle(DriveSummary::Kind kind);

} // namespace Pelloran

template <>
struct std::hash<Pelloran::DriveSummary::VolumeInfo> {
    std::size_t operator()(const Pelloran::DriveSummary::VolumeInfo& volume) const noexcept;
};

template <>
struct std::hash<Pelloran::DriveSummary> {
    std::size_t operator()(const Pelloran::DriveSummary& summary) const noexcept;
};
