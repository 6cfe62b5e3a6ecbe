#include "Pelloran/rules/sharemodel/ReportPlan.h"
#include "Pelloran/rules/sharemodel/PdfFile.h"
#include "Pelloran/rules/sharemodel/SerialText.h"
#include "Pelloran/rules/sharemodel/ToUnicodeMap.h"
#include "Pelloran/views/share/PrintPages.h"

#include "Pelloran/RenderChecks.h"
#include "Pelloran/SampleDrives.h"
#include "TestSupport/TestSupport.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <fstream>

using namespace Pelloran;
namespace fs = std::filesystem;

namespace {

// The saved report's text as a reader copies or searches it.
QString savedText(const DriveSummary& drive, const std::string& stem)
{
    const Support::Date now = Support::Date{} + std::chrono::seconds(1'800'000'000);
    std::vector<Reading> readings{Reading::fromSummary(drive, now - std::chrono::hours(1))};
    auto context = ShareContext::make(drive, readings, now - std::chrono::minutes(1), std::nullopt, std::nullopt, now);
    context.version = AppVersion{"1.0", "1"};
    const auto pdf = HealthReportDocument::pdf(drive, context, QSizeF(612, 792));
    if (!pdf) return {};
    const fs::path file = TestSupport::renderFolder() / (stem + ".pdf");
    std::ofstream(file, std::ios::binary).write(pdf->constData(), pdf->size());
    QProcess process;
    process.start("pdftotext", {QString::fromStdString(file.string()), "-"});
    if (!process.waitForFinished(60'000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Characters no page of a report holds, which a reader gets where a glyph
// was read off its font instead of the text it was drawn for: Arabic
// presentation forms, Kangxi radicals, the division slash.
QString foreignCharacters(const QString& text)
{
    QString foreign;
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if ((code >= 0xFB50 && code <= 0xFDFF) || (code >= 0xFE70 && code <= 0xFEFF) || (code >= 0x2F00 && code <= 0x2FDF) ||
            code == 0x2215 || code == u'\t') {
            foreign += character;
        }
    }
    return foreign;
}

// The texts the saved file's fonts give their glyphs of several right-to-left
// letters (Arabic's lam-alef ligatures), as every reader of the file's text
// maps reads them.
std::vector<std::u16string> lettersOfLigatures(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto file = PdfFile::read(bytes);
    std::vector<std::u16string> found;
    if (!file) return found;
    for (std::int64_t number = 1; number < 10'000; ++number) {
        const auto object = file->object(number);
        const PdfValue* reference = object ? object->find("ToUnicode") : nullptr;
        const auto stream = reference ? reference->objectNumber() : std::nullopt;
        const auto data = stream ? file->streamData(*stream) : std::nullopt;
        if (!data) continue;
        for (const auto& [code, text] : ToUnicodeMap::read(*data).texts) {
            const bool rightToLeft = text.size() >= 2 && std::all_of(text.begin(), text.end(), [](char16_t unit) {
                return unit >= 0x0600 && unit < 0x0700;
            });
            if (rightToLeft) found.push_back(text);
        }
    }
    return found;
}

} // namespace

// A saved report's text is the text its pages show, in every language: the
// glyphs the shaper chose beside figures (a range's dash, a time's colon, a
// bracket, a plus), Arabic letters in their joined forms, Han characters a
// Kangxi radical shares a glyph with, and the masked serial's bullets all
// read back as the characters the document holds.
TEST(HealthReportDocument, ItsTextReadsBackAsThePagesShowIt)
{
    struct Case {
        const char* locale;
        Qt::LayoutDirection direction;
        std::vector<QString> shown;
        // Devanagari's vowel signs drawn before their consonant and Thai's
        // marks above their letter are read back in the order and on the
        // lines of their glyphs' places: a section title reads back whole in
        // the other languages.
        bool titlesReadWhole = true;
        const char* language = nullptr; // the catalogs' language, where it is not the locale's first part
    };
    const std::vector<Case> cases = {
        {"en_US", Qt::LeftToRight, {"14–20+ years", "(1,000,555,581,440 bytes)", "Version 1.0 (1)"}},
        {"ja_JP", Qt::LeftToRight, {"電源投入時間", "／", "健康状態"}},
        {"ar_EG", Qt::RightToLeft, {"تقرير", "الصحة", "حاجة"}},
        {"de_DE", Qt::LeftToRight, {}},
        {"fr_FR", Qt::LeftToRight, {}},
        {"es_ES", Qt::LeftToRight, {}},
        {"ko_KR", Qt::LeftToRight, {}},
        {"zh_Hans_CN", Qt::LeftToRight, {}, true, "zh_Hans"},
        {"hi_IN", Qt::LeftToRight, {"ड्राइव की जानकारी"}, false},
        {"th_TH", Qt::LeftToRight, {"ในรายงานนี้"}, false},
    };
    for (const Case& c : cases) {
        const TestSupport::ScopedLocale language(c.locale);
        if (c.language) Support::Localization::setLanguage(std::string(c.language));
        const RenderChecks::ScopedLayoutDirection layout(c.direction);
        const auto drives = PelloranTesting::readMachine("macbook-external.json");
        const auto internal = std::find_if(drives.begin(), drives.end(),
                                           [](const DriveSummary& d) { return d.kind == DriveSummary::Kind::internalSSD; });
        ASSERT_NE(internal, drives.end());
        const QString text = savedText(*internal, std::string("report-text-") + c.locale);
        ASSERT_FALSE(text.isEmpty()) << c.locale;
        // Every language's section titles, as the pages show them.
        for (const auto part : {ReportPlan::Part::information, ReportPlan::Part::methodology}) {
            if (!c.titlesReadWhole) break;
            const QString title = QString::fromStdString(ReportPlan::title(part));
            EXPECT_TRUE(text.contains(title)) << c.locale << ": \"" << title.toStdString() << "\" is not in\n" << text.toStdString();
        }
        for (const QString& words : c.shown) {
            EXPECT_TRUE(text.contains(words)) << c.locale << ": \"" << words.toStdString() << "\" is not in\n" << text.toStdString();
        }
        // The serial is masked on the first page and on the second, and reads so on both.
        const QString masked = QString::fromStdString(SerialText::maskedSerial(SerialText::serialNumber(*internal), false).value_or(""));
        ASSERT_TRUE(masked.startsWith(QStringLiteral("••••"))) << masked.toStdString();
        EXPECT_GE(text.count(masked), 2) << c.locale << ": " << text.toStdString();
        EXPECT_EQ(text.count(masked), text.count(masked.mid(4))) << c.locale << ": " << text.toStdString();
        if (std::string(c.locale) == "en_US") {
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b\\d{1,2}:\\d\\d (AM|PM)\\b")))) << text.toStdString();
        }
        EXPECT_TRUE(foreignCharacters(text).isEmpty()) << c.locale << ": " << foreignCharacters(text).toStdString();
        if (c.direction == Qt::RightToLeft) {
            const auto ligatures = lettersOfLigatures(TestSupport::renderFolder() / (std::string("report-text-") + c.locale + ".pdf"));
            EXPECT_FALSE(ligatures.empty()) << c.locale << ": a lam-alef ligature is among the glyphs";
            for (const auto& letters : ligatures) {
                EXPECT_EQ(letters.front(), u'\u0644') << c.locale << ": a ligature's text is its letters as they are read, lam first";
            }
        }
    }
}
