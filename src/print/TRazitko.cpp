/*
 * Builds the title block dialog with four line edits for the sheet's title, author, document
 * number and revision. Each user edit goes through the sheet's setter at once. When the setter
 * throws Error, the edit shows the stored value again. Every way of closing passes through done,
 * which raises SheetChanged.
 */
#include "TRazitko.h"

#include "Cp1250.h"
#include "Error.h"
#include "TModelEvents.h"
#include "TSchema.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include <functional>

namespace qx {

namespace {
inline constexpr std::string_view kCaption = "Razítko"_w;
inline constexpr std::string_view kTitle = "Název:"_w;
inline constexpr std::string_view kDocnum = "Číslo dokumentu:"_w;
} // namespace

TRazitko::TRazitko(TSchema* sheet, QWidget* parent) : QDialog(parent), sheet_(sheet)
{
    setWindowTitle(toUnicode(kCaption));
    auto* form = new QFormLayout(this);
    // One edit per field: filled from the sheet, every edit stored at once.
    // A text the sheet refuses (a double quote, a line break) goes back to
    // what the sheet holds.
    using Field = std::string TSchema::*;
    // The member pointer reads the value back, and the separate setter writes it, so the sheet
    // does the checking. Without a sheet the edit is added disabled and empty, and nothing is
    // connected.
    auto edit = [this, form](std::string_view caption, Field field, std::function<void(const std::string&)> store) {
        auto* line = new QLineEdit;
        form->addRow(toUnicode(caption), line);
        if (!sheet_) {
            line->setEnabled(false);
            return line;
        }
        line->setText(toUnicode(sheet_->*field));
        // textEdited fires only on user edits, so the setText in the catch does not call this
        // handler again.
        connect(line, &QLineEdit::textEdited, this, [this, line, field, store](const QString& text) {
            try {
                store(fromUnicode(text));
            } catch (const Error&) {
                line->setText(toUnicode(sheet_->*field));
            }
        });
        return line;
    };
    // The setters capture this raw pointer, but edit connects them only when sheet_ is non-null.
    TSchema* s = sheet_;
    title = edit(kTitle, &TSchema::title, [s](const std::string& t) { s->SetTitle(t); });
    author = edit("Autor:", &TSchema::author, [s](const std::string& t) { s->SetAuthor(t); });
    docnum = edit(kDocnum, &TSchema::docnum, [s](const std::string& t) { s->SetDocnum(t); });
    revision = edit("Revize:", &TSchema::revision, [s](const std::string& t) { s->SetRevision(t); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    form->addRow(buttons);
}

void TRazitko::done(int result)
{
    if (sheet_)
        sheet_->Events().SheetChanged(*sheet_);
    QDialog::done(result);
}

} // namespace qx
