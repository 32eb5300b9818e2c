#include "ui/widgets/slot_panel.h"

#include "ui/theme.h"
#include "ui/widgets/drop_overlay.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/slot_track_list.h"
#include "utils/guard.h"

#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int kInset = 12;
constexpr int kGap = 8;
constexpr int kButtonSpacing = 8;
constexpr int kListBorder = 1;

// The files and folders of this computer that a drag carries; empty when it carries
// anything else as well (web links, text), which is not ours to take.
QStringList localPaths(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return {};
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        // A folder's URL may end in a separator; the folder's own name labels the slot.
        paths << QDir::cleanPath(url.toLocalFile());
    }
    return paths;
}

// What is dropped is only read: it is taken as a copy (or a link), never as a move that
// would have the source delete its files. False when the drag offers neither.
bool takeWithoutMoving(QDropEvent* event)
{
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event->possibleActions().testFlag(action)) {
            event->setDropAction(action);
            event->accept();
            return true;
        }
    }
    return false;
}

}  // namespace

SlotPanel::SlotPanel(int slot, QWidget* parent) : QFrame(parent), slot_(slot)
{
    setSurfaceRole(this, SurfaceRole::card);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(kGap);

    auto* title = new QLabel(QStringLiteral("Slot %1").arg(slot), this);
    setTextRole(title, TextRole::titleMedium);
    column->addWidget(title);

    auto* buttons = new QWidget(this);
    auto* buttonRow = new FlowLayout(kButtonSpacing, kButtonSpacing, buttons);
    pickDirectory_ = addButton(QStringLiteral("Verzeichnis wählen"), buttonRow, &SlotPanelCallbacks::onPickDirectory);
    pickFiles_ = addButton(QStringLiteral("Dateien wählen"), buttonRow, &SlotPanelCallbacks::onPickFiles);
    reload_ = addButton(QStringLiteral("Neu einlesen"), buttonRow, &SlotPanelCallbacks::onReload);
    column->addWidget(buttons);

    label_ = new ElidedLabel(QString(), this);
    setTextRole(label_, TextRole::bodyMuted);
    column->addWidget(label_);

    auto* listFrame = new QFrame(this);
    setSurfaceRole(listFrame, SurfaceRole::listFrame);
    listFrame->setFixedHeight(kListHeight);
    auto* frameLayout = new QVBoxLayout(listFrame);
    frameLayout->setContentsMargins(kListBorder, kListBorder, kListBorder, kListBorder);
    list_ = new SlotTrackList(slot, listFrame);
    frameLayout->addWidget(list_);
    column->addWidget(listFrame);

    dropOverlay_ = new DropOverlay(this);

    list_->setOnSelectTrack([this](int row) {
        if (callbacks_.onSelectTrack)
            callbacks_.onSelectTrack(row);
    });
    list_->setOnHighlightTrack([this](int row) {
        if (callbacks_.onHighlightTrack)
            callbacks_.onHighlightTrack(row);
    });
    list_->setOnActivate([this] {
        if (callbacks_.onActivate)
            callbacks_.onActivate();
    });
    setSlotState(nullptr);
}

QPushButton* SlotPanel::addButton(const QString& text, QLayout* row,
                                  std::function<void()> SlotPanelCallbacks::*handler)
{
    auto* button = new QPushButton(text, row->parentWidget());
    setButtonRole(button, ButtonRole::tonal);
    row->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, handler] {
        guarded([&] {
            if (callbacks_.*handler)
                (callbacks_.*handler)();
        });
    });
    return button;
}

void SlotPanel::setSlotState(SlotStatePtr state)
{
    state_ = state ? std::move(state) : SlotState::make(SlotSource::empty(slot_), {}, std::nullopt);
    label_->setText(state_->source->label);
    list_->showTracks(state_->tracks, state_->selectedIndex);
    updateButtons();
}

void SlotPanel::setCallbacks(SlotPanelCallbacks callbacks)
{
    callbacks_ = std::move(callbacks);
    setAcceptDrops(callbacks_.onJudgeDrop && callbacks_.onDrop);
    updateButtons();
}

void SlotPanel::dragEnterEvent(QDragEnterEvent* event)
{
    const QStringList paths = localPaths(event->mimeData());
    // Not taken, the pointer shows that nothing can be dropped here. A refused drop
    // is taken, though: letting it go tells why in the banner.
    if (paths.isEmpty() || !acceptDrops() || !takeWithoutMoving(event))
        return;
    guarded([&] {
        const std::optional<QString> refusal = callbacks_.onJudgeDrop(paths);
        if (refusal)
            dropOverlay_->showVerdict(DropOverlay::Verdict::refused, *refusal);
        else
            dropOverlay_->showVerdict(DropOverlay::Verdict::accepted,
                                      QStringLiteral("Loslassen, um Slot %1 zu füllen").arg(slot_));
    });
}

void SlotPanel::dragMoveEvent(QDragMoveEvent* event)
{
    // Modifier keys pressed on the way may propose a move; the drop stays a copy.
    if (dropOverlay_->verdict() != DropOverlay::Verdict::none)
        takeWithoutMoving(event);
}

void SlotPanel::dragLeaveEvent(QDragLeaveEvent* event)
{
    dropOverlay_->clear();
    QFrame::dragLeaveEvent(event);
}

void SlotPanel::dropEvent(QDropEvent* event)
{
    dropOverlay_->clear();
    const QStringList paths = localPaths(event->mimeData());
    if (paths.isEmpty() || !acceptDrops() || !takeWithoutMoving(event))
        return;
    guarded([&] { callbacks_.onDrop(paths); });
}

void SlotPanel::updateButtons()
{
    const SlotSource& source = *state_->source;
    pickDirectory_->setEnabled(static_cast<bool>(callbacks_.onPickDirectory));
    pickFiles_->setEnabled(static_cast<bool>(callbacks_.onPickFiles));
    reload_->setEnabled(callbacks_.onReload && source.mode == SlotMode::directory && source.folderPath.has_value());
}

}  // namespace orvanta
