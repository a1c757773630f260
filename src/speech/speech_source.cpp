#include "speech/speech_source.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "compiler/note_names.h"
#include "compiler/vocoder_layouts.h"

namespace {

constexpr double kMasterLevel = 3.0;
// The carrier instrument's gain is stored coarsely: levels below this one are
// reached by the notes' velocity (the bus takes the tone times velocity / 127).
constexpr double kCarrierGainFloor = 0.05;

int carrierVelocity(double level) {
    if (level >= kCarrierGainFloor) return 127;
    return std::clamp(static_cast<int>(std::lround(127.0 * level / kCarrierGainFloor)), 1, 127);
}

std::string quoteForComment(const std::string& text) {
    std::string out;
    for (char c : text) out += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    return out;
}

class SourceWriter {
public:
    SourceWriter(const SpeakOptions& o, const SpeechCoding& c, const int8_t mantissas[22])
        : o_(o), c_(c), busName_(o.bus == 0 ? "A" : "B"), lower_(o.bus == 0 ? "a" : "b") {
        std::copy(mantissas, mantissas + 22, mantissas_);
        if (o.fragment) suffix_ = '-' + std::to_string(o.firstRow);
    }

    std::string song() {
        header();
        s_ << "step 1\n\n";
        layout();
        instrument();
        pattern(0);
        track();
        s_ << "master\n  at 0 level " << kMasterLevel << "\nend\n\n";
        automation();
        block();
        return s_.str();
    }

    // A piece that brings everything its bus needs, to include as it stands
    // in a song that leaves the bus and its carrier lane to these words.
    std::string placed() {
        header();
        s_ << "# Include it in a song that leaves vocoder " << busName_ << " and track 0 " << o_.bus
           << " to it: it gives the bus's\n# layout, its block and the carrier's track. The words start at "
           << "automation tick " << o_.atTick << ".\n\n";
        layout();
        instrument();
        pattern(startNoteTick());
        track();
        automation();
        block();
        return s_.str();
    }

    // Only the instrument, the pattern and the keyframes, for a bus that says
    // other things too: the song's own block and track take them in.
    std::string unplaced() {
        header();
        s_ << "# To use it: in 'vocoder " << busName_ << "' write\n#   at " << o_.atTick << "\n#   rows "
           << o_.firstRow << ".." << o_.firstRow + c_.rows - 1 << "\n# and play pattern speech-" << lower_
           << suffix_ << " on track 0 " << o_.bus << " from the same moment (note tick " << startNoteTick()
           << ").\n";
        s_ << "# The bands are coded in levels on the standard curve (base 44, step 5).\n\n";
        instrument();
        pattern(0);
        automation();
        return s_.str();
    }

private:
    void header() {
        s_ << "# Speech for vocoder bus " << busName_ << ", written by songtool speak.\n";
        s_ << "# Text: " << quoteForComment(o_.speech.text) << "\n";
        s_ << "# Command: " << quoteForComment(o_.command) << "\n";
        s_ << "# Voice " << o_.speech.voice << " at " << o_.speech.wordsPerMinute << " words a minute; rows "
           << o_.firstRow << ".." << o_.firstRow + c_.rows - 1 << " (" << c_.rows << " of " << kAutomationRows << ").\n\n";
    }

    void layout() {
        s_ << "vocoder " << busName_ << " layout";
        if (findVocoderLayout(o_.layout) != nullptr) {
            s_ << ' ' << o_.layout;
        } else {
            for (int i = 0; i < 22; ++i) s_ << ' ' << static_cast<int>(mantissas_[i]);
        }
        s_ << "\n\n";
    }

    // The note tick nearest the automation tick at which the words start.
    int64_t startNoteTick() const { return noteTickNearest(o_.atTick); }

    void track() { s_ << "track 0 " << o_.bus << " speech-" << lower_ << suffix_ << "\n\n"; }

    void block() {
        s_ << "vocoder " << busName_ << "\n";
        if (o_.fragment && o_.atTick > 0) s_ << "  at " << o_.atTick << "\n";
        s_ << "  rows " << o_.firstRow << ".." << o_.firstRow + c_.rows - 1 << "\n  hold 8\nend\n";
    }

    void instrument() {
        // The carrier's own output is muted (no filter output weight): the
        // bus reads its first filter's low-pass all the same. The envelope
        // does not reach the bus; it is held so the note is not a click.
        s_ << "instrument speech-carrier-" << lower_ << suffix_ << "\n";
        s_ << "  send.main 1\n  glide 0.0273\n  osc0.gain " << std::max(o_.carrierGain, kCarrierGainFloor)
           << "\n  osc0.shape 0.496\n  env0.sustain 0.99\n";
        s_ << "  filter0.cutoff 5000Hz\n  filter0.resonance -0.5\n  filter0.low-pass 0\nend\n\n";
    }

    // The carrier notes, after `rest` note ticks of silence.
    void pattern(int64_t rest) {
        s_ << "pattern speech-" << lower_ << suffix_ << "\n  step 1\n  velocity " << carrierVelocity(o_.carrierGain) << "\n";
        if (rest > 0) s_ << "  off ~" << rest << "\n";
        const auto& notes = c_.notes;
        for (size_t i = 0; i < notes.size(); ++i) {
            const int64_t until = i + 1 < notes.size() ? notes[i + 1].first : c_.songNoteTicks;
            const int64_t length = std::max<int64_t>(1, until - notes[i].first);
            s_ << "  ";
            if (i == 0) s_ << "load speech-carrier-" << lower_ << suffix_ << ' ';
            s_ << formatNote(notes[i].second);
            if (length > 1) s_ << " ~" << length;
            s_ << '\n';
        }
        s_ << "end\n\n";
    }

    void automation() {
        s_ << "automation\n";
        for (int b = 0; b < kBands; ++b) {
            const std::vector<Keyframe>& keys = c_.keys[b];
            for (size_t i = 0; i < keys.size(); i += 12) {
                s_ << "  band " << (b < 10 ? " " : "") << b << " keys";
                for (size_t j = i; j < std::min(keys.size(), i + 12); ++j)
                    s_ << ' ' << o_.firstRow + keys[j].row << ":k" << keys[j].level;
                s_ << '\n';
            }
        }
        s_ << "end\n\n";
    }

    const SpeakOptions& o_;
    const SpeechCoding& c_;
    std::string busName_, lower_, suffix_;
    int8_t mantissas_[22];
    std::ostringstream s_;
};

}  // namespace

std::string speechSource(const SpeakOptions& o, const SpeechCoding& coding, const int8_t mantissas[22]) {
    SourceWriter writer(o, coding, mantissas);
    return !o.fragment ? writer.song() : o.placed ? writer.placed() : writer.unplaced();
}
