/*
 * Builds the help pages as HTML strings from the module library. Contents walks the library's
 * groups and lists each module as a link followed by the first line of its description. Page lays
 * out one prototype: its group, hardware target, description lines, aliases and a table of its
 * items. Resolve turns a link target into one of these two. Every text from the library passes
 * through esc, which converts to Unicode and escapes HTML, so a name holding < or & shows
 * literally.
 */
#include "THelpPages.h"

#include "Cp1250.h"
#include "TLibrary.h"
#include "TPrototyp.h"
#include "ValueFormat.h"

namespace qx {

namespace {

QString esc(const std::string& cp1250) { return toUnicode(cp1250).toHtmlEscaped(); }

QString link(const TPrototyp& p)
{
    // The href is "help:" and the prototype's help keyword, the form Resolve looks for; the
    // visible text is the escaped name.
    return QStringLiteral("<a href=\"help:") + QString::fromStdString(p.helpKeyword()) + QStringLiteral("\">")
        + esc(p.name) + QStringLiteral("</a>");
}

QString formatName(int32_t format)
{
    // Only the magnitude picks the name, and only 10 uses the sign: -10 gives "signed" and 10
    // gives "unsigned". Other negatives share the name of their positive (-16 gives "hex"). An
    // unknown value is printed with its sign, so 7 gives "7" and -7 gives "-7".
    switch (format < 0 ? -format : format) {
    case 0: return QStringLiteral("default");
    case 1: return QStringLiteral("float");
    case 2: return QStringLiteral("binary");
    case 10: return format < 0 ? QStringLiteral("signed") : QStringLiteral("unsigned");
    case 16: return QStringLiteral("hex");
    case 60: return QStringLiteral("time");
    case 1000: return QStringLiteral("fixed");
    }
    return QString::number(format);
}

QString value(int32_t v, int32_t size, int32_t format)
{
    try {
        // A size of zero or less is formatted as 32 bits. If formatValue throws for any reason,
        // the cell shows the plain decimal number instead.
        return esc(formatValue(v, size > 0 ? size : 32, format));
    } catch (...) {
        return QString::number(v);
    }
}

} // namespace

QString THelpPages::Contents(const TLibrary& library)
{
    QString html = QStringLiteral("<h1>Knihovna prvků</h1>");
    for (const TLibrary::Group& group : library.groups()) {
        html += QStringLiteral("<h2>") + esc(group.name) + QStringLiteral("</h2><ul>");
        for (const TPrototyp* p : group.modules) {
            html += QStringLiteral("<li>") + link(*p);
            if (!p->description.empty())
                html += QStringLiteral(" &mdash; ") + esc(p->description.front());
            html += QStringLiteral("</li>");
        }
        html += QStringLiteral("</ul>");
    }
    return html;
}

QString THelpPages::Page(const TPrototyp& p)
{
    QString html = QStringLiteral("<p><a href=\"help:contents\">Obsah</a></p><h1>") + esc(p.name)
        + QStringLiteral("</h1><p>Skupina: ") + esc(p.group);
    if (!p.target.empty())
        html += QStringLiteral("<br>Hardware: ") + esc(p.target);
    html += QStringLiteral("</p>");
    for (const std::string& line : p.description)
        html += QStringLiteral("<p>") + esc(line) + QStringLiteral("</p>");
    if (!p.aliases.empty()) {
        html += QStringLiteral("<p>Aliasy:");
        for (const TAlias& alias : p.aliases)
            html += QStringLiteral(" ") + esc(alias.name);
        html += QStringLiteral("</p>");
    }
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr><th>Druh</th><th>Název</th>"
                           "<th>Bitů</th><th>Formát</th><th>Výchozí</th><th>Min</th><th>Max</th></tr>");
    for (std::size_t i = 0; i < p.items.size(); ++i) {
        const TPrototypItem& item = p.items[i];
        const int32_t index = int32_t(i);
        // An item's kind depends on its position: the first inputs items are inputs, the next
        // outputs items are outputs, and the rest are constants or parameters by isConst. With
        // inputs 2 and outputs 1, indexes 0 and 1 are inputs, 2 is an output, and 3 onward depend
        // on isConst.
        const QString kind = index < p.inputs                ? QStringLiteral("vstup")
            : index < p.inputs + p.outputs                   ? QStringLiteral("výstup")
            : item.isConst                                   ? QStringLiteral("konstanta")
                                                             : QStringLiteral("parametr");
        html += QStringLiteral("<tr><td>") + kind + QStringLiteral("</td><td>") + esc(item.name)
            + QStringLiteral("</td><td>") + (item.size ? QString::number(item.size) : QStringLiteral("&mdash;"))
            + QStringLiteral("</td><td>") + formatName(item.format) + QStringLiteral("</td><td>")
            + value(item.init, item.size, item.format) + QStringLiteral("</td><td>")
            + value(item.low, item.size, item.format) + QStringLiteral("</td><td>")
            + value(item.high, item.size, item.format) + QStringLiteral("</td></tr>");
    }
    html += QStringLiteral("</table>");
    return html;
}

QString THelpPages::Resolve(const TLibrary& library, const QString& target)
{
    // The prefix comes from kScheme, so it matches the links that link() and ShowKeyword build.
    const QString prefix = QString::fromLatin1(kScheme) + QLatin1Char(':');
    if (target.startsWith(prefix)) {
        // The search is linear and the first prototype with a matching keyword wins;
        // "help:contents" reaches Contents only because no prototype matched it.
        const std::string keyword = target.mid(prefix.size()).toStdString();
        for (const auto& p : library.prototypes())
            if (p->helpKeyword() == keyword)
                return Page(*p);
    }
    // Anything unmatched, the empty target included, gives the contents page.
    return Contents(library);
}

} // namespace qx
