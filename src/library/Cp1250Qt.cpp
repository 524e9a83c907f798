// The Qt edge of the code page: texts of the window and of Qt's file names.

#include "Cp1250.h"

#include "Error.h"

#include <QHash>

namespace qx {

namespace {

const QHash<char16_t, char>& encodeTable()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (std::size_t i = 0; i < cp1250::kHigh.size(); ++i)
            if (cp1250::kHigh[i] != 0)
                t.insert(cp1250::kHigh[i], static_cast<char>(0x80 + i));
        return t;
    }();
    return table;
}

} // namespace

QString toUnicode(std::string_view text)
{
    QString out;
    out.reserve(qsizetype(text.size()));
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out.append(QChar(char16_t(b)));
        else {
            char16_t u = cp1250::kHigh[b - 0x80];
            out.append(QChar(u != 0 ? u : char16_t(b)));
        }
    }
    return out;
}

std::string fromUnicode(const QString& text)
{
    std::string out;
    out.reserve(std::size_t(text.size()));
    const auto& table = encodeTable();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t u = text.at(i).unicode();
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        auto it = table.constFind(u);
        if (it != table.constEnd()) {
            out.push_back(*it);
            continue;
        }
        // The five bytes the code page leaves unused come back as themselves.
        if (u == 0x81 || u == 0x83 || u == 0x88 || u == 0x90 || u == 0x98) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        uint code = u;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        throw Error(std::string("Znak U+"_w)
                    + QString::number(code, 16).toUpper().rightJustified(4, '0').toStdString()
                    + std::string(" nelze zapsat v kódování Windows-1250"_w));
    }
    return out;
}

} // namespace qx
