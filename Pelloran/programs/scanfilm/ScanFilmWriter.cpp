/*
 * Saves images as PNG on pool threads; a semaphore slot is taken on the calling thread before
 * queueing and given back when the task ends.
 */
#include "Pelloran/programs/scanfilm/ScanFilmWriter.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRunnable>
#include <QtCore/QSaveFile>

namespace Pelloran {

ScanFilmWriter::ScanFilmWriter() { pool_.setMaxThreadCount(inFlight); }

// Tasks use `this`, and `pool_`, declared first, is destroyed after the counters and slots, so
// they must end here.
ScanFilmWriter::~ScanFilmWriter() { drain(); }

void ScanFilmWriter::write(QImage image, QString path)
{
    slots_.acquire();
    pool_.start([this, image = std::move(image), path = std::move(path)] {
        const int now = ++running_;
        // A failed exchange reloads `most`, so a higher peak is never overwritten.
        int most = mostInFlight_.load();
        while (now > most && !mostInFlight_.compare_exchange_weak(most, now)) {
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        const bool good = file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
        if (good) ++written_;
        else ++failed_;
        --running_;
        slots_.release();
    });
}

void ScanFilmWriter::drain() { pool_.waitForDone(); }

} // namespace Pelloran
