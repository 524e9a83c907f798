#include "Cp1250.h"
#include "Error.h"
#include "TTokens.h"

#include <gtest/gtest.h>

#include <map>

using namespace qx;

namespace {

struct EvalCase {
    const char* text;
    int32_t value;
};

// Resolver of the test names a, b, c.
int32_t abc(const std::string& name)
{
    static const std::map<std::string, int32_t> names = { { "a", 1 }, { "b", 2 }, { "c", 4 }, { "$x", 16 } };
    auto it = names.find(name);
    if (it == names.end())
        throw Error("unknown " + name);
    return it->second;
}

std::string errorOf(std::string_view text)
{
    try {
        evaluate(text);
    } catch (const Error& e) {
        return e.message();
    }
    return "<no error>";
}

} // namespace

TEST(Hodnota, Values)
{
    const EvalCase cases[] = {
        { "1+2*3", 7 }, { "(1+2)*3", 9 }, { "-(2+3)", -5 }, { "7\\3", 1 }, { "-7\\3", -1 }, { "-7/2", -3 },
        { "1<<4", 16 }, { "-16>>2", -4 }, { "1<4", 1 }, { "1 << 33", 2 },
        { "6^3^1", 4 }, { "12&10|1", 9 },
        { "0b1011", 11 }, { "0B1", 1 }, { "0x1F", 31 }, { "0xFFFFFFFF", -1 }, { "2147483647", 2147483647 },
        { "1.5", 1500 }, { "1.05", 1050 }, { "1.0005", 1000 }, { "0.125", 125 }, { "2.5*2", 5000 },
        { "1:30", 90000 }, { "1:2", 62000 }, { "1:02:03", 3723000 }, { "1:30.5", 90500 },
        { "-1.5", -1500 }, { "-+5", -5 }, { "\"12\"", 12 },
        // A minus sign survives a zero integer part.
        { "-0.5", -500 }, { "-0.005", -5 }, { "2*-0.5", -1000 }, { "-0:30", -30000 }, { "-1:30", -90000 },
        { "-1:02:03", -3723000 },
        // Arithmetic wraps around in 32 bits.
        { "2147483647+1", INT32_MIN }, { "0x7FFFFFFF*2", -2 }, { "-2147483647-1", INT32_MIN },
        { "(0-2147483647-1)/-1", INT32_MIN },
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluate(c.text), c.value) << c.text;
}

TEST(Hodnota, NamesGoThroughTheResolver)
{
    EXPECT_EQ(evaluate("a|b|c", abc), 7);
    EXPECT_EQ(evaluate("$x+1", abc), 17);
    EXPECT_EQ(evaluate("-$x", abc), -16);
}

TEST(Hodnota, Errors)
{
    const std::pair<const char*, std::string> cases[] = {
        { "", "Incomplete expression" },
        { "3+", "Incomplete expression" },
        { "-", "Incomplete expression" },
        { "(1+2", "Missing )" },
        { "0b12", "Invalid binary number" },
        { "12abc", "'12abc' is not a valid integer value" },
        { "2147483648", "'2147483648' is not a valid integer value" },
        { "0x100000000", "'0x100000000' is not a valid integer value" },
        { "1.2.3", "Invalid .number" },
        { "1.x", "Invalid .number" },
        { "1.5a", "Invalid .number" },
        { "$FF", std::string("TTokens::Hodnota: Neznámé jméno:"_w) + "$FF" },
        { "1/0", "Division by zero" },
        { "1\\0", "Division by zero" },
        { "\"abc", std::string("Neuzavřené uvozovky"_w) },
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(errorOf(text), message) << text;
}

TEST(Hodnota, DeepNestingIsAnErrorNotAStackOverflow)
{
    const int limit = TTokens::kMaxNesting;
    EXPECT_EQ(evaluate(std::string(limit, '(') + "7" + std::string(limit, ')')), 7);
    EXPECT_EQ(errorOf(std::string(limit + 1, '(') + "7"), "Expression nested too deeply");
    EXPECT_EQ(errorOf(std::string(200000, '(')), "Expression nested too deeply");
    // The depth is counted per expression: a reader goes on after an error.
    TTokens reader(std::string(limit, '(') + "1 x\n" + std::string(limit, '(') + "2" + std::string(limit, ')'));
    EXPECT_THROW(reader.Hodnota(), Error);
    reader.lineIndex = 1;
    reader.column = 1;
    EXPECT_EQ(reader.Hodnota(), 2);
}

TEST(Hodnota, OperatorOutsideEveryLevelIsBadEval)
{
    TTokens r("1~2"); // "~" is an identifier character, so narrow the set instead
    r.setText("1!2");
    r.operators = "!";
    try {
        r.Hodnota();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "TTokens::Hodnota Bad eval!");
        EXPECT_EQ(r.errorText, e.message());
    }
}

TEST(Hodnota, CaptureHoldsEveryTakenTokenAndStopsBeforeTheRest)
{
    TTokens r("1 + (2*3) <lo> 5");
    std::string capture;
    EXPECT_EQ(r.Hodnota(&capture), 7);
    EXPECT_EQ(capture, "1+(2*3)");
    EXPECT_EQ(r.GetToken(), "<");
}

TEST(Hodnota, NarrowedOperatorsEndTheExpression)
{
    TTokens r("4:5");
    r.operators = "+-*/&|^\\";
    EXPECT_EQ(r.Hodnota(), 4);
    EXPECT_EQ(r.GetToken(), ":");
}

// What follows a term decides whether the expression goes on: read off the
// line for plain punctuation, by the tokenizer across comments, strings and
// line ends.
TEST(Hodnota, WhatFollowsATermEndsOrContinuesIt)
{
    const struct {
        std::vector<std::string> lines;
        bool lineEnds;
        int32_t value;
        const char* next;
    } cases[] = {
        { { "1 + 2 ,3" }, false, 3, "," },
        { { "1 2" }, false, 1, "2" },
        { { "1 ]" }, false, 1, "]" },
        { { "1 /* c */ + 2 x" }, false, 3, "x" },
        { { "1 // c", "+ 2 x" }, false, 3, "x" },
        { { "1", "+ 2 x" }, false, 3, "x" },
        { { "1", "+ 2 x" }, true, 1, "\n" },
        { { "1 \"+\" 2" }, false, 3, "" },
        { { "8 >> 2 > 1" }, false, 2, ">" },
    };
    for (const auto& c : cases) {
        TTokens r(c.lines);
        r.lineEndTokens = c.lineEnds;
        EXPECT_EQ(r.Hodnota(), c.value) << c.lines.front();
        EXPECT_EQ(r.GetToken(), c.next) << c.lines.front();
    }
}

TEST(Hodnota, ErrorLeavesTheLocation)
{
    TTokens r(std::vector<std::string> { "x = 1 +", "  2 + 0b3 ;" });
    r.GetToken();
    r.Expect('=');
    EXPECT_THROW(r.Hodnota(), Error);
    EXPECT_EQ(r.errorText, "Invalid binary number");
    EXPECT_EQ(r.lineIndex, 1);
    EXPECT_EQ(r.column, 10);
    EXPECT_EQ(r.token, "0b3");
}

TEST(GetToken, TokensCommentsAndStrings)
{
    TTokens r(std::vector<std::string> {
        "x//y",
        "  a/ b _t~1 0x1F 12abc",
        "/* one",
        "two */ c \"q w\"",
        "\"open a",
        "b\" d",
        "\xE8\x61s",
    });
    std::vector<std::string> got;
    for (std::string t = r.GetToken(); !t.empty(); t = r.GetToken())
        got.push_back(t);
    EXPECT_EQ(got, (std::vector<std::string> { "x", "a", "/", "b", "_t~1", "0x1F", "12abc", "c", "q w", "open ab", "d",
                                               "\xE8\x61s" }));
    EXPECT_TRUE(r.token.empty());
}

TEST(GetToken, UnclosedBlockCommentAndString)
{
    TTokens comment("a /* never closed\nb");
    comment.GetToken();
    EXPECT_THROW(comment.GetToken(), Error);
    EXPECT_EQ(comment.errorText, "Konec souboru");

    TTokens quote("\"never\nclosed");
    EXPECT_THROW(quote.GetToken(), Error);
    EXPECT_EQ(quote.errorText, std::string("Neuzavřené uvozovky"_w));
}

TEST(GetToken, LineEndTokens)
{
    TTokens r(std::vector<std::string> { "a b // note", "", "/* x", "y */ c" });
    r.lineEndTokens = true;
    std::vector<std::string> got;
    for (std::string t = r.GetToken(); !t.empty(); t = r.GetToken())
        got.push_back(t);
    EXPECT_EQ(got, (std::vector<std::string> { "a", "b", "\n", "\n", "c", "\n" }));
}

TEST(GetToken, PeekDoesNotMove)
{
    TTokens r("a b c");
    r.GetToken();
    EXPECT_EQ(r.PeekToken(), "b");
    EXPECT_EQ(r.PeekToken2(), "c");
    EXPECT_EQ(r.token, "a");
    EXPECT_EQ(r.column, 2);
    EXPECT_EQ(r.GetToken(), "b");
}

TEST(GetToken, LinesAndRestOfLine)
{
    TTokens r(std::vector<std::string> { "key rest of it", "whole line" });
    EXPECT_EQ(r.GetToken(), "key");
    EXPECT_EQ(r.GetRestOfLine(), " rest of it");
    EXPECT_EQ(r.GetLine(), "whole line");
    EXPECT_EQ(r.token, "whole line");
    EXPECT_THROW(r.GetRestOfLine(), Error);
    EXPECT_EQ(r.errorText, "Konec souboru");
    EXPECT_THROW(r.GetLine(), Error);

    TTokens past("ab");
    past.GetToken();
    EXPECT_EQ(past.GetRestOfLine(), "");
}

TEST(GetToken, ExpectAndCheck)
{
    TTokens r("( x");
    r.Expect('(');
    try {
        r.Expect(')');
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), ") expected instead of x");
    }
    EXPECT_THROW(r.Check("((", '('), Error);
}

TEST(QuoteIfNeeded, Rules)
{
    EXPECT_EQ(quoteIfNeeded(""), "\"\"");
    EXPECT_EQ(quoteIfNeeded("abc_1"), "abc_1");
    EXPECT_EQ(quoteIfNeeded("+"), "+");
    EXPECT_EQ(quoteIfNeeded("a b"), "\"a b\"");
    EXPECT_EQ(quoteIfNeeded("1.5"), "\"1.5\"");
    // What is written comes back as one token.
    for (std::string text : { "", "a b", "x-y", "1.5" }) {
        TTokens r(quoteIfNeeded(text) + " next");
        EXPECT_EQ(r.GetToken(), text);
        EXPECT_EQ(r.GetToken(), "next");
    }
}

TEST(ToInteger, StandardConversion)
{
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        { "42", 42 }, { "+5", 5 }, { "-2147483648", INT32_MIN }, { "2147483647", INT32_MAX },
        { "0xFFFFFFFF", -1 }, { "-0x10", -16 },
        { "2147483648", std::nullopt }, { "-2147483649", std::nullopt }, { "0x100000000", std::nullopt },
        { "", std::nullopt }, { "-", std::nullopt }, { "12a", std::nullopt }, { "0x", std::nullopt },
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(toInteger(text), value) << text;
}
