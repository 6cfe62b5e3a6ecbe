/*
 * Turns the plural rule of a gettext catalog header into an expression tree and evaluates that
 * tree for a number. parse() cuts out the Plural-Forms value and asks a mutex-guarded cache for
 * it; on a miss parseRule() reads the form count and hands the expression to Parser, a
 * recursive-descent parser with one method for each precedence level. The finished tree is
 * immutable and shared by the copies of a PluralRule, so index() can walk it from several threads
 * without a lock.
 */
#include "Support/PluralRule.h"

#include <map>
#include <mutex>
#include <vector>

namespace Support {

// Which fields count depends on kind: value for number, op with a and b for binary, a alone for
// negate, and a, b, c as condition, true branch and false branch for conditional.
struct PluralRule::Node {
    enum class Kind { number, variable, negate, binary, conditional } kind = Kind::number;
    std::string op;
    std::uint64_t value = 0;
    std::shared_ptr<const Node> a, b, c;
};

namespace {

using NodePtr = std::shared_ptr<const PluralRule::Node>;
using Node = PluralRule::Node;

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Result<NodePtr, std::string> parseExpression()
    {
        auto node = conditional(0);
        skipSpace();
        if (!error_.empty()) return failure(error_);
        // The ';' that ends a rule also ends parsing, and text behind it is ignored. Other
        // leftovers are an error: "nn" reads the first n as the variable and fails on the second.
        if (position_ < text_.size() && text_[position_] != ';') return failure(std::string("unexpected text in plural rule"));
        return node;
    }

private:
    static constexpr int maxDepth = 64;
    static constexpr int maxNodes = 256;

    void skipSpace()
    {
        while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t' || text_[position_] == '\n'))
            ++position_;
    }

    bool accept(std::string_view token)
    {
        skipSpace();
        if (text_.substr(position_, token.size()) == token) {
            position_ += token.size();
            return true;
        }
        return false;
    }

    NodePtr fail(std::string message)
    {
        // The first message is kept, because callers may fail again on the way out: "(" lacks an
        // operand and then its ')'. The placeholder node is not null, so they can go on linking it
        // until parseExpression() sees error_.
        if (error_.empty()) error_ = std::move(message);
        return std::make_shared<Node>();
    }

    // Every node is counted, so a long chain such as n+n+…+n cannot make
    // evaluation recurse without bound.
    std::shared_ptr<Node> makeNode()
    {
        // Past the limit the caller still gets a node to fill, and the error ends the operator
        // loops. A sum of 128 n takes 128 variables and 127 binaries, 255 nodes, and passes; 129
        // would need 257.
        if (++nodes_ > maxNodes && error_.empty()) error_ = "plural rule is too long";
        return std::make_shared<Node>();
    }

    NodePtr binary(std::string op, NodePtr left, NodePtr right)
    {
        auto node = makeNode();
        node->kind = Node::Kind::binary;
        node->op = std::move(op);
        node->a = std::move(left);
        node->b = std::move(right);
        return node;
    }

    NodePtr conditional(int depth)
    {
        if (depth > maxDepth) return fail("plural rule nests too deeply");
        auto condition = logicalOr(depth);
        if (!error_.empty()) return condition;
        if (!accept("?")) return condition;
        auto whenTrue = conditional(depth + 1);
        if (!accept(":")) return fail("expected ':' in plural rule");
        // The false branch is a conditional again, so a ? b : c ? d : e groups as a ? b : (c ? d :
        // e), each link one level deeper.
        auto whenFalse = conditional(depth + 1);
        auto node = makeNode();
        node->kind = Node::Kind::conditional;
        node->a = condition;
        node->b = whenTrue;
        node->c = whenFalse;
        return node;
    }

    NodePtr logicalOr(int depth)
    {
        auto left = logicalAnd(depth);
        while (error_.empty() && accept("||")) left = binary("||", left, logicalAnd(depth));
        return left;
    }

    NodePtr logicalAnd(int depth)
    {
        auto left = equality(depth);
        while (error_.empty() && accept("&&")) left = binary("&&", left, equality(depth));
        return left;
    }

    NodePtr equality(int depth)
    {
        auto left = relational(depth);
        while (error_.empty()) {
            if (accept("==")) left = binary("==", left, relational(depth));
            else if (accept("!=")) left = binary("!=", left, relational(depth));
            else break;
        }
        return left;
    }

    NodePtr relational(int depth)
    {
        auto left = additive(depth);
        while (error_.empty()) {
            // The longer operators are tried first: were "<" accepted at "<=", the "=" would be
            // left for primary(), which fails on it.
            if (accept("<=")) left = binary("<=", left, additive(depth));
            else if (accept(">=")) left = binary(">=", left, additive(depth));
            else if (accept("<")) left = binary("<", left, additive(depth));
            else if (accept(">")) left = binary(">", left, additive(depth));
            else break;
        }
        return left;
    }

    NodePtr additive(int depth)
    {
        // The tree so far becomes the left child of the next operator, so equal precedence groups
        // from the left: 10-3-2 is (10-3)-2, which is 5.
        auto left = multiplicative(depth);
        while (error_.empty()) {
            if (accept("+")) left = binary("+", left, multiplicative(depth));
            else if (accept("-")) left = binary("-", left, multiplicative(depth));
            else break;
        }
        return left;
    }

    NodePtr multiplicative(int depth)
    {
        auto left = unary(depth);
        while (error_.empty()) {
            if (accept("*")) left = binary("*", left, unary(depth));
            else if (accept("/")) left = binary("/", left, unary(depth));
            else if (accept("%")) left = binary("%", left, unary(depth));
            else break;
        }
        return left;
    }

    NodePtr unary(int depth)
    {
        // A run of "!" recurses here without passing through conditional(), so the depth needs its
        // own check.
        if (depth > maxDepth) return fail("plural rule nests too deeply");
        if (accept("!")) {
            auto node = makeNode();
            node->kind = Node::Kind::negate;
            node->a = unary(depth + 1);
            return node;
        }
        return primary(depth);
    }

    NodePtr primary(int depth)
    {
        skipSpace();
        if (accept("(")) {
            auto inner = conditional(depth + 1);
            if (!accept(")")) return fail("expected ')' in plural rule");
            return inner;
        }
        if (position_ < text_.size() && text_[position_] == 'n') {
            ++position_;
            auto node = makeNode();
            node->kind = Node::Kind::variable;
            return node;
        }
        if (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') {
            std::uint64_t value = 0;
            while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') {
                const auto digit = static_cast<std::uint64_t>(text_[position_] - '0');
                // Tested before multiplying, so value cannot wrap. At 1844674407370955161 a digit
                // 5 gives exactly UINT64_MAX and passes, while a 6 lowers the bound to
                // 1844674407370955160 and fails.
                if (value > (UINT64_MAX - digit) / 10) return fail("number too large in plural rule");
                value = value * 10 + digit;
                ++position_;
            }
            auto node = makeNode();
            node->kind = Node::Kind::number;
            node->value = value;
            return node;
        }
        return fail("unexpected end or character in plural rule");
    }

    std::string_view text_;
    std::size_t position_ = 0;
    std::string error_;
    int nodes_ = 0;
};

std::uint64_t evaluate(const Node& node, std::uint64_t n)
{
    switch (node.kind) {
    case Node::Kind::number: return node.value;
    case Node::Kind::variable: return n;
    case Node::Kind::negate: return evaluate(*node.a, n) == 0 ? 1 : 0;
    case Node::Kind::conditional: return evaluate(*node.a, n) != 0 ? evaluate(*node.b, n) : evaluate(*node.c, n);
    case Node::Kind::binary: break;
    }
    const std::uint64_t left = evaluate(*node.a, n);
    if (node.op == "||") return (left != 0 || evaluate(*node.b, n) != 0) ? 1 : 0;
    if (node.op == "&&") return (left != 0 && evaluate(*node.b, n) != 0) ? 1 : 0;
    // Evaluated only after || and && are dealt with, so those two skip the right side when the
    // left one decides.
    const std::uint64_t right = evaluate(*node.b, n);
    if (node.op == "==") return left == right;
    if (node.op == "!=") return left != right;
    if (node.op == "<") return left < right;
    if (node.op == ">") return left > right;
    if (node.op == "<=") return left <= right;
    if (node.op == ">=") return left >= right;
    if (node.op == "+") return left + right;
    // Unsigned, so it wraps: for n of 0, n-1 is 18446744073709551615 and n-1<5 is false.
    if (node.op == "-") return left - right;
    if (node.op == "*") return left * right;
    if (node.op == "/") return right == 0 ? 0 : left / right;
    if (node.op == "%") return right == 0 ? 0 : left % right;
    return 0;
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == ';')) text.remove_suffix(1);
    return text;
}

} // namespace

Result<PluralRule, std::string> PluralRule::parse(std::string_view header)
{
    // Accept the whole header: find the Plural-Forms line.
    if (const auto line = header.find("Plural-Forms:"); line != std::string_view::npos) {
        header = header.substr(line + 13);
        if (const auto end = header.find('\n'); end != std::string_view::npos) header = header.substr(0, end);
    }
    // Catalogs of one language share their rule, and a program reads many:
    // each rule is worked out once.
    static std::mutex mutex;
    static std::map<std::string, PluralRule, std::less<>> known;
    {
        std::lock_guard lock(mutex);
        if (const auto found = known.find(header); found != known.end()) return found->second;
    }
    // Parsing runs outside the lock. Two threads may work out the same rule at once; emplace then
    // keeps the first entry. Failures are not stored, so a bad header is parsed again on each
    // call.
    auto parsed = parseRule(header);
    if (parsed.ok()) {
        std::lock_guard lock(mutex);
        known.emplace(std::string(header), parsed.value());
    }
    return parsed;
}

Result<PluralRule, std::string> PluralRule::parseRule(std::string_view header)
{
    const auto countAt = header.find("nplurals=");
    const auto pluralAt = header.find("plural=", countAt == std::string_view::npos ? 0 : countAt + 9);
    if (countAt == std::string_view::npos || pluralAt == std::string_view::npos) {
        return failure(std::string("no plural rule"));
    }
    unsigned long count = 0;
    std::size_t position = countAt + 9;
    // The bound keeps count from overflowing on a long run of digits: "12345" stops at 1234, which
    // the range check refuses. No digits at all leave 0, refused as well.
    while (position < header.size() && header[position] >= '0' && header[position] <= '9' && count < 1000) {
        count = count * 10 + static_cast<unsigned long>(header[position] - '0');
        ++position;
    }
    if (count == 0 || count > 16) return failure(std::string("plural form count out of range"));
    Parser parser(trim(header.substr(pluralAt + 7)));
    auto root = parser.parseExpression();
    if (!root.ok()) return failure(root.error());
    return PluralRule(count, root.value());
}

PluralRule PluralRule::germanic()
{
    // value() needs a successful parse, which this fixed text gives. For n of 1 the expression is
    // 0, the first form; for 0 or 5 it is 1, the second.
    return parse("nplurals=2; plural=n != 1;").value();
}

unsigned long PluralRule::index(std::uint64_t n) const
{
    const std::uint64_t chosen = evaluate(*root_, n);
    // The expression may yield more than the header's count allows; form 0 stands in then. With
    // nplurals=2 and plural=n, 7 gives 0.
    return chosen < count_ ? static_cast<unsigned long>(chosen) : 0;
}

} // namespace Support
