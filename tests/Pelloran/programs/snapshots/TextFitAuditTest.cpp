#include "Pelloran/programs/snapshots/SnapshotFolder.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Pelloran;
using Kind = TextFitAudit::Fault::Kind;

namespace {

// A widget that paints what its test asks.
class Painted : public QWidget {
public:
    Painted(QSize size, std::function<void(QPainter&, const QWidget&)> paint, QWidget* parent = nullptr)
        : QWidget(parent), paint_(std::move(paint))
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paint_(painter, *this);
    }

private:
    std::function<void(QPainter&, const QWidget&)> paint_;
};

const QString longText = QStringLiteral("Eine ziemlich lange Überschrift, die nicht passt");

std::vector<Kind> kinds(const std::vector<TextFitAudit::Fault>& faults)
{
    std::vector<Kind> result;
    for (const auto& fault : faults) result.push_back(fault.kind);
    return result;
}

std::string shown(const std::vector<TextFitAudit::Fault>& faults)
{
    std::string text;
    for (const auto& fault : faults) text += "\n  " + fault.describe();
    return text;
}

} // namespace

TEST(TextFitAudit, FindsTextCutAtItsBoxOrLyingOverOtherText)
{
    struct Case {
        const char* name;
        QSize size;
        std::function<void(QPainter&, const QWidget&)> paint;
        std::vector<Kind> faults;
    };
    const std::vector<Case> cases{
        {"a line that fits", {400, 40},
         [](QPainter& p, const QWidget& w) { p.drawText(w.rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Fits")); },
         {}},
        {"a line wider than its widget", {80, 40},
         [](QPainter& p, const QWidget& w) { p.drawText(w.rect(), Qt::AlignLeft | Qt::AlignVCenter, longText); },
         {Kind::wider}},
        {"the same line elided", {80, 40},
         [](QPainter& p, const QWidget& w) {
             p.drawText(w.rect(), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetricsF(p.font()).elidedText(longText, Qt::ElideRight, w.width()));
         },
         {}},
        {"a clip narrower than the widget cuts it", {400, 40},
         [](QPainter& p, const QWidget&) {
             p.setClipRect(QRect(0, 0, 60, 40));
             p.drawText(QPointF(0, 25), longText);
         },
         {Kind::wider}},
        {"a line drawn below the widget's bottom", {400, 20},
         [](QPainter& p, const QWidget&) { p.drawText(QPointF(4, 30), QStringLiteral("Low")); },
         {Kind::taller}},
        {"two lines drawn on each other", {400, 40},
         [](QPainter& p, const QWidget&) {
             p.drawText(QPointF(4, 25), QStringLiteral("First line"));
             p.drawText(QPointF(20, 27), QStringLiteral("Second"));
         },
         {Kind::overlaps}},
        {"a glow drawn under its own text", {400, 40},
         [](QPainter& p, const QWidget&) {
             p.drawText(QPointF(4, 25), QStringLiteral("Glow"));
             p.drawText(QPointF(4.5, 25.5), QStringLiteral("Glow"));
         },
         {}},
        {"a faded-out text is not seen", {80, 40},
         [](QPainter& p, const QWidget& w) {
             p.setOpacity(0);
             p.drawText(w.rect(), Qt::AlignLeft | Qt::AlignVCenter, longText);
         },
         {}},
    };
    for (const auto& each : cases) {
        Painted widget(each.size, each.paint);
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.show();
        const auto faults = TextFitAudit::check(widget);
        EXPECT_EQ(kinds(faults), each.faults) << each.name << shown(faults);
    }
}

// Text in two sibling widgets that overlap, each fitting its own box, is a fault too;
// the fault names the text, its place in the view and the widget that drew it.
TEST(TextFitAudit, TextOfSiblingsThatOverlapIsFound)
{
    QWidget parent;
    parent.setFixedSize(300, 60);
    const auto line = [](const QString& text) {
        return [text](QPainter& p, const QWidget& w) { p.drawText(w.rect(), Qt::AlignLeft | Qt::AlignVCenter, text); };
    };
    auto* left = new Painted({160, 30}, line(QStringLiteral("Left column")), &parent);
    auto* right = new Painted({160, 30}, line(QStringLiteral("Right column")), &parent);
    left->move(0, 10);
    right->move(40, 12);
    parent.setAttribute(Qt::WA_DontShowOnScreen);
    parent.show();
    const auto faults = TextFitAudit::check(parent);
    ASSERT_EQ(kinds(faults), std::vector<Kind>{Kind::overlaps}) << shown(faults);
    EXPECT_EQ(faults.front().text, QStringLiteral("Right column"));
    EXPECT_NEAR(faults.front().textRect.left(), 40, 1) << "in the view's coordinates";
    EXPECT_NE(faults.front().describe().find("lies over other text: \"Right column\""), std::string::npos)
        << faults.front().describe();

    // Moved apart, both fit.
    right->move(170, 12);
    EXPECT_TRUE(TextFitAudit::check(parent).empty()) << shown(TextFitAudit::check(parent));
}

// The snapshot run's pictures are checked while a collector is installed, each under its name.
TEST(TextFitAudit, TheCollectorNamesEachFaultAfterItsPicture)
{
    Painted fits({200, 40}, [](QPainter& p, const QWidget& w) { p.drawText(w.rect(), Qt::AlignLeft, QStringLiteral("Fits")); });
    Painted cut({60, 40}, [](QPainter& p, const QWidget& w) { p.drawText(w.rect(), Qt::AlignLeft, longText); });
    SnapshotFolder folder(std::filesystem::path("/nonexistent/never-made"));
    {
        TextFitAudit::Collector collector;
        folder.write(SnapshotFolder::render(fits), "fits");
        folder.write(SnapshotFolder::render(cut), "cut");
        EXPECT_EQ(collector.pictures(), 2);
        ASSERT_EQ(collector.faults().size(), 1u);
        EXPECT_EQ(collector.faults().front().rfind("cut: wider than its box", 0), 0u) << collector.faults().front();
    }
    // Without a collector nothing is checked.
    EXPECT_FALSE(SnapshotFolder::render(cut).isNull());
}
