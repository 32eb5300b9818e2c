/*
 * Drives the tempo row of a player page with mouse and key events and checks that the controller's
 * setting and the widgets agree after each. Speed is a factor shown as a percentage, while pitch
 * counts semitones and is split over a semitone box and a cent box. The tests build the page first
 * and load a track before giving input, since the controls stay disabled without one.
 */
#include "player_page_fixture.h"

#include "ui/widgets/tempo_row.h"

#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

namespace orvanta::test {
namespace {

std::vector<QWidget*> tempoControls(const TempoRow& row)
{
    return {row.slider(),      row.slowerButton(), row.fasterButton(),  row.speedResetButton(),
            row.semitoneBox(), row.centBox(),      row.pitchResetButton()};
}

TEST_F(PlayerPageTest, TheTempoRowWaitsForATrackAndShowsItsSetting)
{
    makePage();
    TempoRow& row = *page->tempoRow();
    for (QWidget* control : tempoControls(row))
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_EQ(row.speedLabel()->text(), QStringLiteral("100 %"));

    const TrackItemPtr track = loadOneTrack();
    // Stored before the selection, so that selecting the track brings the setting into the row.
    // The pitch of -2.5 splits into -2 semitones and -50 cents, both parts keeping the sign.
    storage.saveTrackTempo(track->key, {0.75, -2.5});
    controller().selectTrack(0, 1);
    for (QWidget* control : tempoControls(row))
        EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_EQ(row.slider()->value(), 75);
    EXPECT_EQ(row.speedLabel()->text(), QStringLiteral("75 %"));
    EXPECT_EQ(row.semitoneBox()->text(), QStringLiteral("\u22122 Halbtöne"));
    EXPECT_EQ(row.centBox()->text(), QStringLiteral("\u221250 Cent"));
}

// Mouse and keyboard each reach the controller; the row then shows what it made of it.
TEST_F(PlayerPageTest, TheTempoRowAsksTheControllerByMouseAndKeyboard)
{
    makePage();
    loadOneTrack();
    TempoRow& row = *page->tempoRow();
    struct Case {
        const char* name;
        std::function<void()> act;
        TempoSetting expected;
    };
    // The cases run in order on one page, each starting from what the one before left: 0.95 plus
    // two steps of 0.05 gives 1.05, and 1 semitone less 30 typed cents gives 0.7. Moving or
    // dropping a case changes the later expectations.
    const Case cases[] = {
        {"−5 %", [&] { QTest::mouseClick(row.slowerButton(), Qt::LeftButton); }, {0.95, 0.0}},
        {"+5 % twice", [&] { QTest::mouseClick(row.fasterButton(), Qt::LeftButton);
                             QTest::mouseClick(row.fasterButton(), Qt::LeftButton); }, {1.05, 0.0}},
        // The arrow keys seek window-wide, also on the focused slider; its page keys remain.
        {"page up on the slider", [&] { row.slider()->setFocus(); QTest::keyClick(row.slider(), Qt::Key_PageUp); },
         {1.10, 0.0}},
        {"page down on the slider", [&] { QTest::keyClick(row.slider(), Qt::Key_PageDown); }, {1.05, 0.0}},
        {"double-click on the slider", [&] { QTest::mouseDClick(row.slider(), Qt::LeftButton); }, {1.0, 0.0}},
        {"a semitone up", [&] { QTest::keyClick(row.semitoneBox(), Qt::Key_Up); }, {1.0, 1.0}},
        {"cents typed", [&] {
             row.centBox()->selectAll();
             QTest::keyClicks(row.centBox(), "-30");
             QTest::keyClick(row.centBox(), Qt::Key_Return);
         }, {1.0, 0.7}},
        {"tempo reset", [&] { QTest::keyClick(row.slider(), Qt::Key_PageDown);
                              QTest::mouseClick(row.speedResetButton(), Qt::LeftButton); }, {1.0, 0.7}},
        {"pitch reset", [&] { QTest::mouseClick(row.pitchResetButton(), Qt::LeftButton); }, {1.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(controller().tempo.value(), c.expected);
        // Rounded because the product need not be whole: 1.10 * 100 gives 110.00000000000001 as a
        // double.
        EXPECT_EQ(row.slider()->value(), std::lround(c.expected.speed * 100));
    }
}

TEST_F(PlayerPageTest, ACentBeyondTheOctaveSnapsBackToWhatPlays)
{
    makePage();
    loadOneTrack();
    controller().setPitch(12.0);
    TempoRow& row = *page->tempoRow();
    // One cent more would be 12.01. The pitch ends where it was, yet the box must still drop the
    // cent it was given.
    QTest::keyClick(row.centBox(), Qt::Key_Up);
    EXPECT_EQ(controller().tempo.value().pitch, 12.0);
    EXPECT_EQ(row.centBox()->value(), 0);
    EXPECT_EQ(row.semitoneBox()->value(), 12);
}

}  // namespace
}  // namespace orvanta::test
