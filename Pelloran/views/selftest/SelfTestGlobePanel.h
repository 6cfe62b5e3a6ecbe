#pragma once

#include "DriveKit/smart/SelfTest.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/selftest/SelfTestGlobePainter.h"
#include "Pelloran/rules/selftestmodel/SelfTestRunner.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <string>

class QVBoxLayout;

namespace Pelloran {

class SelfTestGlobeView;

// A running or finished self-test: the globe on the left and, beside it,
// what the test is doing (its line, the time left, a note that the drive can
// be used meanwhile) or how it ended (its verdict; after a failure where it
// stopped and the first bad block), with "Done" to close the result. It
// presents what the card gives it; the globe keeps its clock across updates.
class SelfTestGlobePanel : public QWidget {
public:
    struct Input {
        SelfTestGlobe::Moment moment;
        std::optional<SelfTestRunner::Run> run;
        std::optional<SelfTestRunner::Finished> finished;
        std::optional<DriveKit::SelfTest::Entry> lastEntry;
        bool operator==(const Input&) const = default;
    };

    SelfTestGlobePanel(Input input, ColorScheme scheme, std::function<void()> done, QWidget* parent = nullptr);

    void setInput(Input input);
    const Input& input() const { return input_; }
    SelfTestGlobeView* globe() const { return globe_; }

    // "Short test", "Extended test", or "Self-test" for a test of no known kind.
    static std::string kindTitle(const std::optional<DriveKit::SelfTest::Kind>& kind);
    // The caption under the globe's number: the outcome after a test, else the kind.
    static std::string globeCaption(const Input& input);
    // The rows under a failed test's verdict, label and value: the first bad
    // block and where it lies (only with both a bad region and a logged block), then where it stopped.
    static std::vector<std::pair<std::string, std::string>> failureRows(const Input& input);

private:
    void rebuildColumn();

    Input input_;
    ColorScheme scheme_;
    std::function<void()> done_;
    SelfTestGlobeView* globe_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* columnHolder_ = nullptr;
};

} // namespace Pelloran
