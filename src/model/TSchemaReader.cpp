#include "TSchemaReader.h"

#include "DocumentFiles.h"
#include "Error.h"
#include "FormatCodes.h"
#include "TBod.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TKoment.h"
#include "TModelEvents.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TSchema.h"
#include "TTokens.h"

#include <array>

namespace qx {

namespace {

// The title-block keywords and their fields.
struct TitleField {
    std::string_view keyword;
    std::string TSchema::*field;
};
constexpr std::array<TitleField, 4> kTitleFields = { {
    { "title", &TSchema::title },
    { "author", &TSchema::author },
    { "docnum", &TSchema::docnum },
    { "revision", &TSchema::revision },
} };

bool isTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string trimmed(const std::string& text)
{
    std::size_t from = 0, to = text.size();
    while (from < to && isTrimmed(text[from]))
        ++from;
    while (to > from && isTrimmed(text[to - 1]))
        --to;
    return text.substr(from, to - from);
}

std::string withoutUnderscore(std::string name)
{
    if (!name.empty() && name.front() == '_')
        name.erase(0, 1);
    return name;
}

std::string outOfRange(const std::string& what, int32_t index, std::size_t count)
{
    return what + std::to_string(index) + " out of range <0," + std::to_string(int64_t(count) - 1) + ">";
}

} // namespace

TSchemaReader::TSchemaReader(TSchema& sheet, TTokens& tokens) : sheet_(sheet), tokens_(tokens) {}

std::string TSchemaReader::next() { return tokens_.GetToken(); }

std::string TSchemaReader::peek() { return tokens_.PeekToken(); }

void TSchemaReader::fail(const std::string& message) { tokens_.fail(message); }

void TSchemaReader::expect(const std::string& token)
{
    if (next() != token)
        fail(token + " expected");
}

int32_t TSchemaReader::coordinate()
{
    const int32_t value = readInteger(tokens_);
    if (value > kCoordinateLimit || value < -kCoordinateLimit)
        fail("Coordinate " + std::to_string(value) + " out of range");
    return value;
}

void TSchemaReader::Read()
{
    if (!sheet_.elements.empty() || !sheet_.wires.empty() || !sheet_.comments.empty()) {
        sheet_.Clear();
        sheet_.name.clear();
    }
    points_.clear();
    auto release = [this] {
        for (TBod* point : points_)
            --point->keepAlive;
        points_.clear();
    };
    try {
        readBody();
    } catch (...) {
        release();
        sheet_.Clear();
        throw;
    }
    release();
}

void TSchemaReader::readBody()
{
    std::string token = next();
    if (token != "scheme" && token != "schema")
        fail("keyword scheme expected");
    token = next();
    std::string name;
    if (token != "{") {
        name = token;
        token = next();
    } else {
        name = sheet_.name.empty() ? shortFileName(sheet_.fileName) : sheet_.name;
    }
    name = withoutExtension(name);
    sheet_.SetNameFromFile(name.empty() ? std::string(TSchema::kNoName) : name);
    if (token != "{")
        fail("{ expected");

    for (;;) {
        token = next();
        if (token == "}")
            break;
        if (token == "module" || token == "prvek") {
            readElement();
        } else if (token == "point" || token == "bod") {
            readPoint();
        } else if (token == "pin") {
            readPinConnection();
        } else if (token == "remark" || token == "koment") {
            readComment();
        } else if (token.empty() && tokens_.atEnd()) {
            fail("Unexpected end of file");
        } else {
            const TitleField* title = nullptr;
            for (const TitleField& f : kTitleFields)
                if (token == f.keyword)
                    title = &f;
            if (!title)
                fail("Unknown keyword: " + token);
            sheet_.*(title->field) = trimmed(tokens_.GetRestOfLine());
        }
    }
    sheet_.Events().SheetChanged(sheet_);
}

void TSchemaReader::readElement()
{
    expect("[");
    const int32_t index = readInteger(tokens_);
    if (index != int32_t(sheet_.elements.size()))
        fail("index " + std::to_string(sheet_.elements.size()) + " expected");
    expect("]");
    expect("=");
    const std::string type = next();
    expect("(");
    const int32_t px = coordinate();
    expect(",");
    const int32_t py = coordinate();
    expect(")");
    expect("{");
    TGrafPrvek* element = sheet_.AddElement(type, px, py);

    for (;;) {
        std::string token = next();
        if (token == "}")
            break;
        if (token != "item")
            fail("keyword item expected");
        TItem* item = element->FindItem(withoutUnderscore(next()));
        bool hasAlias = false, upper = false, lower = false, hasValue = false;
        std::string alias, value;
        if (peek() == ":") {
            next();
            alias = next();
            hasAlias = true;
        }
        if (peek() == "/") {
            next();
            upper = true;
        }
        if (peek() == "\\") {
            next();
            lower = true;
        }
        if (peek() == "=") {
            next();
            value = next();
            hasValue = true;
        }
        if (!item)
            continue; // an item the module does not have (any more)
        if (hasAlias)
            item->SetAlias(alias);
        if (upper)
            element->upperLabel = item->Index();
        if (lower)
            element->lowerLabel = item->Index();
        if (hasValue)
            item->SetValueText(value);
    }
}

void TSchemaReader::readPoint()
{
    expect("[");
    const int32_t index = readInteger(tokens_);
    expect("]");
    const std::string token = next();
    if (token == "=") {
        if (index < int32_t(points_.size()))
            fail("Duplicite B index " + std::to_string(index));
        std::string label = next();
        const bool isLink = label != "(";
        bool source = false, hasAlias = false;
        int32_t format = fmt::kDefault;
        std::string alias;
        if (isLink) {
            expect(":");
            source = readInteger(tokens_) % 2 != 0;
            if (const std::string sign = peek(); sign == "+" || sign == "-") {
                next();
                const int32_t magnitude = readInteger(tokens_);
                format = sign == "-" ? int32_t(-int64_t(magnitude)) : magnitude;
                if (magnitude < 0)
                    fail("'" + std::to_string(magnitude) + "' is not a valid integer value");
            }
            if (peek() == "=") {
                next();
                alias = next();
                hasAlias = true;
            }
            expect("(");
        }
        const int32_t ax = coordinate();
        expect(",");
        const int32_t ay = coordinate();
        expect(")");
        TBod* point;
        if (isLink) {
            TOdkaz* link = sheet_.AddLink(ax, ay, label, source);
            point = link;
            ++point->keepAlive;
            points_.push_back(point);
            if (hasAlias)
                link->SetAlias(alias);
            link->SetFormat(format);
        } else {
            point = sheet_.AddPoint(ax, ay);
            ++point->keepAlive;
            points_.push_back(point);
        }
    } else if (token == "-") {
        if (next() != ">")
            fail("-> expected");
        TBod* target = readTarget();
        if (index < 0 || index >= int32_t(points_.size()))
            fail("List index out of bounds (" + std::to_string(index) + ")");
        connect(*points_[std::size_t(index)], target);
    } else {
        fail("= or - expected");
    }
}

TBod* TSchemaReader::readTarget()
{
    const std::string kind = next();
    if (kind == "point" || kind == "bod") {
        expect("[");
        const int32_t index = readInteger(tokens_);
        if (index < 0 || index >= int32_t(points_.size()))
            fail(outOfRange("Target B index ", index, points_.size()));
        expect("]");
        return points_[std::size_t(index)];
    }
    if (kind == "pin") {
        expect("[");
        const int32_t element = readInteger(tokens_);
        if (element < 0 || element >= int32_t(sheet_.elements.size()))
            fail(outOfRange("Target Prvek index ", element, sheet_.elements.size()));
        expect(":");
        std::string name = next();
        expect("]");
        return pinOf(element, name, true);
    }
    fail("unknown keyword");
}

TPin* TSchemaReader::pinOf(int32_t index, std::string name, bool asTarget)
{
    TGrafPrvek& element = *sheet_.elements[std::size_t(index)];
    name = withoutUnderscore(name);
    const TItem* item = element.FindItem(name);
    const int32_t at = item ? item->Index() : -1;
    if (at < 0 || at >= int32_t(element.pins.size()))
        fail(asTarget ? "Unknown target Pin name: " + element.Name() + ":" + name : std::string("Unknown Pin name"));
    return element.pins[std::size_t(at)].get();
}

void TSchemaReader::readPinConnection()
{
    expect("[");
    const int32_t element = readInteger(tokens_);
    if (element < 0 || element >= int32_t(sheet_.elements.size()))
        fail(outOfRange("Prvek index ", element, sheet_.elements.size()));
    expect(":");
    const std::string name = next();
    expect("]");
    TPin* pin = pinOf(element, name, false);
    if (next() != "-" || next() != ">")
        fail("-> expected");
    connect(*pin, readTarget());
}

void TSchemaReader::readComment()
{
    expect("(");
    const int32_t px = coordinate();
    expect(",");
    const int32_t py = coordinate();
    expect(")");
    expect("{");
    std::string text;
    bool first = true;
    for (;;) {
        const std::string token = next();
        if (token == "}")
            break;
        if (token != ">")
            fail("> expected");
        if (!first)
            text += "\n";
        text += tokens_.GetRestOfLine();
        first = false;
    }
    sheet_.AddComment(px, py, text);
}

} // namespace qx
