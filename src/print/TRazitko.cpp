#include "TRazitko.h"

#include "Cp1250.h"
#include "Error.h"
#include "TModelEvents.h"
#include "TSchema.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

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
    auto edit = [&](std::string_view caption, std::string TSchema::*field, void (TSchema::*setter)(const std::string&)) {
        auto* line = new QLineEdit;
        form->addRow(toUnicode(caption), line);
        if (!sheet_) {
            line->setEnabled(false);
            return line;
        }
        line->setText(toUnicode(sheet_->*field));
        connect(line, &QLineEdit::textEdited, this, [this, line, field, setter](const QString& text) {
            try {
                (sheet_->*setter)(fromUnicode(text));
            } catch (const Error&) {
                line->setText(toUnicode(sheet_->*field));
            }
        });
        return line;
    };
    title = edit(kTitle, &TSchema::title, &TSchema::SetTitle);
    author = edit("Autor:", &TSchema::author, &TSchema::SetAuthor);
    docnum = edit(kDocnum, &TSchema::docnum, &TSchema::SetDocnum);
    revision = edit("Revize:", &TSchema::revision, &TSchema::SetRevision);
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
