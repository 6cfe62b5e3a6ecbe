#pragma once

#include <QtGui/QImage>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace Pelloran {

// The folder a still render run writes into, and what it wrote: each picture
// goes in as <name>.png, replacing a file of that name. A picture that cannot
// be made or written is skipped and the run goes on; the run counts the files
// written so that one that wrote none can say so instead of reporting success.
class SnapshotFolder {
public:
    explicit SnapshotFolder(std::filesystem::path folder);

    // Creates the folder with its parents; an existing folder is no error.
    // False when it cannot be made (no permission, a file in the way).
    bool create() const;

    // Writes the picture as <folder>/<name>.png; false, writing nothing, when
    // the picture is empty or the file cannot be written.
    bool write(const QImage& picture, const std::string& name);

    // A run that checks its texts and keeps only what it found at fault: a
    // picture whose texts all fit is drawn and checked, and counts as made,
    // but no file is written for it. Encoding the pictures is most of such a
    // run's time.
    void keepFaultsOnly() { faultsOnly_ = true; }

    // Told the name of each picture as it is written, with the run's state
    // still as the picture shows it.
    void setWatcher(std::function<void(const std::string& name)> watcher) { watcher_ = std::move(watcher); }

    const std::filesystem::path& path() const { return folder_; }
    // The pictures made, in the order they were first written (only those
    // with a fault went to files when keeping faults only).
    const std::vector<std::string>& written() const { return written_; }

    // Pixels per point of every picture.
    static constexpr double scale = 2;

    // The widget as it lays itself out at `width` points (its own width when
    // none is given), drawn at `scale` over a clear background. Shows the
    // widget off screen first so its layout, polish and deferred work settle.
    static QImage render(QWidget& widget, std::optional<int> width = std::nullopt);

private:
    std::filesystem::path folder_;
    std::vector<std::string> written_;
    bool faultsOnly_ = false;
    std::function<void(const std::string&)> watcher_;
};

} // namespace Pelloran
