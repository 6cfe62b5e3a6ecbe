/*
 * Builds the text of a desktop entry in two layers: execValue() quotes the arguments and escapes
 * the joined line, and applicationEntry() sets that value into the file's text.
 */
#include "Platform/login/DesktopEntry.h"

namespace Platform::DesktopEntry {

namespace {

// Characters that make an argument need quotes (the desktop-entry reserved set).
constexpr std::string_view reservedCharacters = " \t\"'\\><~|&;$*?#()`";

std::optional<std::string> quotedArgument(std::string_view argument)
{
    std::string literal;
    for (char c : argument) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
        if (c == '%') {
            literal += "%%";
        } else {
            literal.push_back(c);
        }
    }
    // An empty argument has to become "" or it would vanish from the line.
    const bool needsQuotes = literal.empty() || literal.find_first_of(reservedCharacters) != std::string::npos ||
                             literal.front() == '=';
    if (!needsQuotes) return literal;
    std::string quoted = "\"";
    for (char c : literal) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

// The general escape of a string value: a backslash is written twice.
std::string escapedValue(std::string_view text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '\\') escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

} // namespace

std::optional<std::string> execValue(const std::vector<std::string>& arguments, std::string_view fieldCode)
{
    std::string line;
    for (const auto& argument : arguments) {
        auto quoted = quotedArgument(argument);
        if (!quoted) return std::nullopt;
        if (!line.empty()) line.push_back(' ');
        line += *quoted;
    }
    // Added after the quoting, which would have doubled its percent sign.
    if (!fieldCode.empty()) {
        line.push_back(' ');
        line += fieldCode;
    }
    // Comes last, so the backslashes from quoting are doubled too: a$b is quoted as "a\$b" and
    // written as "a\\$b".
    return escapedValue(line);
}

// Takes `exec` as it stands, so it must already come from execValue().
std::string applicationEntry(const std::string& exec, const std::vector<std::string>& extraLines)
{
    std::string text = "[Desktop Entry]\nType=Application\nName=Pelloran\nIcon=pelloran\nTerminal=false\nExec=";
    text += exec;
    text.push_back('\n');
    for (const auto& line : extraLines) {
        text += line;
        text.push_back('\n');
    }
    return text;
}

} // namespace Platform::DesktopEntry
