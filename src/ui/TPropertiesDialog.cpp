/*
 * Edits an element's properties through a TElementProperties model. fill builds a fresh model from
 * the element and turns each shown page into a table tab with name, value, alias and two radio
 * columns choosing the upper and lower item. Apply writes each row back into the model by item
 * name, hands the model to the sheet editor and rebuilds the tables, keeping the shown tab.
 * Confirm applies and closes; Cancel closes without applying.
 */
#include "TPropertiesDialog.h"

#include "Cp1250.h"
#include "TGrafPrvek.h"
#include "TSheetEditor.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx {

namespace {

// Columns is the column count (5), used to size each table.
enum Column { Name, Value, Alias, Upper, Lower, Columns };

QString text(std::string_view s) { return toUnicode(std::string(s)); }

// The row's item name: the label without its " :".
std::string itemName(const TElementProperties::Row& row)
{
    // Example: "Delay :" becomes "Delay"; a label without the suffix stays as it is.
    std::string name = row.label;
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, " :") == 0)
        name.resize(name.size() - 2);
    return name;
}

QLineEdit* edit(const std::string& value, bool enabled)
{
    auto* e = new QLineEdit(toUnicode(value));
    e->setEnabled(enabled);
    // Frameless so the edit fits its table cell; disabled when the row's value or alias cannot be
    // changed.
    e->setFrame(false);
    return e;
}

} // namespace

TPropertiesDialog::TPropertiesDialog(TSheetEditor& editor, TGrafPrvek& element, QWidget* parent)
    : QDialog(parent), editor_(editor), element_(element)
{
    setObjectName(QStringLiteral("VlastnostiPrvku"));
    pages_ = new QTabWidget(this);
    // Each group is shared by all pages, so one upper and one lower button can be checked across
    // every table.
    upper_ = new QButtonGroup(this);
    lower_ = new QButtonGroup(this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* confirm = buttons->addButton(text(kButtonConfirm), QDialogButtonBox::AcceptRole);
    buttons->addButton(text(kButtonCancel), QDialogButtonBox::RejectRole);
    QPushButton* apply = buttons->addButton(text(kButtonApply), QDialogButtonBox::ApplyRole);
    confirm->setDefault(true);
    confirm->setObjectName(QStringLiteral("Potvrdit"));
    apply->setObjectName(QStringLiteral("Aplikuj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Apply leaves the dialog open, unlike Confirm.
    connect(apply, &QPushButton::clicked, this, &TPropertiesDialog::Apply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);
    resize(560, 360);
    fill();
}

TPropertiesDialog::~TPropertiesDialog() = default;

void TPropertiesDialog::fill()
{
    // A new model each time, so the tables show the element as the editor left it.
    model_ = std::make_unique<TElementProperties>(element_);
    setWindowTitle(toUnicode(model_->Caption()));
    // Read before the tabs are removed, because removing them changes the current index.
    const int shown = pages_->currentIndex();
    while (pages_->count() > 0) {
        QWidget* w = pages_->widget(0);
        pages_->removeTab(0);
        delete w;
    }
    // The radio buttons leave their groups here; the buttons themselves go with their deleted
    // tables.
    for (QAbstractButton* b : upper_->buttons())
        upper_->removeButton(b);
    for (QAbstractButton* b : lower_->buttons())
        lower_->removeButton(b);
    // Pages not shown keep a null slot, which Apply skips; tables_ is indexed by page number, not
    // tab index.
    tables_ = {};
    for (int p = 0; p < 3; ++p) {
        const auto page = TElementProperties::Page(p);
        if (!model_->PageShown(page))
            continue;
        const auto& rows = model_->Rows(page);
        auto* table = new QTableWidget(int(rows.size()), Columns);
        table->setHorizontalHeaderLabels({ text(kColumnName), text(kColumnValue), text(kColumnAlias),
                                           text(kColumnUpper), text(kColumnLower) });
        table->verticalHeader()->setVisible(false);
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->verticalHeader()->setDefaultSectionSize(TElementProperties::kRowHeight);
        table->horizontalHeader()->setStretchLastSection(false);
        table->setColumnWidth(Name, 140);
        table->setColumnWidth(Value, 140);
        table->setColumnWidth(Alias, 140);
        table->setColumnWidth(Upper, 50);
        table->setColumnWidth(Lower, 50);
        for (int r = 0; r < int(rows.size()); ++r) {
            const auto& row = rows[size_t(r)];
            auto* name = new QTableWidgetItem(toUnicode(row.label));
            name->setFlags(Qt::ItemIsEnabled);
            table->setItem(r, Name, name);
            table->setCellWidget(r, Value, edit(row.value, row.valueEnabled));
            table->setCellWidget(r, Alias, edit(row.alias, row.aliasEnabled));
            auto* up = new QRadioButton;
            auto* down = new QRadioButton;
            // The radio is checked when the row's item is the model's current upper or lower
            // choice.
            up->setChecked(row.item == model_->Upper());
            down->setChecked(row.item == model_->Lower());
            upper_->addButton(up);
            lower_->addButton(down);
            table->setCellWidget(r, Upper, up);
            table->setCellWidget(r, Lower, down);
        }
        tables_[size_t(p)] = table;
        pages_->addTab(table, text(TElementProperties::kPages[size_t(p)]));
    }
    if (shown >= 0 && shown < pages_->count())
        pages_->setCurrentIndex(shown);
}

void TPropertiesDialog::Apply()
{
    for (int p = 0; p < 3; ++p) {
        QTableWidget* table = tables_[size_t(p)];
        if (!table)
            continue;
        // Table row r is model row r, because fill built the table from the same model.
        const auto rows = model_->Rows(TElementProperties::Page(p));
        for (int r = 0; r < int(rows.size()); ++r) {
            const std::string name = itemName(rows[size_t(r)]);
            // The casts depend on fill having put edits in the Value and Alias cells and radio
            // buttons in the Upper and Lower cells.
            model_->SetValue(name, fromUnicode(static_cast<QLineEdit*>(table->cellWidget(r, Value))->text()));
            model_->SetAlias(name, fromUnicode(static_cast<QLineEdit*>(table->cellWidget(r, Alias))->text()));
            if (static_cast<QRadioButton*>(table->cellWidget(r, Upper))->isChecked())
                model_->ChooseUpper(name);
            if (static_cast<QRadioButton*>(table->cellWidget(r, Lower))->isChecked())
                model_->ChooseLower(name);
        }
    }
    editor_.ApplyProperties(*model_);
    // Rebuilding after the editor applied shows the values as they were stored.
    fill();
}

void TPropertiesDialog::accept()
{
    // Confirm applies first, so closing never loses the edits.
    Apply();
    QDialog::accept();
}

} // namespace qx
