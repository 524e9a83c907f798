/*
 * Builds one label and one edit field for each row of the alias list and, on confirmation, applies
 * every field's text to its row. labels_ and edits_ are filled in the order of list_->rows, so one
 * index names the same row in all three. Confirm brackets all the writes in one history step and
 * reports each row that fails through tell.
 */
#include "TFormSeznamPrezdivek.h"

#include "Cp1250.h"
#include "Error.h"
#include "TEditHistory.h"
#include "TItem.h"
#include "TProjekt.h"
#include "TSheetEditor.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qx {

namespace {

constexpr std::string_view kCaption = "Aliasy";
constexpr std::string_view kConfirm = "Potvrdit";
constexpr std::string_view kBadValue = ": Chybná hodnota("_w;

} // namespace

TFormSeznamPrezdivek::TFormSeznamPrezdivek(TSheetEditor& editor, QWidget* parent)
    : QDialog(parent), editor_(editor), list_(std::make_unique<TAliasList>(editor.Project()))
{
    setObjectName(QStringLiteral("FormSeznamPrezdivek"));
    setWindowTitle(toUnicode(kCaption));
    auto* rows = new QWidget;
    auto* grid = new QGridLayout(rows);
    grid->setColumnStretch(1, 1);
    QPalette unconnected;
    unconnected.setColor(QPalette::Base, QColor::fromRgb(QRgb(kGround)));
    for (const TAliasRow& row : list_->rows) {
        // r is the row's index in list_->rows, labels_ and edits_ alike.
        const int r = int(labels_.size());
        auto* label = new QLabel(toUnicode(row.caption));
        // A row with no text set shows an empty field.
        auto* edit = new QLineEdit(row.filled ? toUnicode(row.text) : QString());
        edit->setReadOnly(row.readOnly);
        if (!row.connected)
            edit->setPalette(unconnected);
        label->setBuddy(edit);
        grid->addWidget(label, r, 0, Qt::AlignRight);
        grid->addWidget(edit, r, 1);
        labels_.push_back(label);
        edits_.push_back(edit);
    }
    // The stretch below the last row keeps the rows at the top.
    grid->setRowStretch(int(labels_.size()), 1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(rows);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* confirm = buttons->addButton(toUnicode(kConfirm), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("Potvrdit"));
    confirm->setDefault(true);
    connect(confirm, &QPushButton::clicked, this, &TFormSeznamPrezdivek::Confirm);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons);
    tell = [this](const QString& text) { QMessageBox::warning(this, toUnicode(kCaption), text); };
    resize(360, 420);
}

TFormSeznamPrezdivek::~TFormSeznamPrezdivek() = default;

void TFormSeznamPrezdivek::Confirm()
{
    // One step of the history (nothing is recorded online).
    editor_.Finish();
    TEditHistory& history = editor_.History();
    history.Begin(std::string(kCaption));
    // A failing row does not stop the loop. Every other row is still applied within the same
    // history step, and the dialog stays open.
    bool stored = true;
    for (std::size_t i = 0; i < list_->rows.size(); ++i) {
        const TAliasRow& row = list_->rows[i];
        const std::string text = fromUnicode(edits_[i]->text());
        try {
            list_->Apply(i, text);
        } catch (const Error& e) {
            stored = false;
            // For an item row the message names the alias, the error and the text entered; other
            // rows give the error alone.
            const std::string message = row.item ? row.alias + std::string(kBadValue) + e.message() + "):" + text
                                                 : e.message();
            // With tell cleared, a failure is not shown, yet the dialog still stays open.
            if (tell)
                tell(toUnicode(message));
        }
    }
    history.End();
    if (stored)
        accept();
}

} // namespace qx
