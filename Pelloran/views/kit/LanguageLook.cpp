#include "Pelloran/views/kit/LanguageLook.h"

#include "Pelloran/rules/catalog/LetterCase.h"
#include "Pelloran/views/kit/QtDialogPaths.h"
#include "Pelloran/views/kit/QtWords.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Support/Locale.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>
#include <QtGui/QGuiApplication>

#include <memory>
#include <string>

namespace Pelloran::LanguageLook {

void apply()
{
    QGuiApplication::setLayoutDirection(appLayoutDirection() == LayoutDirection::rightToLeft ? Qt::RightToLeft
                                                                                             : Qt::LeftToRight);
    const QLocale locale(QString::fromStdString(Support::Locale::current().identifier));
    QLocale::setDefault(locale);
    // Qt's own words (a file chooser's buttons and columns, a message box's
    // OK) in the language, where Qt's translations have it; the ones our
    // dialogs show come from our catalogs, asked first (installed last).
    static QTranslator* qtTranslation = nullptr;
    if (qtTranslation) {
        QCoreApplication::removeTranslator(qtTranslation);
        delete qtTranslation;
        qtTranslation = nullptr;
    }
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qtTranslation = translator.release();
        QCoreApplication::installTranslator(qtTranslation);
    }
    static QtWords* ours = nullptr;
    if (!ours) ours = new QtWords(QCoreApplication::instance());
    // Removed and installed again, so it stays the last installed, asked first.
    QCoreApplication::removeTranslator(ours);
    QCoreApplication::installTranslator(ours);
    // Qt's dialogs write their paths left to right in a right-to-left layout.
    QtDialogPaths::install();
}

QStringList fallbackFamilies()
{
    const std::string language = Support::Localization::language();
    const std::string code = language.substr(0, language.find_first_of("_-"));
    // The Han faces in the order a reader of the language expects them.
    QStringList han;
    if (code == "ko") han = {"Noto Sans CJK KR", "Noto Sans CJK JP", "Noto Sans CJK SC"};
    else if (code == "zh") han = {"Noto Sans CJK SC", "Noto Sans CJK JP", "Noto Sans CJK KR"};
    else han = {"Noto Sans CJK JP", "Noto Sans CJK SC", "Noto Sans CJK KR"};
    QStringList others{"Noto Sans Arabic UI", "Noto Sans Devanagari UI", "Noto Sans Thai UI"};
    const QString own = code == "ar" ? "Noto Sans Arabic UI" : code == "hi" ? "Noto Sans Devanagari UI" : code == "th" ? "Noto Sans Thai UI" : QString();
    if (!own.isEmpty()) {
        others.removeAll(own);
        others.prepend(own);
    }
    return others + han;
}

QString capitals(const QString& text) { return appHasLetterCase() ? QLocale().toUpper(text) : text; }

} // namespace Pelloran::LanguageLook
