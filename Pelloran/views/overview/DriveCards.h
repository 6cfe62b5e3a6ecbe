#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/overview/OverviewModel.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

namespace Pelloran {

class BenchmarkModel;
enum class OverviewLink;
struct OverviewActions;

// The overview's cards, each on the card surface. Every card is built whole
// from the page's input; none keeps state of its own.

// Live read and write speeds with their peaks, the speed chart and its legend,
// then the drive's last benchmark or the benchmark panel of `bench`, whose
// offer "Benchmark…" makes. Built again when the model's phase changes kind.
QWidget* makeActivityCard(const OverviewInput& input, ColorScheme scheme, const OverviewActions& actions,
                          const std::shared_ptr<BenchmarkModel>& bench, QWidget* parent);
// Shows the live figures of `input` (the speeds, their peaks and the chart)
// on a card made by makeActivityCard, in place: its buttons, the focus and
// an open panel stay as they are.
void showLiveFigures(QWidget& card, const OverviewInput& input);
// What was written to the internal SSD since startup: swap, Pelloran, the rest.
QWidget* makeWritesCard(const OverviewInput& input, ColorScheme scheme, const OverviewActions& actions,
                        QWidget* parent);
// One piece of advice, with the page that explains it and the report's share button.
QWidget* makeTipCard(const OverviewInput& input, ColorScheme scheme, const OverviewActions& actions, QWidget* parent);
// The drive's last four stored readings.
QWidget* makeChecksCard(const OverviewInput& input, ColorScheme scheme, QWidget* parent);
// How the drive's health was read, with links to the health data and the report.
QWidget* makeHowCard(const OverviewInput& input, ColorScheme scheme, const OverviewActions& actions, QWidget* parent);

} // namespace Pelloran
