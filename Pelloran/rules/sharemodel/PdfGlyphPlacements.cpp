/*
 * Runs a page's content operators just far enough to tell where its text lies. ofPage() looks up
 * the page's fonts, joins its content streams and passes both to ofContent(), which gathers
 * operands until a keyword arrives and hands them to a Walk. The Walk carries matrices, font,
 * leading and marked-content nesting from one operator to the next, so operators must be applied
 * in the order they are read. Its show() turns that state into a placement.
 */
#include "Pelloran/rules/sharemodel/PdfGlyphPlacements.h"

namespace Pelloran::PdfGlyphPlacements {

namespace {

// A PDF matrix [a b c d e f]: a point (x, y) goes to (a x + c y + e, b x + d y + f).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // This matrix, then `then`: what "cm" and "Td" make of the matrix before them.
    Affine followedBy(const Affine& then) const
    {
        // The order matters: a move by (10, 20) followed by a scale of 2 gives e, f = (20, 40),
        // while the scale followed by the move gives (10, 20).
        return {a * then.a + b * then.c,         a * then.b + b * then.d,         c * then.a + d * then.c,
                c * then.b + d * then.d,         e * then.a + f * then.c + then.e, e * then.b + f * then.d + then.f};
    }
};

Affine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }

// The last `count` operands as numbers; none when there are fewer or one is no number.
std::optional<std::vector<double>> numbers(const std::vector<PdfValue>& operands, std::size_t count)
{
    // This also keeps the unsigned subtraction below from wrapping. Surplus operands at the front
    // are ignored: of five with a count of 2, indexes 3 and 4 are read.
    if (operands.size() < count) return std::nullopt;
    std::vector<double> values;
    for (std::size_t index = operands.size() - count; index < operands.size(); ++index) {
        if (!operands[index].is(PdfValue::Kind::number)) return std::nullopt;
        values.push_back(operands[index].number);
    }
    return values;
}

// An operator not listed in apply() changes nothing. The font map is held by reference, so it must
// outlive the Walk.
class Walk {
public:
    explicit Walk(const std::map<std::string, std::int64_t>& fonts) : fonts_(fonts) {}

    void apply(const std::string& op, const std::vector<PdfValue>& operands)
    {
        if (op == "q") {
            saved_.push_back(ctm_);
        } else if (op == "Q") {
            // A "Q" without its "q" is ignored, since back() on an empty vector is undefined.
            if (!saved_.empty()) {
                ctm_ = saved_.back();
                saved_.pop_back();
            }
        } else if (op == "cm") {
            // The new matrix goes first, so it works within the coordinates already in force.
            if (const auto m = numbers(operands, 6)) ctm_ = Affine{(*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]}.followedBy(ctm_);
        } else if (op == "BT") {
            line_ = text_ = Affine{};
        } else if (op == "Tf") {
            // Cleared first, so that text in a font the map lacks is skipped by show() and not
            // credited to the font before it. The name stands before the size.
            font_.reset();
            if (operands.size() >= 2 && operands[operands.size() - 2].is(PdfValue::Kind::name)) {
                const auto found = fonts_.find(operands[operands.size() - 2].text);
                if (found != fonts_.end()) font_ = found->second;
            }
        } else if (op == "Tm") {
            if (const auto m = numbers(operands, 6)) line_ = text_ = Affine{(*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]};
        } else if (op == "Td" || op == "TD") {
            if (const auto m = numbers(operands, 2)) {
                // "0 -14 TD" sets the leading to 14, and a later "T*" then moves by -14 again.
                if (op == "TD") leading_ = -(*m)[1];
                moveLine((*m)[0], (*m)[1]);
            }
        } else if (op == "TL") {
            if (const auto m = numbers(operands, 1)) leading_ = (*m)[0];
        } else if (op == "T*") {
            moveLine(0, -leading_);
        } else if (op == "Tj" || op == "'" || op == "\"") {
            // Both quote operators move to the next line before they show their string, which is
            // the last operand of each.
            if (op != "Tj") moveLine(0, -leading_);
            if (!operands.empty()) show(operands.back());
        } else if (op == "TJ") {
            // When the first item is a number, show() refuses it and the array gives no placement.
            if (!operands.empty() && operands.back().is(PdfValue::Kind::array) && !operands.back().items.empty()) {
                show(operands.back().items.front());
            }
        } else if (op == "BDC") {
            const bool standsForOtherText = !operands.empty() && operands.back().find("ActualText");
            // Each BDC and BMC pushes one flag, so that EMC drops the flag of the section it
            // closes and outer sections still count.
            marked_.push_back(standsForOtherText);
        } else if (op == "BMC") {
            marked_.push_back(false);
        } else if (op == "EMC") {
            if (!marked_.empty()) marked_.pop_back();
        }
    }

    std::vector<PdfGlyphPlacement> placements;

private:
    void moveLine(double x, double y)
    {
        // The move counts from the start of the line and passes through its matrix: under a scale
        // of 2, a move by (5, 0) shifts the origin by 10.
        line_ = translation(x, y).followedBy(line_);
        text_ = line_;
    }

    // A string's first glyph, when the text is set in a known font and not replaced.
    void show(const PdfValue& string)
    {
        if (!font_ || !string.is(PdfValue::Kind::string) || string.text.size() < 2) return;
        for (const bool hidden : marked_) {
            if (hidden) return;
        }
        // The glyph's origin is (0, 0), which a matrix takes to its e and f. text_ is not advanced
        // afterwards, so a second string without a move between gets the same place.
        const Affine place = text_.followedBy(ctm_);
        // The casts keep bytes above 0x7F from going negative where char is signed. Bytes 0x01
        // 0x2C give code 300.
        const auto high = static_cast<unsigned char>(string.text[0]);
        const auto low = static_cast<unsigned char>(string.text[1]);
        placements.push_back({*font_, static_cast<std::uint16_t>((high << 8) | low), place.e, place.f});
    }

    const std::map<std::string, std::int64_t>& fonts_;
    Affine ctm_;
    std::vector<Affine> saved_;
    Affine line_;
    Affine text_;
    double leading_ = 0;
    std::optional<std::int64_t> font_;
    std::vector<bool> marked_;
};

// The font names of a page's resources and the fonts they stand for.
std::map<std::string, std::int64_t> fontsOf(const PdfFile& file, const PdfValue& page)
{
    std::map<std::string, std::int64_t> fonts;
    const PdfValue* resources = page.find("Resources");
    // Kept in a local because fontEntry points into it.
    const auto dictionary = resources ? file.resolved(*resources) : std::nullopt;
    const PdfValue* fontEntry = dictionary ? dictionary->find("Font") : nullptr;
    const auto table = fontEntry ? file.resolved(*fontEntry) : std::nullopt;
    if (!table || !table->is(PdfValue::Kind::dictionary)) return fonts;
    for (const auto& [name, value] : table->entries) {
        // A font written in place has no object number to be known by and is left out.
        if (const auto number = value.objectNumber()) fonts[name] = *number;
    }
    return fonts;
}

} // namespace

std::vector<PdfGlyphPlacement> ofContent(std::string_view content, const std::map<std::string, std::int64_t>& fonts)
{
    Walk walk(fonts);
    std::vector<PdfValue> operands;
    PdfReader reader(content);
    while (auto value = reader.next(false)) {
        if (!value->is(PdfValue::Kind::keyword)) {
            operands.push_back(std::move(*value));
            continue;
        }
        if (value->text == "ID") {
            // An inline image's data runs to "EI" after white space.
            const std::size_t end = content.find("EI", reader.position());
            std::size_t at = end;
            // "EI" can occur within the image's bytes: in "xEI EI" the first hit follows "x" and
            // is passed over, the second follows a space and ends the image.
            while (at != std::string_view::npos && at > 0 && content[at - 1] != ' ' && content[at - 1] != '\n' &&
                   content[at - 1] != '\r') {
                at = content.find("EI", at + 2);
            }
            if (at == std::string_view::npos) break;
            reader = PdfReader(content, at + 2);
        } else {
            walk.apply(value->text, operands);
        }
        // Dropped after unknown operators too, so that their operands do not reach the next one.
        operands.clear();
    }
    return std::move(walk.placements);
}

std::vector<PdfGlyphPlacement> ofPage(const PdfFile& file, std::int64_t page)
{
    const auto object = file.object(page);
    if (!object) return {};
    const auto fonts = fontsOf(file, *object);
    const PdfValue* contents = object->find("Contents");
    if (!contents) return {};
    std::vector<std::int64_t> streams;
    if (const auto number = contents->objectNumber()) {
        // One stream, or an array of streams held in an object of its own.
        const auto held = file.object(*number);
        // For a stream, object() gives its dictionary, so anything but an array means the number
        // itself names the content.
        if (held && held->is(PdfValue::Kind::array)) {
            for (const auto& item : held->items) {
                if (const auto part = item.objectNumber()) streams.push_back(*part);
            }
        } else {
            streams.push_back(*number);
        }
    } else if (contents->is(PdfValue::Kind::array)) {
        for (const auto& item : contents->items) {
            if (const auto part = item.objectNumber()) streams.push_back(*part);
        }
    }
    // The parts of a page's content are one content, read in order.
    std::string content;
    for (const std::int64_t number : streams) {
        const auto data = file.streamData(number);
        // Later parts may rely on matrices or fonts set in this one, so the whole page gives
        // nothing when a part cannot be read.
        if (!data) return {};
        content += *data;
        // Keeps tokens apart at the joint: "1" and "2 Td" would otherwise read as "12 Td".
        content += '\n';
    }
    return ofContent(content, fonts);
}

} // namespace Pelloran::PdfGlyphPlacements
