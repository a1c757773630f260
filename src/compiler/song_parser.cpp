/*
 * Parses a song's source text into a SongSource, handing each top-level line to the statement
 * parser in kStatements whose word matches its first token, and following include statements into
 * further files. parseSong builds a ParseContext and a FileReader, and the reader installs its
 * include handler on the context, so parseInclude, reached through the table, calls back into the
 * reader. For each file the reader loads the text, splits it into lines and loops statement over
 * them. A stack of the normalized paths currently open catches include cycles, and the context's
 * current file is saved and restored around each include.
 */
#include "compiler/song_parser.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler/parse_context.h"

namespace fs = std::filesystem;

namespace {

using StatementParser = size_t (*)(ParseContext&, const Lines&, size_t);

// Declared here so the table can name it; its body only forwards to the include handler the
// FileReader puts on the context.
size_t parseInclude(ParseContext& cx, const Lines& lines, size_t i);

// Every top-level statement by its first word, in the order the help lists them.
struct Statement {
    const char* word;
    StatementParser parse;
};
// Lookup is a linear scan for an exact word, and the order also sets the list in the
// unknown-statement message; each parser returns the index of the first line it did not consume.
const Statement kStatements[] = {
    {"include", parseInclude},
    {"step", parseSongStep},
    {"tempo", parseTempo},
    {"meter", parseMeter},
    {"velocity", parseSongVelocity},
    {"instrument", parseInstrument},
    {"pattern", parsePattern},
    {"track", parseTrack},
    {"section", parseSection},
    {"arrange", parseArrange},
    {"master", parseMaster},
    {"automation", parseAutomation},
    {"vocoder", parseVocoder},
    {"message", parseMessage},
    {"glyph", parseGlyph},
    {"glyph-line", parseGlyphLine},
    {"exponents", parseExponents},
    {"vocoder-exponents", parseVocoderExponents},
    {"vocoder-a", parseVocoderA},
    {"vocoder-b", parseVocoderB},
    {"reverb-primes", parseReverbPrimes},
    {"sections", parseSections},
};

std::string statementList() {
    std::string list;
    const size_t count = std::size(kStatements);
    // Separators run "", ", ", ..., " or ", so three words a, b, c give "a, b or c".
    for (size_t s = 0; s < count; ++s)
        list += std::string(s == 0 ? "" : s + 1 == count ? " or " : ", ") + kStatements[s].word;
    return list;
}

// Reads files, following includes; the context carries the current file.
class FileReader {
public:
    // root_ is the main file's normalized folder, and every include must stay inside it. The
    // context keeps a pointer to this reader through cx_.include, so the reader must outlive any
    // parse that can reach an include.
    FileReader(const SourceLoader& loader, ParseContext& cx, const std::string& mainPath)
        : loader_(loader), cx_(cx), root_(fs::path(mainPath).parent_path().lexically_normal()) {
        cx_.include = [this](const SourceLine& line) { include(line); };
    }

    void parseFile(const std::string& path, const SourcePos& from) {
        // Normalizing lets "a/../b.song" and "b.song" match. Only the chain of files currently
        // open is searched, so the same file may still be included from two different places.
        std::string key = fs::path(path).lexically_normal().generic_string();
        for (const std::string& open : stack_) {
            if (open == key) {
                std::string chain;
                // For example, with main.song including a.song, which includes main.song again,
                // the message reads "include cycle: main.song -> a.song -> main.song".
                for (const std::string& s : stack_) chain += s + " -> ";
                cx_.error(from, "include cycle: " + chain + key);
                return;
            }
        }
        std::string text;
        if (!loader_(path, text)) {
            cx_.error(from, "cannot read '" + path + "'");
            return;
        }
        stack_.push_back(key);
        // Restored afterwards so that later errors name the including file, and so nested includes
        // resolve against the file that names them.
        std::string savedFile = cx_.file;
        cx_.file = path;
        Lines lines = splitSourceLines(path, text, cx_.diags);
        size_t i = 0;
        while (i < lines.size()) i = statement(lines, i);
        cx_.file = savedFile;
        stack_.pop_back();
    }

    void include(const SourceLine& line) {
        if (!cx_.needTokens(line, 2, "include \"FILE\"")) return;
        const Token& t = line.tokens[1];
        cx_.extraTokens(line, 2);
        fs::path rel(t.text);
        // A bare word is rejected even when it names an existing file.
        if (!t.quoted || t.text.empty()) {
            cx_.error(cx_.at(line, t), "the file to include must be given in quotes");
            return;
        }
        // On Windows, is_absolute is false for a path with a root directory but no drive, so a
        // leading slash or backslash is checked separately.
        if (rel.is_absolute() || (!t.text.empty() && (t.text[0] == '/' || t.text[0] == '\\'))) {
            cx_.error(cx_.at(line, t), "include takes a path relative to the including file, not an absolute path");
            return;
        }
        // For example, in songs/x/main.song the path "parts/a.song" becomes songs/x/parts/a.song,
        // which lies inside root songs/x. The path "../other.song" becomes songs/other.song;
        // relative to the root that is "../other.song", so it is rejected below.
        fs::path full = (fs::path(cx_.file).parent_path() / rel).lexically_normal();
        fs::path inside = full.lexically_relative(root_);
        if (inside.empty() || *inside.begin() == "..") {
            cx_.error(cx_.at(line, t), "'" + t.text + "' lies outside the song's folder");
            return;
        }
        parseFile(full.generic_string(), cx_.at(line, t));
    }

private:
    size_t statement(const Lines& lines, size_t i) {
        const SourceLine& line = lines[i];
        // A stray or unknown line consumes only itself, so parsing goes on and further errors are
        // reported in the same run.
        if (cx_.strayTextLine(line)) return i + 1;
        const std::string& word = line.tokens[0].text;
        for (const Statement& s : kStatements) {
            if (word != s.word) continue;
            return s.parse(cx_, lines, i);
        }
        if (word == "end") {
            cx_.error(cx_.at(line), "'end' without a block to close");
            return i + 1;
        }
        cx_.error(cx_.at(line), "unknown statement '" + word + "'; expected " + statementList());
        return i + 1;
    }

    const SourceLoader& loader_;
    ParseContext& cx_;
    fs::path root_;
    // Normalized keys of the files being read, outermost first.
    std::vector<std::string> stack_;
};

size_t parseInclude(ParseContext& cx, const Lines& lines, size_t i) {
    cx.include(lines[i]);
    return i + 1;
}

}  // namespace

// The whole file is read in binary, so CR LF pairs reach splitSourceLines unchanged. A missing
// path or a directory gives false without throwing, because the error_code overload is used.
SourceLoader fileLoader() {
    return [](const std::string& path, std::string& text) {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) return false;
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        std::ostringstream buffer;
        buffer << in.rdbuf();
        text = buffer.str();
        return static_cast<bool>(in) || in.eof();
    };
}

bool parseSong(const std::string& path, const SourceLoader& loader, SongSource& out, Diagnostics& diags) {
    ParseContext cx(out, diags);
    FileReader reader(loader, cx, path);
    reader.parseFile(path, {path, 0, 0});
    return diags.errorCount == 0;
}
