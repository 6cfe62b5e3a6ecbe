#include "Pelloran/programs/snapshots/SnapshotFolder.h"
#include "Pelloran/programs/snapshots/WidgetShot.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/widgetviews/WidgetFrame.h"
#include "Pelloran/views/window/Sidebar.h"
#include "Pelloran/views/window/WindowChrome.h"
#include "Pelloran/views/window/WindowMetrics.h"
#include "Pelloran/views/window/FixedWindowModel.h"
#include "Pelloran/RenderChecks.h"
#include "Support/IsoDate.h"
#include "TestSupport/TestSupport.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Pelloran;

namespace {

// One view of a render run: how it is made, and how the run draws it.
struct View {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    std::function<QImage(QWidget&)> picture;
};

QImage widgetPicture(QWidget& made)
{
    // As the snapshot run draws a widget: laid out off screen, then drawn at the run's scale.
    auto& frame = dynamic_cast<WidgetFrame&>(made);
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.show();
    QCoreApplication::processEvents();
    return frame.picture(SnapshotFolder::scale);
}

} // namespace

// A render run's picture of a view places its words where the running
// program draws them, in either direction: in Arabic the drive names of the
// sidebar end beside their icons at the right, and the large widget's name,
// subtitle and rows start at the right, as on screen.
TEST(PicturesAsShown, WordsStandWhereTheScreenShowsThem)
{
    WindowTesting::FixedWindowModel model;
    WindowMetrics metrics;
    WindowChrome chrome(metrics, WindowChrome::Environment{});
    const auto entries = WidgetShot::entries(Support::dateFromUnixSeconds(1'800'000'000));
    const auto widget = [](const HealthEntry& entry, WidgetFamily family) {
        return [entry, family]() -> std::unique_ptr<QWidget> {
            WidgetEnvironment environment;
            environment.scheme = ColorScheme::light;
            return std::make_unique<WidgetFrame>(entry, family, environment);
        };
    };
    const std::vector<View> views{
        {"the sidebar",
         [&]() -> std::unique_ptr<QWidget> {
             model.list = DriveSummary::samples();
             model.selectedID = model.list.front().id;
             auto sidebar = std::make_unique<Sidebar>(model, ColorScheme::light, 46, chrome);
             sidebar->resize(Sidebar::sidebarWidth, 640);
             return sidebar;
         },
         [](QWidget& made) { return SnapshotFolder::render(made); }},
        {"the large widget", widget(entries[0], WidgetFamily::systemLarge), widgetPicture},
        {"the medium widget", widget(entries[3], WidgetFamily::systemMedium), widgetPicture},
    };
    for (const auto& [locale, direction] : {std::pair{"en_US", Qt::LeftToRight}, {"ar_EG", Qt::RightToLeft}}) {
        TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection layout(direction);
        for (const View& view : views) {
            const auto shown = view.make();
            const QImage screen = RenderChecks::onScreen(*shown);
            const auto drawn = view.make();
            const QImage picture = view.picture(*drawn);
            ASSERT_FALSE(picture.isNull()) << view.name;
            EXPECT_LT(RenderChecks::detailMismatch(screen, picture), 0.1) << locale << ": " << view.name;
        }
    }
}
