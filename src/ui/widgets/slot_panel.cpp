#include "ui/widgets/slot_panel.h"

#include "ui/theme.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/slot_track_list.h"
#include "utils/guard.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int kInset = 12;
constexpr int kGap = 8;
constexpr int kButtonSpacing = 8;
constexpr int kListBorder = 1;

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
    updateButtons();
}

void SlotPanel::updateButtons()
{
    const SlotSource& source = *state_->source;
    pickDirectory_->setEnabled(static_cast<bool>(callbacks_.onPickDirectory));
    pickFiles_->setEnabled(static_cast<bool>(callbacks_.onPickFiles));
    reload_->setEnabled(callbacks_.onReload && source.mode == SlotMode::directory && source.folderPath.has_value());
}

}  // namespace orvanta
