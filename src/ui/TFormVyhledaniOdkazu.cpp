/*
 * Shows a modal dialog for picking a link name. Its editable combo box is filled with the names
 * from the project's link list, and the caller runs exec() and then reads the text back through
 * Name(). Names pass through toUnicode on the way in and fromUnicode on the way out, so outside
 * the widget they stay in the project's byte encoding.
 */
#include "TFormVyhledaniOdkazu.h"

#include "Cp1250.h"
#include "TProjekt.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx {

namespace {

constexpr std::string_view kCaption = "Vyhledání odkazu"_w;
constexpr std::string_view kName = "Název:"_w;
constexpr std::string_view kOk = "OK";
constexpr std::string_view kCancel = "Cancel";

} // namespace

TFormVyhledaniOdkazu::TFormVyhledaniOdkazu(TProjekt& project, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormVyhledaniOdkazu"));
    setWindowTitle(toUnicode(kCaption));
    box_ = new QComboBox(this);
    box_->setObjectName(QStringLiteral("Box"));
    box_->setEditable(true);
    // With NoInsert, a typed name never joins the list; it stays only as the edit text, which is
    // what Name() reads.
    box_->setInsertPolicy(QComboBox::NoInsert);
    // kEntries rows are visible at once, so a longer list scrolls.
    box_->setMaxVisibleItems(kEntries);
    box_->setMinimumWidth(177);
    for (const std::string& name : project.links.FindLinkNames())
        box_->addItem(toUnicode(name));
    // Without clearing both the index and the edit text, a non-empty list would show its first
    // name; the dialog must start empty.
    box_->setCurrentIndex(-1);
    box_->setEditText(QString());
    auto* label = new QLabel(toUnicode(kName), this);
    label->setBuddy(box_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(toUnicode(kOk), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(toUnicode(kCancel), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("OK"));
    cancel->setObjectName(QStringLiteral("Cancel"));
    // As the default button, OK takes Enter pressed in the box, so a typed name is accepted at
    // once.
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(box_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    box_->setFocus();
}

// For an editable box currentText is the edit text, so a typed name and a chosen one come out the
// same way; nothing entered gives an empty string, which NastrojeNajdiOdkaz ignores.
std::string TFormVyhledaniOdkazu::Name() const { return fromUnicode(box_->currentText()); }

} // namespace qx
