#pragma once

#include "Support/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Support {

// The plural-form selector of a gettext catalog header:
// "nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : ... ;". It evaluates the C-like
// expression over n (the operators ?: || && == != < > <= >= + - * / % ! and
// parentheses) with unsigned arithmetic, as gettext does; a division by zero
// yields 0 instead of trapping.
class PluralRule {
public:
    struct Node;

    // The rule of a catalog header (the whole header text or only the
    // Plural-Forms value). Expressions nest at most 64 deep.
    static Result<PluralRule, std::string> parse(std::string_view header);
    // English: two forms, the first for exactly 1.
    static PluralRule germanic();

    unsigned long count() const { return count_; }
    // The form index for n, always below count().
    unsigned long index(std::uint64_t n) const;

private:
    // The rule of a Plural-Forms value.
    static Result<PluralRule, std::string> parseRule(std::string_view header);

    PluralRule(unsigned long count, std::shared_ptr<const Node> root) : count_(count), root_(std::move(root)) {}

    unsigned long count_;
    std::shared_ptr<const Node> root_;
};

} // namespace Support
