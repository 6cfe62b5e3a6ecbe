/*
 * Lays out one column for each supported widget size, with a sample picture above an "Add" button.
 * A press on "Add" reports the size through the callback and accepts the dialog; "Cancel" rejects
 * it. The dialog places nothing itself.
 */
#include "PelloranWidget/WidgetGallery.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/widgetviews/WidgetFrame.h"
#include "PelloranWidget/HealthProvider.h"
#include "PelloranWidget/PelloranHealthWidget.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace Pelloran {

WidgetGallery::WidgetGallery(ColorScheme scheme, std::function<void(WidgetFamily)> add, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromStdString(text("Add Widget…")));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QString::fromStdString(PelloranHealthWidget::displayName()), this);
    QFont bold = name->font();
    bold.setBold(true);
    // Scaled from the label's own font, so the title follows the desktop's setting: 10 points
    // become 13.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    name->setFont(bold);
    layout->addWidget(name);
    auto* description = new QLabel(QString::fromStdString(PelloranHealthWidget::description()), this);
    description->setWordWrap(true);
    layout->addWidget(description);

    auto* row = new QHBoxLayout();
    row->setSpacing(24);
    layout->addLayout(row);
    // The gallery shows the sample drives, never the person's.
    const HealthEntry entry = HealthProvider::placeholder();
    WidgetEnvironment environment;
    environment.scheme = scheme;
    // Passes on the dialog's own pixel ratio, so the pictures are drawn for the screen's real
    // resolution.
    environment.displayScale = devicePixelRatioF();
    for (const auto family : PelloranHealthWidget::supportedFamilies()) {
        auto* column = new QVBoxLayout();
        auto* frame = new WidgetFrame(entry, family, environment, this);
        // Only a picture here: nothing in it can be pressed.
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(frame, 0, Qt::AlignHCenter | Qt::AlignTop);
        column->addStretch(1);
        auto* button = new QPushButton(QString::fromStdString(text("Add")), this);
        // Each button keeps its own copy of the callback and its size. The callback runs before
        // accept(), so the widget has been asked for by the time the dialog reports that it is
        // finished.
        QObject::connect(button, &QPushButton::clicked, this, [this, add, family] {
            if (add) add(family);
            accept();
        });
        column->addWidget(button, 0, Qt::AlignHCenter);
        row->addLayout(column);
    }
    auto* close = new QPushButton(QString::fromStdString(text("Cancel")), this);
    // Ends in the rejected signal, which tells the gallery's owner that nothing was added.
    QObject::connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close, 0, Qt::AlignRight);
}

} // namespace Pelloran
