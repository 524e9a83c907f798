#include "TTokens.h"

#include "Cp1250.h"
#include "Error.h"
#include "TextFile.h"

#include <array>
#include <limits>
#include <memory_resource>
#include <vector>

namespace qx {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// One value of an expression before reduction; "negative" remembers a minus
// sign even when the value itself is 0, so that -0.5 and -0:30 keep it.
struct Operand {
    int32_t value;
    bool negative;
};

// Operator precedence levels, tightest first.
constexpr std::array<std::string_view, 7> kLevels = { ".:", "*/\\", "+-", "<>", "&", "^", "|" };

} // namespace

std::optional<int32_t> toInteger(std::string_view t)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    if (i >= t.size())
        return std::nullopt;
    uint64_t v = 0;
    if (t.size() - i > 2 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        for (i += 2; i < t.size(); ++i) {
            const char c = t[i];
            const int d = isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0)
                return std::nullopt;
            v = v * 16 + uint64_t(d);
            if (v > std::numeric_limits<uint32_t>::max())
                return std::nullopt;
        }
        return wrap(negative ? -int64_t(v) : int64_t(v));
    }
    for (; i < t.size(); ++i) {
        if (!isDigit(t[i]))
            return std::nullopt;
        v = v * 10 + uint64_t(t[i] - '0');
        if (v > uint64_t(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0))
            return std::nullopt;
    }
    return int32_t(negative ? -int64_t(v) : int64_t(v));
}

int32_t TTokens::StrToInt(const std::string& text)
{
    const auto value = toInteger(text);
    if (!value)
        fail("'" + text + "' is not a valid integer value");
    return *value;
}

TTokens::TTokens() = default;

TTokens::TTokens(std::string_view text) : lines(splitLines(text)) {}

TTokens::TTokens(const std::vector<std::string>& l) : lines(l) {}

void TTokens::resetPosition()
{
    lineIndex = 0;
    column = 1;
}

void TTokens::loadFromFile(const std::filesystem::path& path)
{
    lines = readLines(path);
    fileName = pathText(path);
    resetPosition();
}

void TTokens::setText(std::string_view text)
{
    lines = splitLines(text);
    fileName.clear();
    resetPosition();
}

void TTokens::fail(const std::string& message)
{
    errorText = message;
    throw Error(message);
}

void TTokens::nextLine()
{
    ++lineIndex;
    column = 1;
}

std::string TTokens::GetToken()
{
    nextToken();
    return token;
}

void TTokens::nextToken()
{
    errorText.clear();
    for (;;) {
        if (atEnd()) {
            token.clear();
            return;
        }
        const std::string& line = lines[std::size_t(lineIndex)];
        std::size_t pos = column > 1 ? std::size_t(column - 1) : 0;
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        column = int32_t(pos + 1);
        if (pos >= line.size()) {
            nextLine();
            if (lineEndTokens) {
                token = std::string(kLineEnd);
                return;
            }
            continue;
        }
        const char c = line[pos];
        if (c == '"') {
            std::size_t close = line.find('"', pos + 1);
            if (close != std::string::npos) {
                column = int32_t(close + 2);
                token.assign(line, pos + 1, close - pos - 1);
                return;
            }
            std::string text = line.substr(pos + 1);
            for (;;) {
                nextLine();
                if (atEnd())
                    fail(std::string("Neuzavřené uvozovky"_w));
                const std::string& next = lines[std::size_t(lineIndex)];
                std::size_t quote = next.find('"');
                if (quote == std::string::npos) {
                    text += next;
                    continue;
                }
                text += next.substr(0, quote);
                column = int32_t(quote + 2);
                token = std::move(text);
                return;
            }
        }
        if (c == '/' && pos + 1 < line.size() && line[pos + 1] == '/') {
            nextLine();
            if (lineEndTokens) {
                token = std::string(kLineEnd);
                return;
            }
            continue;
        }
        if (c == '/' && pos + 1 < line.size() && line[pos + 1] == '*') {
            std::size_t end = line.find("*/", pos + 2);
            while (end == std::string::npos) {
                nextLine();
                if (atEnd())
                    fail("Konec souboru");
                end = lines[std::size_t(lineIndex)].find("*/");
            }
            column = int32_t(end + 3);
            continue;
        }
        std::size_t end = pos + 1;
        if (isIdentChar(c))
            while (end < line.size() && isIdentChar(line[end]))
                ++end;
        column = int32_t(end + 1);
        token.assign(line, pos, end - pos);
        return;
    }
}

int TTokens::nextPunctuation() const
{
    if (atEnd())
        return -1;
    const std::string& line = lines[std::size_t(lineIndex)];
    std::size_t pos = column > 1 ? std::size_t(column - 1) : 0;
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    if (pos >= line.size())
        return -1;
    const char c = line[pos];
    return c == '"' || c == '/' || isIdentChar(c) ? -1 : static_cast<unsigned char>(c);
}

std::string TTokens::peek(int count)
{
    const int32_t savedLine = lineIndex, savedColumn = column;
    std::string savedToken = std::move(token);
    try {
        nextToken();
    } catch (...) {
        token = std::move(savedToken);
        throw;
    }
    if (count > 1)
        nextToken(); // a failure leaves the first token read, as GetToken would
    std::string next = std::move(token);
    lineIndex = savedLine;
    column = savedColumn;
    token = std::move(savedToken);
    return next;
}

std::string TTokens::PeekToken() { return peek(1); }

std::string TTokens::PeekToken2() { return peek(2); }

std::string TTokens::GetLine()
{
    errorText.clear();
    if (atEnd())
        fail("Konec souboru");
    token = lines[std::size_t(lineIndex)];
    nextLine();
    return token;
}

std::string TTokens::GetRestOfLine()
{
    errorText.clear();
    if (atEnd())
        fail("Konec souboru");
    const std::string& line = lines[std::size_t(lineIndex)];
    const std::size_t from = column > 1 ? std::size_t(column - 1) : 0;
    token = from < line.size() ? line.substr(from) : std::string();
    nextLine();
    return token;
}

void TTokens::Expect(char c)
{
    Check(GetToken(), c);
}

void TTokens::Check(const std::string& tok, char c)
{
    if (tok.size() != 1 || tok[0] != c)
        fail(std::string(1, c) + " expected instead of " + tok);
}

bool TTokens::isOperatorStart(const std::string& tok) const
{
    return !tok.empty() && operators.find(tok[0]) != std::string::npos;
}

namespace {

// Binary after 0b/0B, else decimal or 0x hexadecimal.
int32_t parseNumber(TTokens& r, const std::string& t)
{
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'b' || t[1] == 'B')) {
        uint32_t v = 0;
        for (std::size_t i = 2; i < t.size(); ++i) {
            if (t[i] != '0' && t[i] != '1')
                r.fail("Invalid binary number");
            v = (v << 1) | uint32_t(t[i] - '0');
        }
        return int32_t(v);
    }
    return r.StrToInt(t);
}

// The digits after "." as thousandths: 5 -> 500, 05 -> 50, 005 -> 5; digits
// beyond the third are dropped.
int32_t parseFraction(TTokens& r, const std::string& t)
{
    int32_t v = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!isDigit(t[i]))
            r.fail("Invalid .number");
        if (i < 3)
            v = v * 10 + (t[i] - '0');
    }
    for (std::size_t i = t.size(); i < 3; ++i)
        v *= 10;
    return v;
}

} // namespace

int32_t TTokens::Hodnota(std::string* capture)
{
    auto take = [&] {
        std::string t = GetToken();
        if (capture)
            *capture += t;
        return t;
    };
    auto joinPrefix = [&](std::string& t) {
        if (t == "?" || t == "$" || t == "@")
            t += take();
    };
    auto missing = [](const std::string& t) { return t.empty() || t == kLineEnd; };

    // Most expressions are a term or two: their values stay on the stack.
    std::array<std::byte, 16 * sizeof(Operand)> buffer;
    std::pmr::monotonic_buffer_resource arena(buffer.data(), buffer.size());
    std::pmr::vector<Operand> values(&arena);
    std::string ops;
    bool fraction = false;

    for (;;) {
        if (fraction) {
            values.push_back({ parseFraction(*this, take()), false });
        } else {
            std::string t = take();
            if (missing(t))
                fail("Incomplete expression");
            joinPrefix(t);
            bool negative = false;
            if (t == "-") {
                negative = true;
                t = take();
                if (missing(t))
                    fail("Incomplete expression");
            }
            if (t == "+") {
                t = take();
                if (missing(t))
                    fail("Incomplete expression");
            }
            joinPrefix(t);
            int32_t v;
            if (t == "(") {
                if (nesting_ >= kMaxNesting)
                    fail("Expression nested too deeply");
                ++nesting_;
                try {
                    v = Hodnota(capture);
                } catch (...) {
                    --nesting_;
                    throw;
                }
                --nesting_;
                if (take() != ")")
                    fail("Missing )");
            } else if (isDigit(t[0])) {
                v = parseNumber(*this, t);
            } else if (!resolver) {
                fail(std::string("TTokens::Hodnota: Neznámé jméno:"_w) + t);
            } else {
                try {
                    v = resolver(t);
                } catch (const Error& e) {
                    errorText = e.message();
                    throw;
                }
            }
            if (negative)
                v = wrap(-int64_t(v));
            values.push_back({ v, negative });
        }

        // The next token decides whether the expression goes on; a character
        // that is a token of its own is read off the line without peeking.
        std::string next;
        if (const int c = nextPunctuation(); c >= 0) {
            errorText.clear();
            if (operators.find(char(c)) == std::string::npos)
                break;
            next.assign(1, char(c));
        } else {
            next = PeekToken();
            if (!isOperatorStart(next))
                break;
        }
        if (next == ">" || next == "<") {
            if (PeekToken2() != next)
                break;
            take();
        }
        const char op = take()[0];
        if (op == '.') {
            std::string digits = PeekToken();
            if ((!ops.empty() && ops.back() == '.') || digits.empty() || !isDigit(digits[0]))
                fail("Invalid .number");
            fraction = true;
        } else {
            fraction = false;
        }
        ops.push_back(op);
    }

    if (values.size() != ops.size() + 1)
        fail("TParser:Hodnota ops!=vals-1");

    for (std::string_view level : kLevels) {
        std::size_t i = 0;
        while (i < ops.size()) {
            const char op = ops[i];
            if (level.find(op) == std::string_view::npos) {
                ++i;
                continue;
            }
            const Operand left = values[i];
            const int64_t l = left.value, r = values[i + 1].value;
            const bool negative = left.negative || left.value < 0;
            Operand result { 0, false };
            switch (op) {
            case '.':
                if (r < 0 || r > 999)
                    fail("Invalid .number");
                result = { wrap(negative ? l * 1000 - r : l * 1000 + r), negative };
                break;
            case ':': {
                const bool chained = i + 1 < ops.size() && (ops[i + 1] == '.' || ops[i + 1] == ':');
                const int64_t scaled = chained ? r : r * 1000;
                const int64_t base = chained ? l * 60 : l * 60000;
                result = { wrap(negative ? base - scaled : base + scaled), negative };
                break;
            }
            case '*': result.value = wrap(l * r); break;
            case '/':
            case '\\':
                if (r == 0)
                    fail("Division by zero");
                result.value = wrap(op == '/' ? l / r : l % r);
                break;
            case '+': result.value = wrap(l + r); break;
            case '-': result.value = wrap(l - r); break;
            case '<': result.value = int32_t(uint32_t(l) << (uint32_t(r) & 31)); break;
            case '>': result.value = int32_t(l) >> (uint32_t(r) & 31); break;
            case '&': result.value = int32_t(l & r); break;
            case '^': result.value = int32_t(l ^ r); break;
            case '|': result.value = int32_t(l | r); break;
            }
            values[i] = result;
            values.erase(values.begin() + std::ptrdiff_t(i) + 1);
            ops.erase(i, 1);
        }
    }
    if (values.size() != 1)
        fail("TTokens::Hodnota Bad eval!");
    return values.front().value;
}

int32_t evaluate(std::string_view text)
{
    TTokens reader(text);
    return reader.Hodnota();
}

int32_t evaluate(std::string_view text, const NameResolver& resolver)
{
    TTokens reader(text);
    reader.resolver = resolver;
    return reader.Hodnota();
}

std::string quoteIfNeeded(const std::string& text)
{
    if (text.empty())
        return "\"\"";
    if (text.size() > 1)
        for (char c : text)
            if (!isIdentChar(c))
                return "\"" + text + "\"";
    return text;
}

} // namespace qx
