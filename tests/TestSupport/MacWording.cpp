/*
 * Checks that texts shown on Linux do not speak of the Mac, and gathers the evidence tests need
 * for it. The audit reads a bundle's texts, renderings and marks against one word test and returns
 * its findings as sentences, so an empty list means a pass. A watch records at run time which
 * marked texts a lookup reaches, through state that it shares with a callback. Separately, a small
 * scanner walks C++ source once, front to back, and returns its string literals with their line
 * numbers; the folder version sorts the files first and runs the scanner on each.
 */
#include "TestSupport/MacWording.h"

#include "TestSupport/TestSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <regex>
#include <set>

namespace TestSupport {

namespace fs = std::filesystem;

// The word boundaries keep short names from matching inside longer words: "Machine" does not match
// `\bMacs?\b`, which is also why "Macintosh" has its own alternative. Matching is case-sensitive,
// so "finder" does not count. The pattern's pieces are joined into one, so each piece but the last
// must end in "|".
bool namesTheMac(std::string_view text)
{
    static const std::regex pattern(
        R"(macOS|Mac OS|\bMacs?\b|Macintosh|Finder|Time Machine|System Settings|System Preferences|\bDock\b|)"
        R"([Mm]enu [Bb]ar|\bApple\b|Spotlight|Shortcuts|Disk Utility|Activity Monitor|App Store|iCloud|Launchpad|)"
        R"(Login Items)");
    return std::regex_search(text.begin(), text.end(), pattern);
}

bool namesTheMac(std::string_view text, std::string_view language)
{
    // The general names are tried first in any language; a language with no row in the table gets
    // only this test. The code must equal the row's exactly, as "zh_Hans" does.
    if (namesTheMac(text)) return true;
    // The Mac's own words in a language where the Linux desktops say others:
    // a translation of the Mac's texts speaks of the Mac when it uses them.
    struct MacWords {
        std::string_view language;
        std::regex words;
    };
    // 好 is anchored because it is common inside other words: 好 alone matches, 你好 does not. 存储
    // needs something after it: "存储 PDF…" matches through the optional letters and the ellipsis,
    // while 存储空间 has none of the endings and passes.
    static const MacWords table[] = {
        // 宗卷 volume, 装载 mount, 推出 eject, 点按 click, 好 OK, 拷贝 copy, and 存储 as the command that
        // saves ("存储…", "存储 PDF…", "存储图像…", "存储到", "存储、拷贝"): Linux says 卷, 挂载, 弹出,
        // 点击, 确定, 复制, 保存. 存储 as storage (存储驱动程序, 存储空间) is Linux's word too.
        {"zh_Hans", std::regex("\u5B97\u5377|\u88C5\u8F7D|\u63A8\u51FA|\u70B9\u6309|^\u597D$|\u62F7\u8D1D|"
                               "\u5B58\u50A8(?:(?: ?[A-Za-z]+|\u56FE\u50CF)?\u2026|\u5230|\u3001)")},
    };
    for (const auto& row : table) {
        if (row.language == language && std::regex_search(text.begin(), text.end(), row.words)) return true;
    }
    return false;
}

namespace {

// The placeholders of a format text, sorted, so two texts can be compared
// whatever order their words put them in.
std::vector<std::string> placeholders(const std::string& text)
{
    // The number of a positional placeholder is part of the match, so "%1$@" and "%@" count as
    // different. "%%" is matched as a unit, which keeps the "d" of "%%d" from being read as a
    // number's placeholder.
    static const std::regex pattern(R"(%(?:\d+\$)?(?:@|ll[du]|l[du]|lli|[diu]|\.\d+f|f|%))");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        found.push_back(it->str());
    }
    // Repeats stay in the list, so a text that uses "%@" twice does not equal one that uses it
    // once.
    std::sort(found.begin(), found.end());
    return found;
}

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

} // namespace

std::vector<std::string> hostWordingFaults(const Support::TextBundle& bundle, std::span<const std::string_view> fixedTexts)
{
    // The texts as written are read with the Mac's wording.
    const ScopedWording mac(Support::Wording::mac);
    std::vector<std::string> faults;
    const auto& marks = bundle.neverOnHost();
    const std::string where = bundle.name() + " ";

    // The binary search in `known` needs these keys in sorted order.
    const auto english = bundle.keys("en");
    // The transparent comparison lets a string_view be looked up without building a string.
    const std::set<std::string, std::less<>> fixed(fixedTexts.begin(), fixedTexts.end());
    // A key is known when it is a fixed text, an English key or a key of the language itself. The
    // last case matters for keys that a translation has and English lacks.
    const auto known = [&](std::string_view key, std::string_view language) {
        return fixed.contains(key) || std::binary_search(english.begin(), english.end(), key) ||
               bundle.hasKey(key, language);
    };

    // A rendering must be true on Linux and fill the same placeholders.
    const auto checkRendering = [&](std::string_view key, const std::string& written, const std::string& rendering,
                                    std::string_view language) {
        if (namesTheMac(rendering, language)) {
            faults.push_back(where + std::string(language) + "/host: the rendering of " + inQuotes(key) +
                             " still names the Mac: " + inQuotes(rendering));
        }
        // This runs even when the rendering already failed the word test, so one rendering can
        // give two faults.
        if (placeholders(rendering) != placeholders(written)) {
            faults.push_back(where + std::string(language) + "/host: the rendering of " + inQuotes(key) +
                             " does not fill the placeholders of " + inQuotes(written));
        }
    };

    for (const auto& language : bundle.languages()) {
        for (const auto& key : bundle.keys(language)) {
            const std::string written = bundle.text(key, language);
            // The English text is tested too, because a translation may describe a Mac feature
            // without any word the patterns know. Either match makes the key need a rendering or a
            // mark.
            if (!namesTheMac(written, language) && !namesTheMac(bundle.text(key, "en"))) continue;
            // The rendering must be in this same language; an English one does not excuse a
            // translation. A mark, in contrast, holds for the key in all languages.
            if (const auto rendering = bundle.hostRendering(key, language)) {
                checkRendering(key, written, *rendering, language);
            } else if (!marks.contains(key)) {
                faults.push_back(where + language + ": " + inQuotes(key) +
                                 " names the Mac and has neither a host rendering in " + language +
                                 " nor a \"never reached on the host\" mark");
            }
        }
    }
    // A fixed text serves as its own key and its own written form, and is checked in English only.
    for (const auto text : fixedTexts) {
        if (!namesTheMac(text)) continue;
        if (const auto rendering = bundle.hostRendering(text, "en")) {
            checkRendering(text, std::string(text), *rendering, "en");
        } else if (!marks.contains(text)) {
            faults.push_back(where + "fixed text " + inQuotes(text) +
                             " names the Mac and has neither an English host rendering nor a "
                             "\"never reached on the host\" mark");
        }
    }

    // The search now runs the other way, from the renderings back to the texts, to find those that
    // no lookup would use.
    for (const auto& language : bundle.hostLanguages()) {
        for (const auto& key : bundle.hostKeys(language)) {
            if (!known(key, language)) {
                faults.push_back(where + language + "/host: " + inQuotes(key) +
                                 " is no key of the bundle and no fixed text, so its rendering is never used");
            }
            // A rendering says the text is shown on the host and a mark says it never is, so a key
            // may have only one of them.
            if (marks.contains(key)) {
                faults.push_back(where + language + "/host: " + inQuotes(key) + " is both rendered and marked");
            }
        }
    }
    for (const auto& [key, reason] : marks) {
        // A reason that only repeats the key explains nothing and counts as missing.
        if (reason.empty() || reason == key) {
            faults.push_back(where + "the mark of " + inQuotes(key) + " gives no reason");
        }
        if (!known(key, "en")) {
            faults.push_back(where + "the mark of " + inQuotes(key) + " is for no key of the bundle and no fixed text");
        }
    }
    return faults;
}

// The state shared by the watch and its callback. The mutex guards `keys`, since lookups may come
// from other threads than the test's.
struct MarkedTextWatch::Seen {
    mutable std::mutex mutex;
    std::set<std::string> keys;
};

// The callback captures its own shared pointer instead of `this`, so a call still running while
// the watch is destroyed writes to live memory. It is registered with the TextBundle class, not
// with one bundle, which is why each entry carries the bundle's name.
MarkedTextWatch::MarkedTextWatch() : seen_(std::make_shared<Seen>())
{
    Support::TextBundle::watchMarkedTexts([seen = seen_](std::string_view bundle, std::string_view key) {
        std::lock_guard lock(seen->mutex);
        // The views are copied into a string that the set owns; a text reached many times is kept
        // once.
        seen->keys.insert(std::string(bundle) + ": " + std::string(key));
    });
}

MarkedTextWatch::~MarkedTextWatch() { Support::TextBundle::watchMarkedTexts({}); }

// The result is a copy made under the lock, so the caller can walk it while lookups go on adding
// keys.
std::set<std::string> MarkedTextWatch::reached() const
{
    std::lock_guard lock(seen_->mutex);
    return seen_->keys;
}

// Forgets what was reached but leaves the callback in place, so one watch can serve several steps
// of a test.
void MarkedTextWatch::clear()
{
    std::lock_guard lock(seen_->mutex);
    seen_->keys.clear();
}

namespace {

// Writes one code point as one to four bytes. U+5B97 takes the three-byte branch: its top four
// bits give E5, the next six AE and the last six 97.
void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The cast is needed because isalnum is undefined for negative values, which a plain char can hold
// for bytes of UTF-8 text.
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads source text token by token, far enough to find string literals.
class LiteralReader {
public:
    explicit LiteralReader(std::string source) : s_(std::move(source)) {}

    // Each turn of the loop looks at one character, consumes the whole token it begins and leaves
    // `at_` just behind it. Comments, numbers and character literals need their own branches
    // because a quote inside them would otherwise open a string.
    std::vector<std::pair<int, std::string>> read()
    {
        std::vector<std::pair<int, std::string>> literals;
        bool joining = false; // the last token was a string literal
        while (at_ < s_.size()) {
            const char c = s_[at_];
            if (c == '\n') {
                ++line_;
                ++at_;
                lineStart_ = true;
                continue;
            }
            // `lineStart_` is left alone here, so an indented "#" still begins a directive.
            if (c == ' ' || c == '\t' || c == '\r') {
                ++at_;
                continue;
            }
            if (lineStart_ && c == '#') {
                skipDirective();
                joining = false;
                continue;
            }
            lineStart_ = false;
            if (c == '/' && peek(1) == '/') {
                while (at_ < s_.size() && s_[at_] != '\n') ++at_;
                continue;
            }
            if (c == '/' && peek(1) == '*') {
                at_ += 2;
                while (at_ < s_.size() && !(s_[at_] == '*' && peek(1) == '/')) {
                    if (s_[at_] == '\n') ++line_;
                    ++at_;
                }
                at_ += 2;
                continue;
            }
            if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
                // A number, with its digit separators and exponent signs.
                while (at_ < s_.size()) {
                    const char d = s_[at_];
                    // The apostrophe of 1'000 must be taken here, or it would begin a character
                    // literal and hide the code after it.
                    if (isIdentifierChar(d) || d == '.' || d == '\'') {
                        ++at_;
                    } else if ((d == '+' || d == '-') && at_ > 0 && std::strchr("eEpP", s_[at_ - 1])) {
                        ++at_;
                    } else {
                        break;
                    }
                }
                joining = false;
                continue;
            }
            if (isIdentifierChar(c)) {
                // The word is read to its end before it is compared, so the R of an identifier
                // such as FOR is not taken for a raw prefix.
                const std::size_t start = at_;
                while (at_ < s_.size() && isIdentifierChar(s_[at_])) ++at_;
                const std::string word = s_.substr(start, at_ - start);
                const bool prefix = word == "u8" || word == "u" || word == "U" || word == "L";
                const bool rawPrefix = word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
                // A prefix counts only when the quote follows at once. The readers called here
                // expect `at_` to stand on that quote.
                if (rawPrefix && peek(0) == '"') {
                    addLiteral(literals, joining, rawString());
                    joining = true;
                } else if (prefix && peek(0) == '"') {
                    addLiteral(literals, joining, quotedString());
                    joining = true;
                } else if (prefix && peek(0) == '\'') {
                    quotedChar();
                    joining = false;
                } else {
                    joining = false;
                }
                continue;
            }
            if (c == '"') {
                addLiteral(literals, joining, quotedString());
                joining = true;
                continue;
            }
            if (c == '\'') {
                // Stepping over the literal as a whole keeps the quote in '"' from opening a
                // string.
                quotedChar();
                joining = false;
                continue;
            }
            // Any other character separates literals: the comma in f("a", "b") keeps them two.
            ++at_;
            joining = false;
        }
        return literals;
    }

private:
    // Past the end this gives '\0', so callers can look ahead without a bounds check.
    char peek(std::size_t ahead) const { return at_ + ahead < s_.size() ? s_[at_ + ahead] : '\0'; }

    void addLiteral(std::vector<std::pair<int, std::string>>& literals, bool joining,
                    std::pair<int, std::string> literal)
    {
        if (joining && !literals.empty()) {
            // A joined literal keeps the line of its first piece.
            literals.back().second += literal.second;
        } else {
            literals.push_back(std::move(literal));
        }
    }

    void skipDirective()
    {
        // A directive runs to the end of its line, continued by backslashes.
        while (at_ < s_.size() && s_[at_] != '\n') {
            // The newline after a backslash is stepped over here, so it must also be counted here.
            // The newline that ends the directive is left for `read`, which counts it and sets
            // `lineStart_`.
            if (s_[at_] == '\\' && peek(1) == '\n') {
                ++line_;
                ++at_;
            }
            ++at_;
        }
    }

    // Escapes are undone piece by piece, before `addLiteral` joins the pieces, so the digits of an
    // escape cannot run on into the next literal.
    std::pair<int, std::string> quotedString()
    {
        const int line = line_;
        std::string text;
        ++at_; // the opening quote
        while (at_ < s_.size() && s_[at_] != '"' && s_[at_] != '\n') {
            if (s_[at_] != '\\') {
                text += s_[at_++];
                continue;
            }
            ++at_;
            const char e = at_ < s_.size() ? s_[at_++] : '\0';
            switch (e) {
            case 'n': text += '\n'; break;
            case 't': text += '\t'; break;
            case 'r': text += '\r'; break;
            case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
                // At most two more digits follow the first: \101 gives 1, then 8, then 65, which
                // is "A", and a fourth digit would be plain text.
                int value = e - '0';
                for (int i = 0; i < 2 && at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '7'; ++i) {
                    value = value * 8 + (s_[at_++] - '0');
                }
                text += static_cast<char>(value);
                break;
            }
            case 'x': {
                // A hex escape has no digit limit in C++ and runs as long as hex digits follow:
                // \xE2 gives 14 * 16 + 2 = 226, one byte.
                int value = 0;
                while (at_ < s_.size() && hexValue(s_[at_]) >= 0) value = value * 16 + hexValue(s_[at_++]);
                text += static_cast<char>(value);
                break;
            }
            case 'u':
            case 'U': {
                std::uint32_t code = 0;
                const int digits = e == 'u' ? 4 : 8;
                for (int i = 0; i < digits && at_ < s_.size() && hexValue(s_[at_]) >= 0; ++i) {
                    code = code * 16 + static_cast<std::uint32_t>(hexValue(s_[at_++]));
                }
                appendUtf8(text, code);
                break;
            }
            default: text += e; break; // \" \' \\ \? and the rest stand for themselves
            }
        }
        ++at_; // the closing quote
        return {line, text};
    }

    // Backslashes stay as written here. The delimiter between quote and parenthesis decides the
    // end: in R"x(a)b)x" only `)x"` closes, so the text is "a)b".
    std::pair<int, std::string> rawString()
    {
        const int line = line_;
        ++at_; // the quote
        const std::size_t open = s_.find('(', at_);
        if (open == std::string::npos) {
            at_ = s_.size();
            return {line, {}};
        }
        const std::string end = ")" + s_.substr(at_, open - at_) + "\"";
        const std::size_t close = s_.find(end, open + 1);
        // Without a closing delimiter the literal takes the rest of the file.
        const std::size_t stop = close == std::string::npos ? s_.size() : close;
        std::string text = s_.substr(open + 1, stop - open - 1);
        // `at_` jumps over the text in one step, so its newlines are counted here to keep later
        // line numbers right. The literal itself reports the line saved at the start.
        line_ += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        at_ = close == std::string::npos ? s_.size() : close + end.size();
        return {line, text};
    }

    void quotedChar()
    {
        // In the loop below a backslash takes the next character with it, so the escaped quote in
        // '\'' does not end the literal.
        ++at_;
        while (at_ < s_.size() && s_[at_] != '\'' && s_[at_] != '\n') at_ += s_[at_] == '\\' ? 2 : 1;
        ++at_;
    }

    std::string s_;
    // A byte index. It may pass the end after a skip of two, so loops compare it with "<" before
    // they read.
    std::size_t at_ = 0;
    int line_ = 1;
    // True until the line's first token, and at the start of the file, where a directive may
    // stand.
    bool lineStart_ = true;
};

} // namespace

std::vector<SourceLiteral> stringLiterals(const fs::path& file)
{
    std::vector<SourceLiteral> result;
    // The loop owns the vector that `read` returns, so its strings can be moved out although the
    // reader itself is already gone.
    for (auto& [line, text] : LiteralReader(readFile(file)).read()) result.push_back({file, line, std::move(text)});
    return result;
}

std::vector<SourceLiteral> stringLiterals(const std::vector<fs::path>& folders)
{
    std::vector<fs::path> files;
    for (const auto& folder : folders) {
        // A missing folder gives no literals instead of the exception the directory iterator would
        // throw.
        if (!fs::exists(folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const auto extension = entry.path().extension();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting gives the same result order on each run. A file
    // below two of the given folders is listed twice.
    std::sort(files.begin(), files.end());
    std::vector<SourceLiteral> result;
    for (const auto& file : files) {
        auto found = stringLiterals(file);
        result.insert(result.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    return result;
}

} // namespace TestSupport
