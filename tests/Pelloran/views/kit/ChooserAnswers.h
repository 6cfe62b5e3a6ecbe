#pragma once

// The person's side of a file chooser the application shows and waits on:
// tests act in the chooser once it is up, as the person would.

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTreeView>

#include <functional>
#include <string>
#include <vector>

namespace ChooserAnswers {

// The file chooser on screen, if any.
inline QFileDialog* shownChooser()
{
    if (auto* modal = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) return modal;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* chooser = qobject_cast<QFileDialog*>(window); chooser && chooser->isVisible()) return chooser;
    }
    return nullptr;
}

// Runs `ask` (which shows a chooser and waits for its answer) and, once the
// chooser is up, `act` in it. A question the chooser asks in turn (whether
// to replace a file) is answered No and its words kept in `questions`, the
// words of its buttons in `answers`; a chooser still up after `act` is
// cancelled.
inline void answer(const std::function<void()>& ask, const std::function<void(QFileDialog&)>& act,
                   std::vector<std::string>* questions = nullptr, std::vector<std::string>* answers = nullptr)
{
    // Two watches: a question comes up while `act` runs in the first.
    QTimer questionWatch;
    questionWatch.setInterval(10);
    QObject::connect(&questionWatch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (questions) questions->push_back(box->text().toStdString());
            for (QAbstractButton* button : box->buttons()) {
                if (answers) answers->push_back(button->text().toStdString());
            }
            box->reject();
        }
    });
    questionWatch.start();
    QTimer watch;
    watch.setInterval(10);
    bool acted = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (acted) return;
        if (const QPointer<QFileDialog> chooser = shownChooser()) {
            acted = true;
            act(*chooser);
            // A chooser left up (a question answered No) is cancelled, as the person would.
            if (chooser && chooser->isVisible()) chooser->reject();
        }
    });
    watch.start();
    ask();
}

// Opens `folder` in the chooser and waits until its list holds `rows` rows,
// each with its date (the list fills in from a thread of its own).
inline bool openFolder(QFileDialog& chooser, const QString& folder, int rows)
{
    chooser.setDirectory(folder);
    auto* list = chooser.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list || !list->model()) return false;
    const auto filled = [list, rows] {
        const QModelIndex shown = list->rootIndex();
        if (list->model()->rowCount(shown) != rows) return false;
        for (int row = 0; row < rows; ++row) {
            if (list->model()->index(row, 3, shown).data().toString().isEmpty()) return false;
        }
        return true;
    };
    QElapsedTimer waited;
    waited.start();
    while (!filled() && waited.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // What the chooser does with the rows that came in.
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    return filled();
}

} // namespace ChooserAnswers
