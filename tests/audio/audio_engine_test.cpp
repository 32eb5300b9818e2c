#include "platform/audio/audio_engine.h"
#include "engine_rig.h"
#include "fixtures.h"
#include "signal_compare.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test::EngineRig;

QString chirp(std::string_view extension)
{
    return QString::fromStdString(test::fixturePath("chirp." + std::string(extension)).string());
}

TEST(AudioEngine, PlaysEveryFormatToItsEndAndCompletes)
{
    for (const std::string_view extension : test::kAudioFormats) {
        SCOPED_TRACE(extension);
        EngineRig rig;
        rig.engine.setSource(chirp(extension));
        rig.engine.resume();
        const auto played = rig.pullToEnd();
        EXPECT_EQ(played, test::decodeAll(test::fixturePath("chirp." + std::string(extension))));
        ASSERT_TRUE(rig.waitFor("completed"));
        const QStringList events = rig.takeEvents();
        const QString end = QString(events.at(0)).replace("duration", "position");
        EXPECT_EQ(events.mid(events.size() - 3), (QStringList{end, "state completed", "completed"}));
        EXPECT_EQ(rig.engine.state(), PlayerState::completed);
    }
}

}  // namespace
}  // namespace orvanta
