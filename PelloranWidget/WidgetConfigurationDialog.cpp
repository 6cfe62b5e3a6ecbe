/*
 * Builds the settings controls a widget size calls for and reads them back into a settings value.
 * Controls the size does not offer stay null, or absent from the stat map, and the code that reads
 * them allows for that. The picker's rows and entities_ are filled together, so a row number is
 * also an index into entities_. The picker starts with the chosen drive, if there is one, and
 * setDriveChoices() rebuilds it when the list arrives. intent() starts from the settings the
 * dialog was opened with, so a value without a control here is kept.
 */
#include "PelloranWidget/WidgetConfigurationDialog.h"

#include "Pelloran/rules/catalog/PelloranText.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStylePainter>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace Pelloran {

namespace {

QString qtext(const std::string& value) { return QString::fromStdString(value); }

// The field of the settings a stat parameter sets; none for the drive and the colour switch.
WidgetStat DriveWidgetIntent::*statField(DriveWidgetIntent::Parameter parameter)
{
    // Building the boxes and reading them back share this one mapping. Both callers come here with
    // stat parameters alone, so they use the result without a null check.
    switch (parameter) {
    case DriveWidgetIntent::Parameter::stat: return &DriveWidgetIntent::stat;
    case DriveWidgetIntent::Parameter::first: return &DriveWidgetIntent::first;
    case DriveWidgetIntent::Parameter::second: return &DriveWidgetIntent::second;
    case DriveWidgetIntent::Parameter::third: return &DriveWidgetIntent::third;
    case DriveWidgetIntent::Parameter::drive:
    case DriveWidgetIntent::Parameter::fullColor: break;
    }
    return nullptr;
}

// The drive picker: its list shows each drive's two lines; closed, the box
// shows the chosen drive's name alone.
class DriveChoiceBox final : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // Cuts the text at the first line break: "Disk\nUSB" is drawn as "Disk", and a text of one
        // line stays whole.
        option.currentText = option.currentText.section(QLatin1Char('\n'), 0, 0);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        // This override replaces the base class's painting, so the placeholder for an empty
        // selection has to be drawn here too, in the placeholder colour.
        if (currentIndex() < 0 && !placeholderText().isEmpty()) {
            option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
            option.currentText = placeholderText();
        }
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

} // namespace

WidgetConfigurationDialog::WidgetConfigurationDialog(WidgetFamily family, DriveWidgetIntent current,
                                                     std::function<void(const DriveWidgetIntent&)> done, QWidget* parent)
    : QDialog(parent), family_(family), current_(std::move(current))
{
    setWindowTitle(qtext(DriveWidgetIntent::title()));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    for (const auto parameter : DriveWidgetIntent::parameterSummary(family_)) {
        const QString title = qtext(DriveWidgetIntent::parameterTitle(parameter));
        if (parameter == DriveWidgetIntent::Parameter::drive) {
            drives_ = new DriveChoiceBox(this);
            // A list of plain items, whatever the style: each entry takes its two lines.
            drives_->setItemDelegate(new QStyledItemDelegate(drives_));
            drives_->setMinimumContentsLength(28);
            // Until the list arrives the chosen drive is all there is to show.
            if (current_.drive) addDrive(*current_.drive);
            // The chosen drive is the sole row at this point, hence 0; -1 selects nothing and lets
            // the placeholder show.
            drives_->setCurrentIndex(current_.drive ? 0 : -1);
            drives_->setPlaceholderText(qtext(text("Looking at the drives…")));
            form->addRow(title, drives_);
        } else if (parameter == DriveWidgetIntent::Parameter::fullColor) {
            fullColor_ = new QCheckBox(title, this);
            fullColor_->setChecked(current_.fullColor);
            form->addRow(QString(), fullColor_);
        } else {
            auto* box = new QComboBox(this);
            for (const auto stat : allWidgetStats) {
                // The row carries the stat's raw value as its data. intent() and showVolumesNote()
                // read that, so neither depends on the translated title.
                box->addItem(qtext(statSettingTitle(stat)), QString::fromUtf8(rawValue(stat).data(), static_cast<int>(rawValue(stat).size())));
                if (const auto subtitle = statSettingSubtitle(stat)) {
                    box->setItemData(box->count() - 1, qtext(*subtitle), Qt::ToolTipRole);
                }
            }
            // Rows were added in the order of allWidgetStats, so the position found there is the
            // row to select.
            const auto chosen = std::find(allWidgetStats.begin(), allWidgetStats.end(), current_.*statField(parameter));
            box->setCurrentIndex(static_cast<int>(chosen - allWidgetStats.begin()));
            // Connected after the starting row is set: volumesNote_ does not exist until the loop
            // is over, and a change signal before that would reach showVolumesNote() with a null
            // label.
            QObject::connect(box, &QComboBox::currentIndexChanged, this, [this] { showVolumesNote(); });
            stats_[parameter] = box;
            form->addRow(title, box);
        }
    }
    volumesNote_ = new QLabel(qtext(*statSettingSubtitle(WidgetStat::volumes)), this);
    volumesNote_->setTextFormat(Qt::PlainText);
    volumesNote_->setWordWrap(true);
    layout->addWidget(volumesNote_);
    // No signal has announced the starting choices, so the note's first state is set by hand.
    showVolumesNote();

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(qtext(text("Cancel")), QDialogButtonBox::RejectRole);
    QPushButton* doneButton = buttons->addButton(qtext(text("Done")), QDialogButtonBox::AcceptRole);
    doneButton->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this, done = std::move(done)] {
        // The settings are handed over before accept() closes the dialog, while its controls are
        // sure to exist. An empty callback is allowed.
        if (done) done(intent());
        accept();
    });
}

void WidgetConfigurationDialog::addDrive(const DriveEntity& entity)
{
    // Goes together with the addItem() below; adding to one without the other would make intent()
    // pick the wrong drive.
    entities_.push_back(entity);
    // Each entry is the drive's name over its detail line (how it is
    // connected, or that it is not), so an unplugged drive reads as one in
    // the list itself. Names and details are the drives' own words: shown as they are.
    drives_->addItem(qtext(entity.detail.empty() ? entity.name : entity.name + "\n" + entity.detail));
}

void WidgetConfigurationDialog::setDriveChoices(const std::vector<WidgetTimeline::DriveChoice>& choices)
{
    if (!drives_) return;
    // Rows and entities are cleared together to keep their numbering in step. The selection is
    // then worked out again from current_, not from the row that was showing.
    drives_->clear();
    entities_.clear();
    for (const auto& choice : choices) addDrive(DriveQuery::entity(choice));
    std::optional<std::string> selected;
    if (current_.drive) {
        // A chosen drive nothing lists any more stays chosen, under its own key.
        const bool listed = std::any_of(choices.begin(), choices.end(),
                                        [&](const WidgetTimeline::DriveChoice& choice) { return choice.key == current_.drive->id; });
        if (!listed) addDrive(DriveQuery::entities({current_.drive->id}, choices).front());
        selected = current_.drive->id;
    } else if (const auto own = DriveQuery::defaultResult(choices)) {
        // Reached when no drive was chosen: the default drive, if the choices have one, is
        // preselected, and "Done" then stores it as the choice.
        selected = own->id;
    }
    // The row is looked up by id. With three drives and the chosen one second, index becomes 1;
    // without a match it stays -1 and the placeholder shows.
    int index = -1;
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        if (selected && entities_[i].id == *selected) {
            index = static_cast<int>(i);
            break;
        }
    }
    drives_->setCurrentIndex(index);
    if (entities_.empty()) drives_->setPlaceholderText(qtext(text("No drives to show yet")));
}

// Null when this widget size does not offer the parameter.
QComboBox* WidgetConfigurationDialog::statBox(DriveWidgetIntent::Parameter parameter) const
{
    const auto found = stats_.find(parameter);
    return found == stats_.end() ? nullptr : found->second;
}

void WidgetConfigurationDialog::showVolumesNote()
{
    // One box set to volumes is enough to show the note, which explains that stat for all the
    // boxes at once.
    const bool volumes = std::any_of(stats_.begin(), stats_.end(), [](const auto& each) {
        return each.second->currentData().toString() == QStringLiteral("volumes");
    });
    volumesNote_->setVisible(volumes);
}

DriveWidgetIntent WidgetConfigurationDialog::intent() const
{
    DriveWidgetIntent made = current_;
    if (drives_) {
        const int index = drives_->currentIndex();
        // With no row selected the index is -1, and the settings then name no drive.
        if (index >= 0 && static_cast<std::size_t>(index) < entities_.size()) {
            made.drive = entities_[static_cast<std::size_t>(index)];
        } else {
            made.drive.reset();
        }
    }
    for (const auto& [parameter, box] : stats_) {
        const auto field = statField(parameter);
        // A raw value that names no stat falls back to the stat the dialog was opened with.
        made.*field = widgetStatFromRawValue(box->currentData().toString().toStdString()).value_or(current_.*field);
    }
    if (fullColor_) made.fullColor = fullColor_->isChecked();
    return made;
}

} // namespace Pelloran
