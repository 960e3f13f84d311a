/*
 * Checks that FrameCache gives back a kept picture only while everything it was drawn from is
 * unchanged. The fixture loads a set of two screens, not-found at index 0 and found at index 1;
 * Cached goes through the cache and Fresh draws the same screen without it. The hit counter tells
 * whether a frame was reused, which equal bytes alone cannot show. The cases change the fields,
 * the rows, the background file or the whole set between two calls, and the last tests cover
 * errors and the size bound.
 */
#include "screens/FrameCache.h"
#include "language/LanguageFiles.h"
#include "screens/Pictures.h"
#include "screens/ScreenError.h"
#include "screens/ScreenFolder.h"
#include "terminal/StandbyRotation.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

// Every case compares the cache's bytes with a rendering by a second renderer that keeps
// nothing: a stale frame shows as a difference.
namespace {

using screens::FrameCache;

const std::string AnswerFields = "[00,ARROZ TIPO 1];[01,5KG];[02,R$];[03,19,90];[04,OFERTA];";
const std::string StandbyFields = "[03,LEIA O];[04,PRODUTO];";

// A background with a black block at the top left, and one with the block at the right:
// the same file size, a different picture.
QImage BlockAt(int x) {
    QImage picture = Picture(Qt::white);
    for (int y = 0; y < 20; ++y) {
        for (int dx = 0; dx < 20; ++dx) {
            picture.setPixel(x + dx, y, qRgb(0, 0, 0));
        }
    }
    return picture;
}

// Moves the file's modification time a whole second on: a change a stat sees on any file
// system, even when the file's size stays the same.
void Touch(const std::string& path) {
    // The new time is based on the file's own, not on the clock, so one call after a rewrite is
    // certain to move it forward.
    const auto then = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, then + std::chrono::seconds(1));
}

// Public members: the change cases below reach them.
class FrameCacheTest : public ::testing::Test {
public:
    void SetUp() override {
        // The pictures and both screen files have to exist before LoadScreenSet reads the folder.
        folder.write("fundo.bmp", BmpBytes(BlockAt(0)));
        folder.write("outro.bmp", BmpBytes(BlockAt(100)));
        WriteFoundScreen("X=30");
        // The not-found screen defines no rows: it gets the defaults, rows 3 and 4 among
        // them, which the standby message moves.
        folder.write(settings.NotFoundScreenFile,
                     "[Arquivo Base]\r\nMSG=" + StandbyFields + "\r\n");
        set.LoadScreenSet(folder.path(), settings);
        ASSERT_EQ(set.count(), 2);
    }

    // The found screen on the fundo.bmp background, row 0 with the given X line.
    void WriteFoundScreen(const std::string& row0X) {
        std::string cfg = "[Arquivo Base]\r\nArquivo=" + folder.telas("fundo.bmp") + "\r\n";
        cfg += "[Texto0]\r\n" + row0X + "\r\nY=2\r\nSize=10\r\n";
        // Rows 1 to 4 stay at Y 12, 24, 36 and 48, so a rewritten file differs from the earlier
        // one in row 0 alone.
        for (int n = 1; n < 5; ++n) {
            cfg += "[Texto" + std::to_string(n) + "]\r\nX=24\r\nY=" + std::to_string(12 * n) +
                   "\r\nSize=8\r\n";
        }
        folder.write(settings.FoundScreenFile, cfg);
    }

    std::string Cached(int screen, const std::string& fields) {
        // Copies the bytes, so a result can still be compared after the cache has replaced or
        // dropped the frame.
        return std::string(cache.Render(renderer, set, screen, fields));
    }
    std::string Fresh(int screen, const std::string& fields) {
        screens::BitmapBuffer buffer{};
        // A renderer of its own draws the expected bytes, so nothing kept by the one under test
        // can affect them. The returned size limits the copy to the bytes that belong to the
        // command.
        const int size = reference.RenderScreen(set, screen, fields, buffer);
        return std::string(buffer.data(), static_cast<std::size_t>(size));
    }

    ScreenFolder folder;
    Settings settings = SettingsOf(language::Portuguese);
    ScreenSet set;
    ScreenRenderer renderer;
    ScreenRenderer reference;
    FrameCache cache;
};

TEST_F(FrameCacheTest, AKeptFrameEqualsAFreshRenderingByteForByte) {
    // In the last case D is written as \x44, because a plain D after \xcd would be read as another
    // hex digit of that escape.
    struct Case {
        const char* name;
        int screen;
        std::string fields;
    } cases[] = {
        {"found screen on a background", 1, AnswerFields},
        {"not-found screen", 0, StandbyFields},
        {"no fields", 1, ""},
        {"byte outside ASCII", 1, "[00,CAF\xc9 MO\xcd\x44O];"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fresh = Fresh(c.screen, c.fields);
        ASSERT_EQ(fresh.size(), static_cast<std::size_t>(screens::BitmapCommandSize));
        // Taken before both calls: the first has to draw and the second has to reuse, so the count
        // rises by exactly one.
        const std::uint64_t hits = cache.hits();
        EXPECT_EQ(Cached(c.screen, c.fields), fresh) << "drawn";
        EXPECT_EQ(Cached(c.screen, c.fields), fresh) << "kept";
        EXPECT_EQ(cache.hits(), hits + 1);
    }
    // Each case has a different screen or different fields, so each leaves a frame of its own.
    EXPECT_EQ(cache.size(), std::size(cases));
}

// One part of what a picture is drawn from changes between two answers.
struct Change {
    const char* name;
    int screen;
    std::string fieldsAfter; // empty: the same fields as before
    std::function<void(FrameCacheTest&)> apply;
    bool reload; // the set is loaded or read again: every frame is dropped
};

class FrameCacheChange : public FrameCacheTest, public ::testing::WithParamInterface<Change> {
public:
    static void Row0(FrameCacheTest& t, const std::function<void(StructLinha&)>& edit) {
        // Edits the loaded row directly, with no reload and no word to the cache, which must
        // notice the difference itself on the next Render.
        edit(t.set.entry(1).Linhas[0]);
    }
};

void PrintTo(const Change& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(FrameCacheChange, GivesTheNewPictureNeverTheKeptOne) {
    const Change& c = GetParam();
    const std::string fields = c.screen == 1 ? AnswerFields : StandbyFields;
    const std::string before = Cached(c.screen, fields);
    // Shows that the frame really was kept before the change; otherwise a cache that stores
    // nothing would pass.
    ASSERT_EQ(Cached(c.screen, fields), before);
    ASSERT_EQ(cache.hits(), 1u);

    c.apply(*this);
    const std::string after = c.fieldsAfter.empty() ? fields : c.fieldsAfter;
    const std::string fresh = Fresh(c.screen, after);
    // Guards the case itself: if the change left the picture as it was, a stale frame could not be
    // told from a new one.
    ASSERT_NE(fresh, before) << "the change shows in the picture";
    EXPECT_EQ(Cached(c.screen, after), fresh);
    EXPECT_EQ(cache.hits(), 1u);
    EXPECT_EQ(Cached(c.screen, after), fresh) << "the new picture is kept in turn";
    EXPECT_EQ(cache.hits(), 2u);
    if (c.reload) {
        // Two different pictures have been drawn by now, so a size of 1 means that the first went
        // with the old set.
        EXPECT_EQ(cache.size(), 1u) << "frames of the earlier set are dropped";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameCacheChange,
    ::testing::Values(
        Change{"OtherFields", 1, "[00,FEIJAO];[03,7,49];", [](FrameCacheTest&) {}, false},
        Change{
            "RowMovedInPlace", 1, "",
            [](FrameCacheTest& t) { FrameCacheChange::Row0(t, [](StructLinha& r) { r.Y += 9; }); },
            false},
        Change{
            "RowColumnInPlace", 1, "",
            [](FrameCacheTest& t) { FrameCacheChange::Row0(t, [](StructLinha& r) { r.X = 3; }); },
            false},
        Change{"RowSizeInPlace", 1, "",
               [](FrameCacheTest& t) {
                   FrameCacheChange::Row0(t, [](StructLinha& r) { r.Size = 16; });
               },
               false},
        Change{"RowStyleInPlace", 1, "",
               [](FrameCacheTest& t) {
                   FrameCacheChange::Row0(t, [](StructLinha& r) { r.Style = {true, false}; });
               },
               false},
        Change{"RowFaceInPlace", 1, "",
               [](FrameCacheTest& t) {
                   FrameCacheChange::Row0(t, [](StructLinha& r) { r.Fonte = "DejaVu Serif"; });
               },
               false},
        Change{"InvertedInPlace", 1, "", [](FrameCacheTest& t) { t.set.entry(1).Invertido = true; },
               false},
        // The standby message of a set without standby screens moves rows 3 and 4 of the
        // not-found screen and toggles their bold.
        Change{"StandbyMessageMovesRows", 0, "",
               [](FrameCacheTest& t) {
                   TerminalTable table;
                   // The call is made for its side effect on the set: it alters rows of screen 0,
                   // so a frame kept for the same fields is out of date.
                   standby::NextStep(table, t.set, 0, language::Portuguese, QDateTime());
               },
               false},
        Change{"BackgroundReplacedSameSizeNewTime", 1, "",
               [](FrameCacheTest& t) {
                   const std::string path = t.folder.telas("fundo.bmp");
                   const auto time = std::filesystem::last_write_time(path);
                   const auto size = std::filesystem::file_size(path);
                   // The new picture has the same size in bytes, so the size cannot give the
                   // change away. The old time is put back and then moved by one second, which
                   // makes the time step the same however quickly the test runs.
                   t.folder.write("fundo.bmp", BmpBytes(BlockAt(100)));
                   ASSERT_EQ(std::filesystem::file_size(path), size);
                   std::filesystem::last_write_time(path, time);
                   Touch(path);
               },
               false},
        Change{"BackgroundRemoved", 1, "",
               [](FrameCacheTest& t) { std::filesystem::remove(t.folder.telas("fundo.bmp")); },
               false},
        Change{"BackgroundPathInPlace", 1, "",
               [](FrameCacheTest& t) { t.set.entry(1).Arquivo = t.folder.telas("outro.bmp"); },
               false},
        Change{"ScreenFileEditedAndSetLoaded", 1, "",
               [](FrameCacheTest& t) {
                   // The rewritten file has no effect on the set until it is loaded, so this step
                   // has to come before the load.
                   t.WriteFoundScreen("X=60");
                   t.set.LoadScreenSet(t.folder.path(), t.settings);
               },
               true},
        Change{"ScreenFileEditedAndRead", 1, "",
               [](FrameCacheTest& t) {
                   t.WriteFoundScreen("X=60");
                   t.set.ReadScreenFiles();
               },
               true}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

TEST_F(FrameCacheTest, AReloadDropsEveryFrameEvenOfAnUnchangedScreen) {
    Cached(1, AnswerFields);
    Cached(0, StandbyFields);
    ASSERT_EQ(cache.size(), 2u);
    set.LoadScreenSet(folder.path(), settings);
    // The cache learns of the reload from the set passed to Render. This one call drops both
    // earlier frames and stores one, which leaves a size of 1 although the screen looks the same.
    EXPECT_EQ(Cached(1, AnswerFields), Fresh(1, AnswerFields));
    EXPECT_EQ(cache.hits(), 0u);
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(FrameCacheTest, AnEmptiedSetSendsNothingUntilItIsLoadedAgain) {
    Cached(1, AnswerFields);
    set.Empty();
    // With no screens in the set the result is an empty string, not an exception, and the frame
    // kept earlier must not be given out.
    EXPECT_EQ(Cached(1, AnswerFields), "");
    EXPECT_EQ(cache.size(), 0u);
    set.LoadScreenSet(folder.path(), settings);
    EXPECT_EQ(Cached(1, AnswerFields), Fresh(1, AnswerFields));
}

TEST_F(FrameCacheTest, ARenderingErrorIsNeverKept) {
    const std::string path = folder.telas("fundo.bmp");
    const std::string good = Cached(1, AnswerFields);
    // The broken content is put in after a good frame has been kept. The file time is moved as
    // well, so the cache can see that the frame no longer matches its background.
    folder.write("fundo.bmp", "BM not a picture");
    Touch(path);
    EXPECT_THROW(Cached(1, AnswerFields), ScreenError) << "the kept frame is not given";
    EXPECT_THROW(Cached(1, AnswerFields), ScreenError) << "the failure was not kept either";
    EXPECT_EQ(cache.hits(), 0u);

    // Once the file is readable again, the next call must draw it; neither the old frame nor the
    // failure may stand in the way.
    folder.write("fundo.bmp", BmpBytes(BlockAt(100)));
    Touch(path);
    const std::string fresh = Fresh(1, AnswerFields);
    EXPECT_NE(fresh, good);
    EXPECT_EQ(Cached(1, AnswerFields), fresh);
}

// Distinct answer fields number n.
std::string FieldsNumber(int n) {
    // The number appears in rows 0 and 3, so two values of n give different fields and thus
    // different frames.
    return "[00,PRODUTO " + std::to_string(n) + "];[03," + std::to_string(n) + ",00];";
}

TEST_F(FrameCacheTest, HoldsAtItsBoundDroppingTheLeastRecentlyUsed) {
    cache.setCapacity(4);
    for (int n = 0; n < 4; ++n) {
        Cached(1, FieldsNumber(n));
    }
    // Order of use is now 1, 2, 3, 0. Adding 4 exceeds the capacity of 4 and pushes out 1, not 0,
    // which was stored first.
    Cached(1, FieldsNumber(0)); // 0 is now the most recently used, 1 the least
    Cached(1, FieldsNumber(4));
    EXPECT_EQ(cache.size(), 4u);
    const std::uint64_t hits = cache.hits();
    // The dropped frame is asked for last, since drawing it again stores it and pushes out one of
    // the four checked here.
    for (const int kept : {0, 2, 3, 4}) {
        EXPECT_EQ(Cached(1, FieldsNumber(kept)), Fresh(1, FieldsNumber(kept))) << kept;
    }
    EXPECT_EQ(cache.hits(), hits + 4);
    EXPECT_EQ(Cached(1, FieldsNumber(1)), Fresh(1, FieldsNumber(1)));
    EXPECT_EQ(cache.hits(), hits + 4) << "1 was dropped and is drawn again";

    // Lowering the capacity drops frames at once, without waiting for the next Render, and 0 turns
    // keeping off while drawing goes on.
    cache.setCapacity(2);
    EXPECT_EQ(cache.size(), 2u);
    cache.setCapacity(0);
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(Cached(1, AnswerFields), Fresh(1, AnswerFields)) << "off: drawn every time";
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(FrameCacheTest, TheDefaultBoundHoldsPastItsCapacity) {
    // Fifty more than fit, so the bound is reached and then tested on each further frame.
    const int count = static_cast<int>(FrameCache::DefaultCapacity) + 50;
    for (int n = 0; n < count; ++n) {
        Cached(1, FieldsNumber(n));
        ASSERT_LE(cache.size(), FrameCache::DefaultCapacity);
    }
    EXPECT_EQ(cache.size(), FrameCache::DefaultCapacity);
    EXPECT_EQ(Cached(1, FieldsNumber(count - 1)), Fresh(1, FieldsNumber(count - 1)));
}

TEST_F(FrameCacheTest, FieldsLongerThanTheKeyBoundAreDrawnButNotKept) {
    // The brackets, row number and comma add 6 bytes to a text that already has the maximum
    // length, so the fields are just over the bound. Both calls must still give the right picture,
    // with no frame stored and no hit counted.
    const std::string longFields = "[00," + std::string(FrameCache::MaxFieldsBytes, 'W') + "];";
    EXPECT_EQ(Cached(1, longFields), Fresh(1, longFields));
    EXPECT_EQ(Cached(1, longFields), Fresh(1, longFields));
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.hits(), 0u);
}

} // namespace
