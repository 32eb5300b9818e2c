#pragma once

#include "fake_audio_component.h"
#include "path_text.h"
#include "scripted_alerts.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"

#include "services/storage_service.h"
#include "ui/controllers/player_controller.h"
#include "ui/pages/player_page.h"
#include "ui/pages/slot_area.h"
#include "ui/tessilo_app.h"
#include "ui/widgets/slot_panel.h"

#include <tarnel/tarnel.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace orvanta::test {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Delivers queued calls (audio events, the start of the restoration) and whatever
// they queue in turn.
inline void flush()
{
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents();
}

// The player page as the program builds it: the shell with the page as its home, on
// real storage in a temp folder, with the fake audio component and scripted dialogs.
class PlayerPageTest : public testing::Test {
public:
    void SetUp() override
    {
        storage.initialize(qstr(dir / "documents"));
    }

    void TearDown() override { app.reset(); }

    // Builds the shell and the page; `show` also starts the restoration of the slots.
    void makePage(bool show = true, QSize size = {1280, 800})
    {
        app = std::make_unique<TessiloApp>([this] {
            page = new PlayerPage(storage, dialogs, alerts, [this] { return makeAudioComponent(); });
            return page;
        });
        app->resize(size);
        if (show) {
            app->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
            flush();
        }
    }

    PlayerController& controller() const { return page->controller(); }

    // Audio files (not really audio) in a folder of the temp dir.
    QString writeFolder(const QStringList& names, const std::string& folder = "music")
    {
        for (const QString& name : names)
            dir.write(folder + "/" + name.toStdString(), "not really audio");
        return qstr(dir / folder);
    }

    // Fills the slot with a folder through its panel's button.
    void fillFolderSlot(int slot, const QStringList& names, const std::string& folder = "music")
    {
        dialogs.answer(writeFolder(names, folder));
        click(page->slotArea()->panel(slot)->pickDirectoryButton());
    }

    // Scrolls the page to the widget, as the user does below the fold, and clicks it
    // (at `at`, its centre by default).
    void click(QWidget* widget, std::optional<QPoint> at = std::nullopt)
    {
        page->scrollArea()->ensureWidgetVisible(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.value_or(widget->rect().center()));
    }

    // Slot 1 holds one track, loaded, with its events delivered.
    TrackItemPtr loadOneTrack(std::optional<microseconds> length = seconds(185))
    {
        fillFolderSlot(1, {QStringLiteral("song.mp3")});
        const TrackItemPtr track = controller().slotStates().at(1)->tracks.at(0);
        audio->setDurationFor(track->path, length);
        controller().selectTrack(0, 1);
        flush();
        audio->calls.clear();
        return track;
    }

    TempDir dir;
    tarnel::TarnelImpl store;
    StorageService storage{store};
    ScriptedDialogs dialogs;
    ScriptedAlerts alerts;
    FakeAudioComponent* audio = nullptr;
    int audioDisposals = 0;
    // Runs inside the audio component's dispose, while the page is going away.
    std::function<void()> whileDisposingAudio;
    std::unique_ptr<TessiloApp> app;
    PlayerPage* page = nullptr;

private:
    std::unique_ptr<AudioComponent> makeAudioComponent()
    {
        auto component = std::make_unique<FakeAudioComponent>();
        audio = component.get();
        QObject::connect(component.get(), &AudioComponent::stateChanged, [this](PlayerState state) {
            if (state != PlayerState::disposed)
                return;
            ++audioDisposals;
            if (whileDisposingAudio)
                whileDisposingAudio();
        });
        return component;
    }
};

}  // namespace orvanta::test
