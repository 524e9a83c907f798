#pragma once
// The one reader of every text format: cuts lines into tokens and evaluates
// integer expressions (with thousandths after "." and minutes/seconds after
// ":") with Hodnota. Texts are Windows-1250 bytes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// Resolves a name (with its "?", "$" or "@" prefix) to a value; raises an
// Error for a name it does not know. The callable carries its own context.
using NameResolver = std::function<int32_t(const std::string& name)>;

class TTokens {
public:
    static constexpr std::string_view kDefaultOperators = "+-*/&|^\\:.<>";
    static constexpr std::string_view kLineEnd = "\n";
    // Parentheses nested deeper than this end an expression with an error
    // instead of exhausting the stack.
    static constexpr int kMaxNesting = 200;

    TTokens();
    explicit TTokens(std::string_view text);
    explicit TTokens(const std::vector<std::string>& lines);

    // Replaces the lines by the file's lines and remembers its name.
    void loadFromFile(const std::filesystem::path& path);
    // Replaces the lines by the lines of a text; the file name becomes empty.
    void setText(std::string_view text);

    std::string GetToken();
    std::string PeekToken();
    std::string PeekToken2();
    std::string GetLine();
    std::string GetRestOfLine();
    void Expect(char c);
    void Check(const std::string& token, char c);
    int32_t Hodnota(std::string* capture = nullptr);

    // True when the line index is at or past the last line.
    bool atEnd() const { return lineIndex >= int32_t(lines.size()); }

    // toInteger, raising "'TEXT' is not a valid integer value" when the text
    // is not a number.
    int32_t StrToInt(const std::string& text);

    // Stores a message as the error text and raises it.
    [[noreturn]] void fail(const std::string& message);

    std::vector<std::string> lines;
    int32_t lineIndex = 0; // line being read, from 0
    int32_t column = 1;    // next character in that line, from 1
    std::string errorText;
    std::string token;     // last token taken
    std::string fileName;  // Windows-1250; empty for texts
    std::string operators { kDefaultOperators };
    NameResolver resolver;
    bool lineEndTokens = false;

private:
    // The next token (count 1) or the one after it (2), the position kept.
    std::string peek(int count);
    void resetPosition();
    void nextLine();
    // Reads the next token into `token`.
    void nextToken();
    // The next token when the rest of the line shows it is one character
    // that is neither a name nor the start of a string or comment; -1 when
    // only reading it tells.
    int nextPunctuation() const;
    bool isOperatorStart(const std::string& tok) const;
    std::string takeOperand(std::string* capture);

    int nesting_ = 0; // parentheses open in Hodnota
};

namespace detail {
inline constexpr auto kIdentChars = [] {
    std::array<bool, 256> t {};
    for (int b = 0; b < 256; ++b)
        t[std::size_t(b)] = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_'
            || b == '~' || b >= 128;
    return t;
}();
} // namespace detail

// A character that may be part of a name or number.
inline bool isIdentChar(char c) { return detail::kIdentChars[static_cast<unsigned char>(c)]; }

// The standard integer conversion: an optional sign, then decimal digits
// (-2147483648..2147483647) or "0x" and up to 32 bits of hexadecimal digits.
// Empty when the text is not such a number.
std::optional<int32_t> toInteger(std::string_view text);

int32_t evaluate(std::string_view text);
int32_t evaluate(std::string_view text, const NameResolver& resolver);

// Encloses a text in double quotes when the readers would not get it back as
// one token: "" for an empty text, quotes for a text longer than one character
// that holds a non-identifier character.
std::string quoteIfNeeded(const std::string& text);

} // namespace qx
