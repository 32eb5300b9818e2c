/*
 * Checks how a slot's source is built from a stored FieldMap and written back to one. Entries the
 * map lacks take the values of an empty slot, an entry of the wrong kind throws a TypeError, and
 * an unknown mode name becomes none without an error. The entries are read independently of each
 * other, so a mode does not discard paths that do not suit it.
 */
#include "models/slot_source.h"
#include "models/type_error.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// An empty source still carries its slot number, so the caller has to say which one it expects.
void expectEmpty(const SlotSource& source, int slot)
{
    EXPECT_EQ(source.slot, slot);
    EXPECT_EQ(source.mode, SlotMode::none);
    EXPECT_EQ(source.label, "[Leer]");
    EXPECT_FALSE(source.folderPath.has_value());
    EXPECT_TRUE(source.filePaths.isEmpty());
}

TEST(SlotMode, NamesAndPrintableForms)
{
    EXPECT_EQ(slotModeName(SlotMode::none), "none");
    EXPECT_EQ(slotModeName(SlotMode::directory), "directory");
    EXPECT_EQ(slotModeName(SlotMode::files), "files");
    EXPECT_EQ(slotModePrintable(SlotMode::directory), "SlotMode.directory");
}

TEST(SlotSource, EmptyAndNoMapAreTheSame)
{
    expectEmpty(*SlotSource::empty(3), 3);
    expectEmpty(*SlotSource::fromMap(3, std::nullopt), 3);
}

TEST(SlotSource, MapFormOrderAndKinds)
{
    const SlotSourcePtr source = SlotSource::make(2, SlotMode::directory, "[Ordner] Musik", QString("/m/Musik"), {});
    const FieldMap map = source->toMap();
    const FieldMap expected{
        {"mode", "directory"}, {"folderPath", "/m/Musik"}, {"label", "[Ordner] Musik"}, {"filePaths", QStringList{}}};
    EXPECT_EQ(map, expected);
    // FieldMap is indexed by position, so map[3] is the filePaths entry only while toMap() keeps
    // the order listed above.
    EXPECT_TRUE(map[3].second.is<QStringList>()) << "an empty path list is still a list of texts";

    const FieldMap emptyMap = SlotSource::empty(1)->toMap();
    // A missing folder is written as an explicit null at position 1 instead of being left out,
    // which keeps the later positions the same.
    EXPECT_TRUE(emptyMap[1].second.isNull());
}

TEST(SlotSource, RoundTrip)
{
    const SlotSourcePtr source =
        SlotSource::make(1, SlotMode::files, "[Dateien] 2 geladen", std::nullopt, {"/a/x.mp3", "/b/y.wav"});
    const SlotSourcePtr back = SlotSource::fromMap(1, source->toMap());
    EXPECT_EQ(back->slot, 1);
    EXPECT_EQ(back->mode, SlotMode::files);
    EXPECT_EQ(back->label, source->label);
    EXPECT_EQ(back->folderPath, std::nullopt);
    EXPECT_EQ(back->filePaths, source->filePaths);
}

TEST(SlotSource, ModeMatchIsCaseSensitiveAndUnknownGivesNone)
{
    // The capital D is enough to miss the mode. The label is kept all the same, so the result is
    // not simply an empty source.
    const SlotSourcePtr source = SlotSource::fromMap(2, FieldMap{{"mode", "Directory"}, {"label", "Meins"}});
    EXPECT_EQ(source->slot, 2);
    EXPECT_EQ(source->mode, SlotMode::none);
    EXPECT_EQ(source->label, "Meins");
    EXPECT_FALSE(source->folderPath.has_value());
    EXPECT_TRUE(source->filePaths.isEmpty());
}

TEST(SlotSource, KeepsOnlyTextPathsInOrder)
{
    // The number and the null are skipped, not turned into texts or reported as errors, and the
    // two texts left keep their order.
    const FieldList paths{FieldValue("/a.mp3"), FieldValue(7), FieldValue(), FieldValue("/b.mp3")};
    const SlotSourcePtr source = SlotSource::fromMap(1, FieldMap{{"mode", "files"}, {"filePaths", paths}});
    EXPECT_EQ(source->mode, SlotMode::files);
    EXPECT_EQ(source->filePaths, (QStringList{"/a.mp3", "/b.mp3"}));
    EXPECT_EQ(source->label, "[Leer]");
}

TEST(SlotSource, WrongKindsAreTypeErrors)
{
    // Each map has a single entry, so a throw can come from that entry alone. The last two show
    // that filePaths itself must be a list, even though odd elements inside a list are tolerated.
    const std::vector<FieldMap> bad{
        {{"mode", 1}}, {{"label", true}}, {{"folderPath", 2.0}}, {{"filePaths", "x"}}, {{"filePaths", FieldMap{}}}};
    for (const FieldMap& map : bad)
        EXPECT_THROW(SlotSource::fromMap(1, map), TypeError);
}

TEST(SlotSource, KnownModeKeepsMismatchedFields)
{
    // A directory source without a folder but with file paths is accepted as it stands; code that
    // uses a source cannot infer from the mode which fields are filled.
    const SlotSourcePtr source =
        SlotSource::fromMap(1, FieldMap{{"mode", "directory"}, {"filePaths", QStringList{"/x.mp3"}}});
    EXPECT_EQ(source->mode, SlotMode::directory);
    EXPECT_FALSE(source->folderPath.has_value());
    EXPECT_EQ(source->filePaths, QStringList{"/x.mp3"});
}

}  // namespace
}  // namespace orvanta
