/*
 * Reads a song's main file and every file it includes, handing each line that starts a statement
 * to the parser that kStatements pairs with its first word. parseSong builds one ParseContext and
 * one FileReader. The reader installs itself as the context's include hook, so an include line
 * runs parseInclude, then FileReader::include, then a nested parseFile. Across the whole song the
 * reader keeps a stack of open files, a count of files read and a running byte total. For each
 * file it swaps cx.file in and back out. parseSong succeeds only when diags counted no errors.
 */
#include "compiler/parse/song_parser.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler/parse/parse_context.h"
#include "compiler/source_lines.h"
#include "files/bounded_read.h"

namespace fs = std::filesystem;

namespace {

using StatementParser = size_t (*)(ParseContext&, const Lines&, size_t);

// Declared ahead because the statement table below refers to it before its definition.
size_t parseInclude(ParseContext& cx, const Lines& lines, size_t i);

// Every top-level statement by its first word, in the order the help lists them.
struct Statement {
    const char* word;
    StatementParser parse;
};
// Dispatch takes the first entry whose word equals the line's first word. The order also sets how
// statementList spells the choices.
const Statement kStatements[] = {
    {"include", parseInclude},
    {"title", parseTitle},
    {"step", parseSongStep},
    {"tempo", parseTempo},
    {"swing", parseSongSwing},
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

// Joins the words for the unknown-statement message. For example, three words a, b, c give "a, b
// or c".
std::string statementList() {
    std::string list;
    const size_t count = std::size(kStatements);
    for (size_t s = 0; s < count; ++s)
        list += std::string(s == 0 ? "" : s + 1 == count ? " or " : ", ") + kStatements[s].word;
    return list;
}

// Includes nest at most this deep, and one song reads at most this many
// files: a few files that each include the next twice would otherwise ask
// for millions.
constexpr size_t kMaxIncludeDepth = 64;
constexpr size_t kMaxSourceFiles = 1024;

// The path with every link resolved, or empty when it does not exist.
std::string realPath(const std::string& path) {
#ifdef _WIN32
    // Windows has no links to resolve here: the full name of a file that exists.
    char* real = _fullpath(nullptr, path.c_str(), 0);
    // The error_code overload keeps a missing or unreadable path from throwing. It then counts as
    // not existing.
    std::error_code missing;
    if (real != nullptr && !std::filesystem::exists(real, missing)) {
        std::free(real);
        real = nullptr;
    }
#else
    // POSIX realpath allocates the result when given nullptr and returns null when the path cannot
    // be resolved.
    char* real = ::realpath(path.c_str(), nullptr);
#endif
    if (real == nullptr) return "";
    std::string out = real;
    std::free(real);
    return out;
}

// Reads files, following includes; the context carries the current file.
class FileReader {
public:
    // root_ is the main file's folder. When the main path has no folder it is empty, and realRoot_
    // resolves "." instead. The hook captures this, so the reader must outlive every include made
    // through cx_.
    FileReader(const SourceLoader& loader, ParseContext& cx, const std::string& mainPath)
        : loader_(loader), cx_(cx), root_(fs::path(mainPath).parent_path().lexically_normal()) {
        cx_.include = [this](const SourceLine& line) { include(line); };
        realRoot_ = realPath(root_.empty() ? "." : root_.string());
    }

    void parseFile(const std::string& path, const SourcePos& from) {
        // Files are told apart by their real paths, so that no link or
        // spelling of a name hides a cycle.
        std::string key = realPath(path);
        // A path that does not resolve still gets a key from its normalized spelling, so cycle
        // detection and error messages keep working.
        if (key.empty()) key = fs::path(path).lexically_normal().generic_string();
        for (const Open& open : stack_) {
            if (open.key == key) {
                cx_.error(from, "include cycle: " + chain(path));
                return;
            }
        }
        if (stack_.size() >= kMaxIncludeDepth) {
            cx_.error(from, "includes nest deeper than " + std::to_string(kMaxIncludeDepth) + " files: " + chain(path));
            return;
        }
        // files_ counts every attempt before reading. Only the first file past the limit reports;
        // later ones are dropped silently.
        if (++files_ > kMaxSourceFiles) {
            if (files_ == kMaxSourceFiles + 1)
                cx_.error(from, "a song reads at most " + std::to_string(kMaxSourceFiles) +
                                    " files, counting every include; stopped at " + chain(path));
            return;
        }
        std::string text;
        if (!loader_(path, text)) {
            cx_.error(from, "cannot read '" + path + "'" + (text.empty() ? "" : ": " + text));
            return;
        }
        // The total includes the file that crosses the limit. That file's lines are then never
        // parsed.
        sourceBytes_ += text.size();
        if (sourceBytes_ > kMaxInputBytes) {
            cx_.error(from, "the song's source with its includes is larger than the " + limitText(kMaxInputBytes) +
                                " limit: " + chain(path));
            return;
        }
        // The file goes on the stack before its lines are parsed, so nested includes see it in
        // cycle checks. cx_.file is restored afterwards so later diagnostics and relative includes
        // use the outer file again.
        stack_.push_back({key, path});
        std::string savedFile = cx_.file;
        cx_.file = path;
        Lines lines = splitSourceLines(path, text, cx_.diags);
        text.clear();
        // The raw text is released once split, so a deep include chain does not keep every file's
        // text alive.
        text.shrink_to_fit();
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
        if (!t.quoted || t.text.empty()) {
            cx_.error(cx_.at(line, t), "the file to include must be given in quotes");
            return;
        }
        // The leading-slash check catches root-relative names such as "\dir\a.txt" that Windows
        // does not count as absolute.
        if (rel.is_absolute() || (!t.text.empty() && (t.text[0] == '/' || t.text[0] == '\\'))) {
            cx_.error(cx_.at(line, t), "include takes a path relative to the including file, not an absolute path");
            return;
        }
        for (unsigned char c : t.text) {
            if (c < 0x20 || c == 0x7f) {
                cx_.error(cx_.at(line, t), "the file name '" + escapeText(t.text, '\'') + "' holds a control byte");
                return;
            }
        }
        // The name is taken relative to the including file's folder, then made relative to the
        // song's folder. For example, root "songs", file "songs/a/x.txt" and "../../y.txt" give
        // "y.txt", then "../y.txt", which is refused.
        fs::path full = (fs::path(cx_.file).parent_path() / rel).lexically_normal();
        fs::path inside = full.lexically_relative(root_);
        if (inside.empty() || *inside.begin() == "..") {
            cx_.error(cx_.at(line, t), "'" + t.text + "' lies outside the song's folder");
            return;
        }
        // The text may stay inside while a link leads out: the real path decides.
        const std::string real = realPath(full.string());
        // The trailing "/" keeps "/music/song" from admitting "/music/songs2". The check is
        // skipped when either path does not resolve or the root is "/".
        if (!real.empty() && !realRoot_.empty() && realRoot_ != "/" &&
            real.compare(0, realRoot_.size() + 1, realRoot_ + "/") != 0) {
            cx_.error(cx_.at(line, t), "'" + t.text + "' leads outside the song's folder (to " + real + ")");
            return;
        }
        parseFile(full.generic_string(), cx_.at(line, t));
    }

private:
    size_t statement(const Lines& lines, size_t i) {
        const SourceLine& line = lines[i];
        // strayTextLine consumes lines that cannot begin a statement, so token 0 below is only
        // read on the remaining lines.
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

    // "song.txt -> a.txt -> b.txt": the includes that lead to `next`.
    std::string chain(const std::string& next) const {
        std::string text;
        for (const Open& open : stack_) text += open.name + " -> ";
        return text + next;
    }

    // The files being read, the outermost first.
    struct Open {
        std::string key;   // the real path
        std::string name;  // as the includes spell it
    };

    const SourceLoader& loader_;
    ParseContext& cx_;
    fs::path root_;
    std::string realRoot_;
    std::vector<Open> stack_;
    // files_ and sourceBytes_ count over the whole song, not per nesting level.
    size_t files_ = 0;
    size_t sourceBytes_ = 0;
};

size_t parseInclude(ParseContext& cx, const Lines& lines, size_t i) {
    cx.include(lines[i]);
    return i + 1;
}

}  // namespace

SourceLoader fileLoader() {
    // On failure the loader puts readBounded's explanation into text, and parseFile appends it to
    // its "cannot read" message.
    return [](const std::string& path, std::string& text) {
        std::string problem;
        if (readBounded(path, kMaxInputBytes, text, problem, InputKinds::RegularFilesOnly)) return true;
        text = problem;
        return false;
    };
}

bool parseSong(const std::string& path, const SourceLoader& loader, SongSource& out, Diagnostics& diags) {
    ParseContext cx(out, diags);
    FileReader reader(loader, cx, path);
    // Errors about the main file itself are reported at its path with line and column 0.
    reader.parseFile(path, {path, 0, 0});
    return diags.errorCount == 0;
}
