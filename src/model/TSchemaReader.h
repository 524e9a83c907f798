#pragma once
// Reads one scheme into a sheet from a tokenizer positioned before the
// keyword "scheme" (or "schema"):
//
//     scheme NAME{
//      module[E]=TYPE(X,Y){           element E (E counts from 0)
//       item NAME[:ALIAS][/][\][=VALUE]
//      }
//      point[K]=(AX,AY)               junction point at its anchor
//      point[K]="LABEL":D[+F|-F][=ALIAS](AX,AY)   link: D odd source, even target
//      point[K]->point[K2]  or  ->pin[E:PIN]      connection of point K
//      pin[E:PIN]->TARGET                         connection of a pin
//      remark(X,Y){ >LINE ... }                   comment
//      title TEXT / author / docnum / revision    rest of the line
//     }
//
// Synonyms: "schema", "prvek", "bod", "koment". Errors raise with the
// reader's message (the caller adds the line); what was read is then
// deleted from the sheet.

#include <cstdint>
#include <string>
#include <vector>

namespace qx {

class TBod;
class TPin;
class TSchema;
class TTokens;

class TSchemaReader {
public:
    // Coordinates beyond this magnitude are refused: the sheet's arithmetic
    // (anchors, sizes, snapping) must not overflow.
    static constexpr int32_t kCoordinateLimit = 1 << 30;

    TSchemaReader(TSchema& sheet, TTokens& tokens);
    void Read();

private:
    void readBody();
    void readElement();
    void readPoint();
    void readPinConnection();
    void readComment();
    TBod* readTarget();
    TPin* pinOf(int32_t element, std::string name, bool asTarget);

    std::string next();
    std::string peek();
    void expect(const std::string& token);
    int32_t coordinate();
    [[noreturn]] void fail(const std::string& message);

    TSchema& sheet_;
    TTokens& tokens_;
    std::vector<TBod*> points_; // in reading order; held alive while reading
};

} // namespace qx
