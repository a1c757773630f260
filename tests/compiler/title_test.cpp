// A song's title rides after the message's end code: it comes back from the
// image, survives decompiling, leaves an untitled song's bytes alone, and
// bytes there that could not be shown are no title.
#include <gtest/gtest.h>

#include "compile_helpers.h"
#include "compiler/decompile/decompiler.h"
#include "song/song_image.h"
#include "song/song_title.h"

namespace {

const char kTune[] =
    "instrument keys\n  osc0.gain 0.5\nend\n"
    "pattern riff\n  load keys C-4 ~4\n  off ~4\nend\n"
    "track 1 0 riff\nmaster\n  at 0 level 2\nend\n";

std::vector<uint8_t> messageBytes(const CompileResult& r) {
    const ByteSpan& s = r.tables.view().section[kMSGT];
    return {s.data, s.data + s.size};
}

}  // namespace

TEST(Title, TravelsAfterTheMessageAndBackThroughDecompiling) {
    struct Case {
        const char* statements;
        const char* title;
        const char* message;  // what the picture shows
    };
    const Case cases[] = {
        {"title \"Night Drive\"\n", "Night Drive", "Night Drive"},
        {"title \"Night Drive\"\nmessage\n  |hello\nend\n", "Night Drive", "hello"},
        // Beyond ASCII the picture cannot draw it: the message stays empty.
        {"title \"Caf\\xc3\\xa9 \\xe2\\x80\\x94 Nacht\"\n", "Caf\xc3\xa9 \xe2\x80\x94 Nacht", ""},
    };
    for (const Case& c : cases) {
        const CompileResult r = compileText(std::string(c.statements) + kTune);
        ASSERT_TRUE(r.ok) << r.messages();
        EXPECT_EQ(songTitle(r.tables.view()), c.title);
        const SongContent content = decodeSong(r.tables.view());
        EXPECT_EQ(std::string(content.message.begin(), content.message.end()), c.message);

        std::vector<std::string> refusals;
        SongView read;
        ASSERT_TRUE(readSongImage(r.image.data(), r.image.size(), "titled.sgim", read, refusals))
            << refusals.front();
        const std::string source = decompileSong(read);
        const CompileResult again = compileText(source);
        ASSERT_TRUE(again.ok) << again.messages() << source;
        EXPECT_EQ(again.image, r.image) << source;
    }
}

TEST(Title, AnUntitledSongWritesItsMessageAsBefore) {
    const CompileResult plain = compileText(std::string("message\n  |hello\nend\n") + kTune);
    const CompileResult titled = compileText(std::string("title \"T\"\nmessage\n  |hello\nend\n") + kTune);
    ASSERT_TRUE(plain.ok && titled.ok);
    std::vector<uint8_t> expected = messageBytes(plain);
    expected.push_back('T');
    EXPECT_EQ(messageBytes(titled), expected);
    EXPECT_EQ(songTitle(plain.tables.view()), "");
}

TEST(Title, TextThatCannotBeShownIsRefused) {
    const struct {
        std::string statement;
        const char* error;
    } cases[] = {
        {"title Night", "given in quotes"},
        {"title \"a\\tb\"", "control character 9"},
        {"title \"\\xc2\\x9b\"", "not UTF-8"},  // a C1 control introducer
        {"title \"\\xff\"", "not UTF-8"},
        {"title \"\\xc3\"", "not UTF-8"},
        {"title \"" + std::string(201, 'x') + "\"", "201 bytes, at most 200"},
        {"title \"a\"\ntitle \"b\"", "the title is already given"},
        {"title", "title \"TEXT\""},
    };
    for (const auto& c : cases) {
        const CompileResult r = compileText(c.statement + "\n" + kTune);
        EXPECT_FALSE(r.ok) << c.statement;
        EXPECT_NE(r.messages().find(c.error), std::string::npos) << c.statement << "\n" << r.messages();
    }

    // An image whose bytes after the message's end code hold an escape still
    // plays, as the format allows, but has no title to show.
    const CompileResult r = compileText(std::string("title \"o[\"\n") + kTune);
    ASSERT_TRUE(r.ok);
    std::vector<uint8_t> image = r.image;
    const std::vector<uint8_t> message = messageBytes(r);
    auto at = std::search(image.begin(), image.end(), message.begin(), message.end());
    ASSERT_NE(at, image.end());
    at[static_cast<long>(message.size()) - 2] = 0x1B;
    std::vector<std::string> refusals;
    SongView read;
    ASSERT_TRUE(readSongImage(image.data(), image.size(), "escape.sgim", read, refusals));
    EXPECT_EQ(songTitle(read), "");
}
