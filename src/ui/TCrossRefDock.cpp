/*
 * Shows the project's cross-reference rows in a filterable table and leads from a row to its
 * object or link. Changed schedules one rebuild for the next turn of the event loop. Refresh
 * rebuilds the rows in references_ and then calls fill, which filters them into shown_ and writes
 * the table. Activate, Watch and the pop-up menu all index shown_, so they find no row while a
 * rebuild is pending.
 */
#include "TCrossRefDock.h"

#include "Cp1250.h"
#include "TGrafPrvek.h"
#include "TOdkaz.h"
#include "TProjekt.h"
#include "TSchema.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qx {

namespace {

// The column order is the order of the cells that fill writes.
const QStringList kColumns = { QStringLiteral("Název"), QStringLiteral("Druh"), QStringLiteral("List"),
                               QStringLiteral("Pozice"), QStringLiteral("Alias"), QStringLiteral("Adresa") };

} // namespace

TCrossRefDock::TCrossRefDock(TProjekt& project, QWidget* parent)
    : QDockWidget(QString::fromUtf8(kTitle), parent), project_(project), references_(project)
{
    setObjectName(QStringLiteral("KrizoveOdkazy"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    filter_ = new QLineEdit(body);
    filter_->setPlaceholderText(QStringLiteral("Filtr"));
    filter_->setClearButtonEnabled(true);
    table_ = new QTableWidget(0, int(kColumns.size()), body);
    table_->setHorizontalHeaderLabels(kColumns);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    // Each row is four pixels taller than the font's line height.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(filter_);
    layout->addWidget(table_);
    setWidget(body);

    connect(filter_, &QLineEdit::textChanged, this, [this] { fill(); });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { Activate(row); });
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int row = table_->rowAt(at.y());
        // The menu is offered only on rows that have a link, the only rows Watch acts on.
        if (row < 0 || row >= int(shown_.size()) || !shown_[size_t(row)]->link)
            return;
        QMenu menu(this);
        connect(menu.addAction(QString::fromUtf8(kWatch)), &QAction::triggered, this, [this, row] { Watch(row); });
        menu.exec(table_->viewport()->mapToGlobal(at));
    });
}

void TCrossRefDock::Changed()
{
    // Emptied at once, because its pointers lead into rows that the rebuild replaces.
    shown_.clear();
    // Several changes made before the event loop runs give one rebuild. A Refresh called in
    // between clears pending_, so the timer then does nothing.
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (pending_)
            Refresh();
    });
}

void TCrossRefDock::Refresh()
{
    pending_ = false;
    references_.Refresh();
    fill();
}

void TCrossRefDock::fill()
{
    // While a rebuild is pending, shown_ stays empty and the table is left as it was.
    if (pending_) {
        shown_.clear();
        return;
    }
    shown_ = references_.Filter(fromUnicode(filter_->text()));
    table_->setRowCount(int(shown_.size()));
    for (size_t i = 0; i < shown_.size(); ++i) {
        const TCrossRow& r = *shown_[i];
        const bool placed = !r.sheetName.empty();
        // The position is written only for rows placed on a sheet, known by a non-empty sheet
        // name.
        const QString cells[] = { toUnicode(r.name),
                                  toUnicode(r.kindText),
                                  toUnicode(r.sheetName),
                                  placed ? QStringLiteral("%1, %2").arg(r.x).arg(r.y) : QString(),
                                  toUnicode(r.alias),
                                  toUnicode(r.addressText) };
        for (int c = 0; c < int(std::size(cells)); ++c)
            table_->setItem(int(i), c, new QTableWidgetItem(cells[c]));
    }
    table_->resizeColumnsToContents();
}

void TCrossRefDock::Activate(int row)
{
    if (row < 0 || row >= int(shown_.size()))
        return;
    const TCrossRow& r = *shown_[size_t(row)];
    // A link row goes to its link. An element row clears its sheet's selection, selects the
    // element and shows the sheet. Any other row does nothing.
    if (r.link) {
        project_.GoTo(*r.link);
    } else if (r.element && r.sheet) {
        r.sheet->ClearSelection();
        r.element->SetSelected(true);
        project_.ShowSheet(r.sheet);
    }
}

void TCrossRefDock::Watch(int row)
{
    // Nothing happens when no watch callback is set.
    if (row >= 0 && row < int(shown_.size()) && shown_[size_t(row)]->link && watch)
        watch(*shown_[size_t(row)]->link);
}

} // namespace qx
