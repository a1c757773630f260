/*
 * Puts a sequencer at the start of its song: clears the clock, the tracks and the bus targets,
 * then gives each of the 24 note tracks its own sequence list and each automation track its
 * segment list. With every countdown and lastInterval left at 0, the first advanceTracks run steps
 * every track at sample 0.
 */
#include "sequencer/sequencer.h"

#include "song/zero_fill.h"

void setUpTracks(Sequencer& sequencer, const SongView& song) {
    zeroFill(&sequencer.clock, sizeof sequencer.clock);
    zeroFill(sequencer.notes, sizeof sequencer.notes);
    zeroFill(sequencer.automation, sizeof sequencer.automation);
    zeroFill(sequencer.busTargets, sizeof sequencer.busTargets);
    sequencer.patternArea = songBytes(song, kPATT);
    const uint8_t* list = songBytes(song, kSEQL);
    for (uint32_t channel = 0; channel < kChannelCount; ++channel) {
        for (uint32_t lane = 0; lane < kLanesPerChannel; ++lane) {
            NoteTrack& track = sequencer.notes[kLanesPerChannel * channel + lane];
            track.channel = channel;
            track.lane = lane;
            track.listCursor = list;
            while (readWord(list) != kListEnd) list += 2;
            // Steps past the closing 0 word, so the next lane's list starts right after this one;
            // the lists lie back to back in channel and lane order.
            list += 2;
            // The pattern area opens with the end-of-pattern value, so each
            // track's first step loads the first pattern of its list.
            track.reader.cursor = sequencer.patternArea;
        }
    }
    // Bus 0 takes the SEGA list and bus 1 the SEGB list.
    const SectionId segmentLists[kAutomationTrackCount] = {kSEGA, kSEGB};
    for (uint32_t bus = 0; bus < kAutomationTrackCount; ++bus) {
        sequencer.automation[bus].bus = bus;
        sequencer.automation[bus].listCursor = songBytes(song, segmentLists[bus]);
    }
}
