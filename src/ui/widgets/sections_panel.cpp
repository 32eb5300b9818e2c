/*
 * Builds the sections panel and passes the user's wishes to save, pick, rename or delete on to the
 * handlers, without changing a section itself. Changes come back through setSections() and
 * setLoop(), which feed the model and then call showCurrent() to bring highlight and buttons into
 * line. The list speaks in rows and the handlers in names; askForRow() translates for picking and
 * deleting.
 */
#include "ui/widgets/sections_panel.h"

#include "ui/theme.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/section_list_model.h"
#include "ui/widgets/section_list_view.h"
#include "utils/guard.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int kTopGap = 12;
constexpr int kGap = 8;
constexpr int kNameFieldWidth = 200;
// Long enough for any name a musician gives a passage, short enough for one row.
constexpr int kMaxNameLength = 80;

}  // namespace

SectionsPanel::SectionsPanel(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kTopGap, 0, 0);
    column->setSpacing(kGap);

    auto* title = new QLabel(QStringLiteral("Abschnitte"), this);
    setTextRole(title, TextRole::titleMedium);
    column->addWidget(title);
    // The list does not exist yet at this point; the row's buttons read list_ only when clicked.
    column->addWidget(buildActionRow());

    model_ = new SectionListModel(this);
    // Without a handler the answer is false, which the model treats as a refused name.
    model_->setOnRename([this](const QString& name, const QString& newName) {
        return handlers_.onRename && handlers_.onRename(name, newName);
    });
    list_ = new SectionListView(this);
    list_->setModel(model_);
    // With a fixed vertical policy the list is exactly as high as its sizeHint(), which follows
    // the number of rows.
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // handlers_ is read at each call, so handlers set after construction take effect.
    list_->setOnPick([this](int row) { askForRow(row, handlers_.onPick); });
    list_->setOnDelete([this](int row) { askForRow(row, handlers_.onDelete); });
    // Must come after setModel(), which gives the view a new selection model.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showActions(); });
    column->addWidget(list_);

    emptyHint_ = new QLabel(QStringLiteral("Noch keine Abschnitte: A und B setzen, dann „Abschnitt speichern“."), this);
    emptyHint_->setWordWrap(true);
    setTextRole(emptyHint_, TextRole::bodyMuted);
    column->addWidget(emptyHint_);

    // Comes last because it touches the name field, list, hint and buttons; it leaves the hint
    // showing and both row buttons disabled.
    setSections({});
}

QWidget* SectionsPanel::buildActionRow()
{
    auto* row = new QWidget(this);
    auto* flow = new FlowLayout(kGap, kGap, row);

    name_ = new QLineEdit(row);
    name_->setAccessibleName(QStringLiteral("Name des Abschnitts"));
    name_->setMaxLength(kMaxNameLength);
    name_->setFixedWidth(kNameFieldWidth);
    connect(name_, &QLineEdit::returnPressed, this, [this] { guarded([this] { save(); }); });
    flow->addWidget(name_);

    save_ = new QPushButton(QStringLiteral("Abschnitt speichern"), row);
    connect(save_, &QPushButton::clicked, this, [this] { guarded([this] { save(); }); });
    flow->addWidget(save_);

    rename_ = new QPushButton(QStringLiteral("Umbenennen"), row);
    rename_->setToolTip(QStringLiteral("F2 in der Liste"));
    connect(rename_, &QPushButton::clicked, this, [this] { list_->renameCurrent(); });
    flow->addWidget(rename_);

    delete_ = new QPushButton(QStringLiteral("Löschen"), row);
    delete_->setToolTip(QStringLiteral("Entf in der Liste"));
    // With nothing highlighted the row is -1, which askForRow() turns away.
    connect(delete_, &QPushButton::clicked, this,
            [this] { askForRow(list_->currentIndex().row(), handlers_.onDelete); });
    flow->addWidget(delete_);
    return row;
}

void SectionsPanel::setSections(const SectionList& sections)
{
    model_->setSections(sections);
    // The proposal is only a placeholder: if nothing is typed, save() hands over an empty name,
    // not this text.
    name_->setPlaceholderText(proposedSectionName(sections));
    const bool empty = sections.empty();
    list_->setVisible(!empty);
    emptyHint_->setVisible(empty);
    // The row count may have changed, so the layout has to ask for the list's height again.
    list_->updateGeometry();
    showCurrent();
}

void SectionsPanel::setLoop(TrackLoopPtr loop)
{
    model_->setLoop(std::move(loop));
    showCurrent();
}

void SectionsPanel::save()
{
    if (!isEnabled() || !handlers_.onSave)
        return;
    handlers_.onSave(name_->text());
    // Not reached if the handler throws, so the typed name then stays in the field.
    name_->clear();
}

void SectionsPanel::askForRow(int row, const std::function<void(const QString&)>& handler)
{
    const SectionList& sections = model_->sections();
    if (!handler || row < 0 || row >= static_cast<int>(sections.size()))
        return;
    // The handler may change the list: it gets a name of its own.
    const QString name = sections[static_cast<std::size_t>(row)].name;
    guarded([&] { handler(name); });
}

void SectionsPanel::showCurrent()
{
    const int row = model_->currentLoopRow();
    // A highlight the user moved stays while the loop is none of the sections.
    if (row >= 0 && !list_->isRenaming())
        list_->setCurrentIndex(model_->index(row));
    // Needed even without a move: a model reset drops the current row without emitting
    // currentChanged, which would leave the buttons enabled.
    showActions();
}

void SectionsPanel::showActions()
{
    const bool highlighted = list_->currentIndex().isValid();
    rename_->setEnabled(highlighted);
    delete_->setEnabled(highlighted);
}

}  // namespace orvanta
