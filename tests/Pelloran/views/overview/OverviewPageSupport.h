#pragma once

// What the Overview page tests share: sample inputs, a frame that shows the
// page as the main window does, and finding its parts.

#include "Pelloran/views/overview/OverviewPage.h"
#include "Pelloran/views/window/RenderRun.h"

#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/HealthCore.h"
#include "Pelloran/views/kit/Motion.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/rules/model/OverviewWording.h"
#include "Pelloran/views/overview/DateText.h"
#include "Pelloran/views/overview/DriveCards.h"
#include "Pelloran/views/overview/OverviewHero.h"
#include "Pelloran/views/overview/PlainLine.h"
#include "Pelloran/views/overview/SpeedChart.h"
#include "Pelloran/views/window/Enter.h"
#include "Pelloran/RenderChecks.h"
#include "TestSupport/TestSupport.h"

#include "Pelloran/SampleDrives.h"
#include "DriveKit/model/LinkInfo.h"
#include "Pelloran/rules/benchmark/BenchmarkTestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace OverviewTesting {

using namespace Pelloran;


using PelloranTesting::Sample;

// The drives the renders show, taken from the read pass over the fixture machines.
inline const std::vector<Sample>& sampleDrives() { return PelloranTesting::fixtureSamples(); }

inline Support::Date at(int hours) { return Support::Date{} + std::chrono::hours(24 * 365 * 56) + std::chrono::hours(hours); }

// A lively second of a drive: a history with a burst of writes and a read spike.
inline OverviewInput inputFor(const DriveSummary& drive)
{
    OverviewInput input;
    input.drive = drive;
    input.now = at(20);
    input.lastRefresh = input.now - std::chrono::minutes(3);
    for (int i = 0; i < 60; ++i) {
        const double t = i;
        input.history.push_back({40e6 + 30e6 * std::sin(t / 5) * std::sin(t / 5), i > 30 && i < 44 ? 120e6 : 8e6});
    }
    input.history[50].read = 310e6;
    input.speed = input.history.back();
    input.peak = {310e6, 120e6};
    input.system.writtenSinceBootBytes = 182'400'000'000;
    input.system.swapOutBytesSinceBoot = 21'700'000'000;
    input.system.selfWrittenBytes = 1'200'000'000;
    input.system.bootDate = at(-30);
    const char* tiers[] = {"healthy", "healthy", "watch", "watch", "warning"};
    for (int i = 0; i < 5; ++i) {
        Reading reading;
        reading.driveID = drive.id;
        reading.date = at(-60 + 14 * i);
        reading.tier = tiers[i];
        if (drive.lifeLeft) reading.lifeLeft = *drive.lifeLeft + 4 - i;
        input.readings.push_back(reading);
    }
    return input;
}

// What a host that has every action gives the page; the benchmark panel is
// a stand-in that says which phase it was built for.
inline OverviewActions everyAction()
{
    OverviewActions actions;
    actions.openBackupSettings = [] {};
    actions.benchmarkPanel = [](const std::shared_ptr<BenchmarkModel>& model, const DriveSummary&, QWidget* parent) {
        auto* panel = new QWidget(parent);
        panel->setProperty("phase", static_cast<int>(model->phase().kind));
        panel->setFixedHeight(40);
        return panel;
    };
    return actions;
}

// The page on the window's colour with a margin, as the main window shows it.
// Drawn as a render run draws it unless `renderRun` is false: then the page
// is shown as on screen, its entrance starting as it comes up.
class Frame : public QWidget {
public:
    Frame(OverviewInput input, ColorScheme scheme, OverviewActions actions = everyAction(), bool renderRun = true)
        : palette_(scheme)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(32, 32, 32, 32);
        page = new OverviewPage(std::move(input), scheme, std::move(actions), world_.model(), this);
        page->setRenderRun(renderRun);
        page->setFixedWidth(OverviewPage::contentWidth);
        column->addWidget(page);
        setAttribute(Qt::WA_DontShowOnScreen);
        show();
        QApplication::processEvents();
        const int width = OverviewPage::contentWidth + 64;
        resize(width, column->totalHeightForWidth(width));
        QApplication::processEvents();
        // The picture ends under the lowest block the page shows.
        int bottom = 0;
        for (QWidget* widget : page->findChildren<QWidget*>()) {
            if (widget->isVisible()) bottom = std::max(bottom, widget->mapTo(page, QPoint(0, widget->height())).y());
        }
        resize(width, bottom + 64);
        QApplication::processEvents();
    }

    ~Frame() override { delete page; }

    QImage picture()
    {
        QImage image(size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(palette_.window);
        render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    OverviewPage* page = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette_.window);
    }

private:
    BenchmarkTesting::ModelWorld world_;
    Palette palette_;
};

// The kit's widgets carry no meta-object of their own, so children are found
// by name and told apart with dynamic_cast.
template <class T>
T* child(QWidget* root, const char* name)
{
    T* found = dynamic_cast<T*>(root->findChild<QWidget*>(QString::fromLatin1(name)));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

inline std::string textOf(QWidget* root, const char* name)
{
    QWidget* found = root->findChild<QWidget*>(QString::fromLatin1(name));
    if (auto* line = dynamic_cast<PlainLine*>(found)) return line->text().toStdString();
    if (auto* block = dynamic_cast<TextBlock*>(found)) return block->text().toStdString();
    if (auto* label = dynamic_cast<QLabel*>(found)) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
        return label->text().toStdString();
    }
    ADD_FAILURE() << "no text named " << name;
    return {};
}

// A text as it reads: the no-break spaces and word joiners that hold a value
// together read as the plain spaces they stand for.
inline std::string readAs(const QString& text)
{
    QString read = text;
    read.replace(QChar(0x00A0), QLatin1Char(' ')).remove(QChar(0x2060));
    // The isolates that keep each part of a right-to-left value whole.
    for (const char16_t mark : {u'\u2066', u'\u2067', u'\u2068', u'\u2069'}) read.remove(QChar(mark));
    return read.toStdString();
}


} // namespace OverviewTesting
