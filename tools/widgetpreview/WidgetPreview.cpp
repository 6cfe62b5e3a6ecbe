// Draws the desktop widget off screen, at device pixel ratio 2, in its three
// sizes and in the dark and light themes, and writes one PNG per state, size
// and theme, <folder>/<state>-<size>-<theme>.png, and one sheet of them all
// per theme, <folder>/sheet-<theme>.png.
//
//   pelloran-widget-preview <folder>
//       every state of the widget, from the sample drives
//   pelloran-widget-preview <folder> --shared [--drive KEY] [--stat STAT] [--stats A,B,C] [--monochrome]
//       what the widget shows now: built from the files the application shares
//       (under PELLORAN_HOME when set), or, when they are stale, from a reading
//       of the drives (of PELLORAN_MACHINE when set), as the widget builds it
//
// It needs no display: it always uses Qt's offscreen platform.

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/model/DriveReadPass.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/state/widgetmodel/WidgetPreviews.h"
#include "Pelloran/state/widgetmodel/WidgetTimeline.h"
#include "Pelloran/views/widgetviews/WidgetFrame.h"
#include "Platform/Machine.h"
#include "Platform/defaults/UserDefaults.h"
#include "Support/Clock.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Pelloran;

namespace {

constexpr double scale = 2;

struct Family {
    WidgetFamily family;
    const char* name;
};
constexpr Family families[] = {{WidgetFamily::systemSmall, "small"},
                               {WidgetFamily::systemMedium, "medium"},
                               {WidgetFamily::systemLarge, "large"}};

struct Theme {
    ColorScheme scheme;
    const char* name;
};
constexpr Theme themes[] = {{ColorScheme::dark, "dark"}, {ColorScheme::light, "light"}};

std::optional<std::string> option(int argc, char** argv, const char* name)
{
    for (int index = 1; index + 1 < argc; ++index) {
        if (std::strcmp(argv[index], name) == 0) return std::string(argv[index + 1]);
    }
    return std::nullopt;
}

bool flag(int argc, char** argv, const char* name)
{
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], name) == 0) return true;
    }
    return false;
}

std::optional<WidgetStat> statNamed(const std::string& text)
{
    const auto stat = widgetStatFromRawValue(text);
    if (!stat) std::fprintf(stderr, "pelloran-widget-preview: no stat is called \"%s\"\n", text.c_str());
    return stat;
}

// Every picture of one theme on one sheet: a row per state, small, medium and large side by side.
QImage sheet(const std::vector<std::vector<QImage>>& rows, ColorScheme scheme)
{
    constexpr int gap = 24;
    int width = gap;
    for (const auto& family : families) width += WidgetFrame::familySize(family.family).width() + gap;
    int height = gap;
    for (std::size_t row = 0; row < rows.size(); ++row) height += 344 + gap;
    QImage image(static_cast<int>(width * scale), static_cast<int>(height * scale), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // Behind the widgets, a desktop a little apart from the widgets' own colour.
    image.fill(scheme == ColorScheme::dark ? QColor(58, 60, 68) : QColor(200, 204, 212));
    QPainter painter(&image);
    int y = gap;
    for (const auto& pictures : rows) {
        int x = gap;
        for (const auto& picture : pictures) {
            painter.drawImage(QPointF(x, y), picture);
            x += static_cast<int>(picture.width() / scale) + gap;
        }
        y += 344 + gap;
    }
    return image;
}

bool write(const QImage& image, const QString& path)
{
    if (image.save(path)) return true;
    std::fprintf(stderr, "pelloran-widget-preview: could not write %s\n", path.toLocal8Bit().constData());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: pelloran-widget-preview <folder> [--shared [--drive KEY] [--stat STAT] "
                             "[--stats A,B,C] [--monochrome]]\n");
        return 2;
    }
    auto machine = Platform::Machine::startUp();
    if (!machine.ok()) {
        std::fprintf(stderr, "pelloran-widget-preview: %s\n", machine.error().c_str());
        return 1;
    }
    // The language the widget would speak: the application's choice, else the desktop's.
    AppLanguage::use(AppLanguage::running(AppLanguage::sharedChoice(Platform::UserDefaults::groupPath())));
    ShownDrawing::drawGlyphsFromOutlines();
    QApplication application(argc, argv);
    LanguageLook::apply();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "pelloran-widget-preview: could not make %s\n", argv[1]);
        return 1;
    }

    std::vector<WidgetPreview> states;
    if (flag(argc, argv, "--shared")) {
        WidgetChoice choice;
        choice.driveKey = option(argc, argv, "--drive");
        if (const auto stat = option(argc, argv, "--stat")) {
            const auto parsed = statNamed(*stat);
            if (!parsed) return 2;
            choice.stat = *parsed;
        }
        if (const auto stats = option(argc, argv, "--stats")) {
            choice.stats.clear();
            for (const auto& part : QString::fromStdString(*stats).split(QLatin1Char(','))) {
                const auto parsed = statNamed(part.toStdString());
                if (!parsed) return 2;
                choice.stats.push_back(*parsed);
            }
        }
        choice.fullColor = !flag(argc, argv, "--monochrome");
        const Platform::Machine shown = machine.value();
        const auto readDrives = [shown] {
            auto services = DriveReadPass::Services::forMachine(shown);
            if (!services.ok()) return std::vector<DriveSummary>{};
            // As the widget reads: no hand-over reports and no live ATA commands.
            return DriveReadPass(std::move(services).value()).readDriveSummaries({}, false);
        };
        const auto sources = WidgetTimeline::Sources::appGroup(readDrives, Support::SystemClock::shared());
        const HealthEntry entry = WidgetTimeline::entry(choice, sources);
        std::printf("pelloran-widget-preview: built from %s, %zu drives\n",
                    std::string(rawValue(entry.source)).c_str(), entry.drives.size());
        states.push_back({"shared", entry});
    } else {
        states = widgetPreviews(Support::SystemClock::shared().now());
    }

    bool ok = true;
    for (const auto& theme : themes) {
        std::vector<std::vector<QImage>> rows;
        for (const auto& state : states) {
            std::vector<QImage> row;
            for (const auto& family : families) {
                WidgetEnvironment environment;
                environment.scheme = theme.scheme;
                environment.displayScale = scale;
                WidgetFrame frame(state.entry, family.family, environment);
                const QImage picture = frame.picture(scale);
                const QString name = QString::fromStdString(state.name) + QLatin1Char('-') +
                                     QString::fromLatin1(family.name) + QLatin1Char('-') + QString::fromLatin1(theme.name);
                ok = write(picture, folder + QLatin1Char('/') + name + QStringLiteral(".png")) && ok;
                row.push_back(picture);
            }
            rows.push_back(std::move(row));
        }
        ok = write(sheet(rows, theme.scheme), folder + QStringLiteral("/sheet-") + QString::fromLatin1(theme.name) +
                                                  QStringLiteral(".png")) &&
             ok;
    }
    std::printf("pelloran-widget-preview: widgets written to %s\n", argv[1]);
    return ok ? 0 : 1;
}
