#include "Pelloran/views/kit/FileChooserKinds.h"

#include "Pelloran/rules/catalog/PelloranText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtGui/QFileSystemModel>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFileIconProvider>

#include <array>
#include <map>
#include <memory>

namespace Pelloran {

namespace {

struct Kind {
    std::string_view extension;
    std::string_view key;
};

constexpr std::array<Kind, 4> kinds{{
    {"pdf", "filedialog.pdfKind"},
    {"json", "filedialog.jsonKind"},
    {"png", "filedialog.pngKind"},
    {"csv", "filedialog.csvKind"},
}};

// Qt's icons and words, but our words for the kinds of file we save. The
// list asks it from a thread of its own: the words are looked up once, when
// the chooser is set up, and only read afterwards.
class OurKinds final : public QFileIconProvider {
public:
    OurKinds() : folder_(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"))
    {
        for (const Kind& kind : kinds) {
            words_[QString::fromUtf8(kind.extension.data(), static_cast<qsizetype>(kind.extension.size()))] =
                QString::fromStdString(text(kind.key));
        }
    }

    QString type(const QFileInfo& info) const override
    {
        if (info.isFile()) {
            if (const auto found = words_.find(info.suffix().toLower()); found != words_.end()) return found->second;
        } else if (info.isDir() && !info.isRoot()) {
            return folder_;
        }
        return QFileIconProvider::type(info);
    }

private:
    QString folder_; // Qt's word, from our catalogs (QtWords)
    std::map<QString, QString> words_;
};

// Keeps the provider as long as the chooser, whose list (made before it) is gone by then.
class Keeper final : public QObject {
public:
    explicit Keeper(QObject* parent) : QObject(parent) {}
    OurKinds provider;
};

} // namespace

void FileChooserKinds::name(QFileDialog& dialog)
{
    if (dynamic_cast<const OurKinds*>(dialog.iconProvider())) return;
    auto* keeper = new Keeper(&dialog);
    dialog.setIconProvider(&keeper->provider);
    // The rows listed before (the folder the chooser opened in) take the kinds again, from it.
    if (auto* files = dialog.findChild<QFileSystemModel*>()) {
        QEvent retranslate(QEvent::LanguageChange);
        QCoreApplication::sendEvent(files, &retranslate);
    }
}

} // namespace Pelloran
