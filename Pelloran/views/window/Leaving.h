#pragma once

#include "Pelloran/views/kit/AnimatedValue.h"

#include <QtCore/QPointer>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <functional>

namespace Pelloran {

// How content leaves: along which spring, to where (points, upwards is
// negative; by default it rises 4 pt), and whether it still fades out when
// the user asked for less motion (a caller that has already chosen a way for
// reduced motion).
struct LeavingWay {
    Motion::Spring spring = Motion::quick;
    double offsetY = -4;
    bool evenWithReducedMotion = false;
};

// Content on its way out: a picture of what was shown, drawn over its old
// place while it fades to nothing and rises 4 pt, along the quick spring (or
// moves and springs as its caller's way says). The new content is put in
// place at once beneath it. The picture takes no clicks and removes itself
// once it has gone. During a render run nothing leaves: the final state is
// drawn at once.
class Leaving : public QWidget {
public:
    static constexpr double riseOffset = 4;

    using Way = LeavingWay;

    // How leaving content looks `progress` of the way out (0: as it was, 1: gone).
    struct Look {
        double opacity;
        double offsetY;        // points, upwards is negative
        double heightFraction; // of its own height that folding content still takes
        bool operator==(const Look&) const = default;
    };
    static Look look(double progress, double offsetY = -riseOffset);

    // Lets `content` leave: a picture of it is taken and laid over `host`
    // where the content stands now (the content must be a descendant of
    // `host`); the caller then removes or replaces the content. Returns the
    // picture, or none when nothing is to be animated (a render run, hidden
    // or empty content).
    // `stepped` is called at each frame of the way out (a holder that
    // folds follows its height with it).
    // The way's spring is the quick one for tab content; a removal made
    // inside another animation (a settings row that goes) follows that one's.
    static Leaving* start(QWidget& content, QWidget& host, std::function<void()> stepped = {}, Way way = {});

    const Way& way() const { return way_; }
    double progress() const { return progress_.value(); }
    bool finished() const { return progress_.value() >= 1; }
    // Its height in points, and what of it a folding holder still gives it now.
    double contentHeight() const { return picture_.deviceIndependentSize().height(); }
    double remainingHeight() const { return contentHeight() * look(progress()).heightFraction; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Leaving(QPixmap picture, QWidget& host, QPoint at, std::function<void()> stepped, Way way);
    void step();
    // Room kept above the picture for a rise.
    int roomAbove() const;

    QPixmap picture_;
    Way way_;
    std::function<void()> stepped_;
    AnimatedValue progress_;
};

// The holder of a page's tab content: showing new content puts it in place
// at once, while the old content folds away upwards (it fades, rises 4 pt
// and the room it took shrinks to nothing along the quick spring), so the
// holder's height follows from the old content's to the new one's without a
// jump. The Health data, History, Settings and Writes by app pages hold
// their tab content in one.
class LeavingSlot : public QWidget {
public:
    explicit LeavingSlot(QWidget* parent = nullptr);
    // How the content shown before leaves from now on.
    void setLeavingWay(Leaving::Way way) { way_ = way; }

    // Shows the content (taking ownership); the content shown before leaves.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    Leaving* leaving() const { return leaving_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // As narrow as its content can be: content whose natural width passes the
    // page's (a paragraph on one line) is laid out, and measured, at the page's width.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int contentHeight(int width) const;
    void layOut();

    QPointer<QWidget> content_;
    QPointer<Leaving> leaving_;
    Leaving::Way way_;
};

} // namespace Pelloran
