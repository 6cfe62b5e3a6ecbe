/*
 * Finds the language code that follows the flag on the command line, checks it against the
 * language menu, and switches the process to a given code.
 */
#include "Pelloran/state/shell/LanguageArgument.h"

#include "Pelloran/state/shell/AppLanguage.h"

#include <algorithm>
#include <iterator>

namespace Pelloran::LanguageArgument {

Support::Result<std::optional<std::string>, std::string> named(const std::vector<std::string>& arguments)
{
    if (arguments.empty()) return std::optional<std::string>();
    const auto flag = std::find(std::next(arguments.begin()), arguments.end(), "--language");
    if (flag == arguments.end()) return std::optional<std::string>();
    // The end check has to come first: a flag in last place has no next argument to read, and
    // fails just like an unknown code.
    if (std::next(flag) != arguments.end() && AppLanguage::name(*std::next(flag))) {
        return std::optional<std::string>(*std::next(flag));
    }
    std::string codes;
    for (const auto& [code, languageName] : AppLanguage::supported()) codes += (codes.empty() ? "" : ", ") + code;
    return Support::failure(std::move(codes));
}

void use(std::string_view code) { AppLanguage::use(AppLanguage::resolve({std::string(code)}, AppLanguage::available())); }

} // namespace Pelloran::LanguageArgument
