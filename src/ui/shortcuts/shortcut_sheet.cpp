/*
 * Builds the overview dialog of the keys from the shortcut table and the widget hints. From top to
 * bottom it holds a title, a grid of the shortcuts, a note on text fields and a grid of the hints.
 * The dialog is opened without blocking and deletes itself when closed.
 */
#include "ui/shortcuts/shortcut_sheet.h"

#include "ui/theme.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int kInset = 24;
constexpr int kRowGap = 6;
constexpr int kColumnGap = 24;
constexpr int kSectionGap = 16;

void addLine(QGridLayout& grid, const QString& keys, const QString& description)
{
    // A new grid already counts one row, so the first line lands in row 1, the next in row 2, and
    // row 0 stays empty.
    const int line = grid.rowCount();
    // The labels start without a parent; the grid, already part of the sheet's layout, hands them
    // to the sheet.
    auto* key = new QLabel(keys);
    setTextRole(key, TextRole::titleMedium);
    grid.addWidget(key, line, 0);
    grid.addWidget(new QLabel(description), line, 1);
}

QGridLayout* addGrid(QVBoxLayout& column)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(kColumnGap);
    grid->setVerticalSpacing(kRowGap);
    grid->setColumnStretch(1, 1);
    column.addLayout(grid);
    return grid;
}

}  // namespace

QDialog* openShortcutSheet(QWidget* parent, const std::vector<Shortcut>& shortcuts, const std::vector<KeyHint>& hints)
{
    auto* sheet = new QDialog(parent);
    // The returned pointer is valid only until the sheet closes. ShortcutDispatcher keeps it in a
    // QPointer, which then turns null, so its next call opens a new sheet.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(QStringLiteral("Tastenkürzel"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(kSectionGap);

    auto* title = new QLabel(QStringLiteral("Tastenkürzel"), sheet);
    setTextRole(title, TextRole::titleLarge);
    column->addWidget(title);

    QGridLayout* everywhere = addGrid(*column);
    for (const Shortcut& shortcut : shortcuts)
        addLine(*everywhere, shortcut.keyText, shortcut.description);

    // The exceptions come from the table's scopes, in table order, so the note follows when a
    // scope changes. Two such keys "F1" and "F2" would give "Außer F1, F2 wirken sie nicht".
    QStringList alsoInFields;
    for (const Shortcut& shortcut : shortcuts) {
        if (shortcut.scope == ShortcutScope::everywhere)
            alsoInFields << shortcut.keyText;
    }
    auto* note = new QLabel(QStringLiteral("Außer %1 wirken sie nicht, solange ein Eingabefeld den Fokus hat.")
                                .arg(alsoInFields.join(QStringLiteral(", "))),
                            sheet);
    setTextRole(note, TextRole::bodyMuted);
    note->setWordWrap(true);
    column->addWidget(note);

    QGridLayout* inWidgets = addGrid(*column);
    for (const KeyHint& hint : hints)
        addLine(*inWidgets, hint.keyText, hint.description);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, sheet);
    QObject::connect(buttons, &QDialogButtonBox::accepted, sheet, &QDialog::accept);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    column->addWidget(buttons);

    // Returns at once, unlike exec, which is why the sheet has to live on the heap.
    sheet->open();
    return sheet;
}

}  // namespace orvanta
