/*
 * Checks the selection rules of a slot's state. The selected index is stored as given, without a
 * check against the list; selectedTrack() does the range check when it is asked and gives null for
 * an index that is missing or does not fit.
 */
#include "services/picked_library.h"
#include "ui/controllers/slot_state.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// Each track gets its own name and key, t0.mp3, t1.mp3 and so on.
TrackList tracks(int count)
{
    TrackList list;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("t%1.mp3").arg(i);
        list.append(makeTrackItem(1, "/m/" + name, name, "fs:1:" + name));
    }
    return list;
}

SlotStatePtr state(int trackCount, std::optional<int> selected)
{
    return SlotState::make(SlotSource::empty(1), tracks(trackCount), selected);
}

TEST(SlotState, SelectedTrackOnlyForIndicesInRange)
{
    struct Case {
        int count;
        std::optional<int> index;
        bool present;
    };
    const Case cases[] = {{5, 0, true}, {5, 4, true}, {5, 5, false}, {5, -1, false}, {5, std::nullopt, false},
                          {0, 0, false}};
    for (const Case& c : cases) {
        const SlotStatePtr s = state(c.count, c.index);
        // The -99 only labels a missing index in the failure message; -1 would be confused with
        // the case that really passes -1.
        EXPECT_EQ(s->selectedTrack() != nullptr, c.present) << c.count << " tracks, index " << c.index.value_or(-99);
        if (c.present) {
            EXPECT_EQ(s->selectedTrack(), s->tracks.at(*c.index));
        }
    }
}

TEST(SlotState, CopyWithSelectionRules)
{
    const SlotStatePtr s = state(3, 1);
    EXPECT_EQ(s->copyWith()->selectedIndex, 1);
    EXPECT_EQ(s->copyWith(2)->selectedIndex, 2);
    // The third argument clears the selection and wins over the index 2 given beside it. It is
    // needed because nullopt as the first argument means keep the index.
    EXPECT_EQ(s->copyWith(2, std::nullopt, true)->selectedIndex, std::nullopt);
    EXPECT_EQ(s->copyWith()->source, s->source);
}

TEST(SlotState, NewTracksKeepAnIndexThatNoLongerFits)
{
    const SlotStatePtr s = state(3, 2);
    // Index 2 survives although the new list has only index 0, so the selection reads as null and
    // does not jump to another track.
    const SlotStatePtr shorter = s->copyWith(std::nullopt, tracks(1));
    EXPECT_EQ(shorter->selectedIndex, 2);
    EXPECT_EQ(shorter->selectedTrack(), nullptr);
    EXPECT_EQ(shorter->tracks.size(), 1);
}

TEST(PickedLibrary, HoldsSourceAndTracks)
{
    const PickedLibrary picked{SlotSource::empty(2), tracks(2)};
    EXPECT_EQ(picked.source->slot, 2);
    EXPECT_EQ(picked.tracks.size(), 2);
}

}  // namespace
}  // namespace orvanta
