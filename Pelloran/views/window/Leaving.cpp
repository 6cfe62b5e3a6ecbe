#include "Pelloran/views/window/Leaving.h"

#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/views/window/RenderRun.h"

#include <QtCore/QEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace Pelloran {

Leaving::Look Leaving::look(double progress, double offsetY)
{
    const double p = std::clamp(std::isfinite(progress) ? progress : 1.0, 0.0, 1.0);
    return Look{1 - p, offsetY * p, 1 - p};
}

Leaving* Leaving::start(QWidget& content, QWidget& host, std::function<void()> stepped, Way way)
{
    if (RenderRun::active() || (reducesMotion() && !way.evenWithReducedMotion) || !content.isVisible() ||
        content.width() <= 0 || content.height() <= 0) {
        return nullptr;
    }
    if (&content != &host && !host.isAncestorOf(&content)) return nullptr;
    // As the screen shows it, in the application's direction, its background included.
    QPixmap picture = ShownDrawing::picture(content, content.rect(), content.devicePixelRatio(),
                                            QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    if (picture.isNull()) return nullptr;
    return new Leaving(std::move(picture), host, content.mapTo(&host, QPoint(0, 0)), std::move(stepped), way);
}

Leaving::Leaving(QPixmap picture, QWidget& host, QPoint at, std::function<void()> stepped, Way way)
    : QWidget(&host), picture_(std::move(picture)), way_(way), stepped_(std::move(stepped)),
      progress_(0, [this] { step(); })
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    const QSizeF size = picture_.deviceIndependentSize();
    // Room above for a rise, below for a fall.
    const int room = static_cast<int>(std::ceil(std::abs(way_.offsetY)));
    setGeometry(at.x(), at.y() - roomAbove(), static_cast<int>(std::ceil(size.width())),
                static_cast<int>(std::ceil(size.height())) + room);
    show();
    raise();
    progress_.animateTo(1, way_.spring);
}

int Leaving::roomAbove() const { return way_.offsetY < 0 ? static_cast<int>(std::ceil(-way_.offsetY)) : 0; }

void Leaving::step()
{
    update();
    if (stepped_) stepped_();
    if (finished()) {
        hide();
        deleteLater();
    }
}

void Leaving::paintEvent(QPaintEvent*)
{
    const Look now = look(progress(), way_.offsetY);
    if (now.opacity <= 0) return;
    QPainter painter(this);
    painter.setOpacity(now.opacity);
    painter.drawPixmap(QPointF(0, roomAbove() + now.offsetY), picture_);
}

LeavingSlot::LeavingSlot(QWidget* parent) : QWidget(parent)
{
    // Its height follows from the width it is laid out at: a fixed policy
    // would hold it to its size hint, worked out at whatever width it had
    // before, and cut wrapped content short.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LeavingSlot::setContent(QWidget* content)
{
    if (content == content_) return;
    if (content_) {
        content_->removeEventFilter(this);
        if (leaving_) leaving_->deleteLater(); // one picture at a time: the newest leaves
        leaving_ = Leaving::start(
            *content_, *this,
            [this] {
                updateGeometry();
                layOut();
            },
            way_);
        // Out of the holder at once (only its picture stays), so nothing that
        // looks for the holder's children finds it; deleted once the event
        // that replaced it (perhaps a click of its own) is over.
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = content;
    if (content_) {
        content_->setParent(this);
        content_->installEventFilter(this);
        content_->show();
    }
    if (leaving_) leaving_->raise();
    layOut();
    updateGeometry();
}

int LeavingSlot::contentHeight(int width) const
{
    if (!content_) return 0;
    if (content_->hasHeightForWidth()) return content_->heightForWidth(width);
    return std::max(content_->sizeHint().height(), content_->minimumHeight());
}

int LeavingSlot::heightForWidth(int width) const
{
    int height = contentHeight(width);
    if (leaving_ && !leaving_->finished()) {
        height = std::max(height, static_cast<int>(std::ceil(leaving_->remainingHeight())));
    }
    return height;
}

QSize LeavingSlot::sizeHint() const
{
    const int width = content_ ? content_->sizeHint().width() : 0;
    return QSize(width, heightForWidth(this->width() > 0 ? this->width() : width));
}

QSize LeavingSlot::minimumSizeHint() const
{
    const int width = content_ ? content_->minimumSizeHint().width() : 0;
    return QSize(width, heightForWidth(this->width() > 0 ? this->width() : width));
}

void LeavingSlot::resizeEvent(QResizeEvent*) { layOut(); }

bool LeavingSlot::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        layOut();
    }
    return QWidget::eventFilter(watched, event);
}

void LeavingSlot::layOut()
{
    if (content_) content_->setGeometry(0, 0, width(), contentHeight(width()));
}

} // namespace Pelloran
