#pragma once

#include <QtCore/QSemaphore>
#include <QtCore/QString>
#include <QtCore/QThreadPool>
#include <QtGui/QImage>

#include <atomic>
#include <cstdint>

namespace Pelloran {

// Writes a film's PNG files off the main thread, at most six at a time: the
// seventh `write` waits until one of six has ended, so the images held in
// memory stay bounded. `drain` waits for every write handed over.
class ScanFilmWriter {
public:
    static constexpr int inFlight = 6;

    ScanFilmWriter();
    ~ScanFilmWriter();
    ScanFilmWriter(const ScanFilmWriter&) = delete;
    ScanFilmWriter& operator=(const ScanFilmWriter&) = delete;

    // Schedules one PNG write (its folder made first); blocks while six are in flight.
    void write(QImage image, QString path);
    void drain();

    // Files written so far, and writes that failed.
    std::int64_t written() const { return written_.load(); }
    std::int64_t failed() const { return failed_.load(); }
    // The most writes ever running at once (checked by the tests).
    int mostInFlight() const { return mostInFlight_.load(); }

private:
    QThreadPool pool_;
    QSemaphore slots_{inFlight};
    std::atomic<std::int64_t> written_{0};
    std::atomic<std::int64_t> failed_{0};
    std::atomic<int> running_{0};
    std::atomic<int> mostInFlight_{0};
};

} // namespace Pelloran
