// The song's voice: an AudioWorkletProcessor that runs the engine itself.
// It renders pieces of the song into a ring well ahead of what plays, takes
// each 128-frame quantum from the ring, and resamples where the browser's
// rate is not 44,100 Hz. The page's checks tap the frames it plays, so they
// hear exactly this code.
const kRingFrames = 1 << 15;  // 0.74 s of the song
// A sixteenth of a player's buffer (12.5 ms): short enough for one quantum's time.
const kPieceFrames = 551;
const kPiecesPerQuantum = 2;  // the ring fills four times faster than it drains
// While seeking nothing plays: the time of several quanta goes to rendering.
const kSeekFramesPerQuantum = 8 * kPieceFrames;
const kReportQuanta = 16;  // the position goes to the page every 46 ms

class SongProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions;
    const instance = new WebAssembly.Instance(new WebAssembly.Module(o.module), {});
    this.engine = new SongEngine(instance, new Uint8Array(o.image));
    this.ring = new Int16Array(2 * kRingFrames);
    this.start = 0;     // the first frame the ring holds since the last seek
    this.position = 0;  // the frame playing, with the fraction to the next
    this.target = 0;    // the frame a seek renders up to, silently
    this.step = kSampleRate / sampleRate;
    this.playing = Boolean(o.play);
    this.finished = false;
    this.tapTo = o.tap || 0;  // the page's check wants the frames up to here
    this.tapped = 0;
    // The performance is kept where it passes a multiple of the spacing, to seek back to.
    this.spacing = snapshotSpacing(o.frames || 0);
    this.snapshots = new Map([[0, this.engine.snapshot()]]);
    this.quanta = 0;
    this.port.onmessage = (event) => this.command(event.data);
    this.fill(kRingFrames / 2);
  }

  command(message) {
    if ('snapshot' in message) this.snapshots.set(message.snapshot.frame, message.snapshot);
    if ('seek' in message) this.seek(message.seek);
    if ('play' in message) this.playing = message.play;
  }

  // Starts again at `frame`: from the latest kept performance before it, or
  // from where the engine stands when that is nearer.
  seek(frame) {
    let from = null;
    for (const snapshot of this.snapshots.values()) {
      if (snapshot.frame <= frame && (from === null || snapshot.frame > from.frame)) from = snapshot;
    }
    const engine = this.engine;
    if (engine.frame > frame || engine.frame < from.frame) engine.restore(from);
    this.target = frame;
    this.start = this.position = frame;
    this.finished = false;
    this.report();
  }

  // Renders into the ring while it has room, at most `frames` frames, in
  // pieces that keep to the player's buffer grid so that the kept
  // performances fall on it.
  fill(frames) {
    const engine = this.engine;
    while (frames > 0 && !engine.ended) {
      const seeking = engine.frame < this.target;
      let count = kPieceFrames - (engine.frame % kPieceFrames);
      if (seeking) count = Math.min(count, this.target - engine.frame);
      else if (engine.frame + count - Math.floor(this.position) + 2 > kRingFrames) break;
      const first = engine.frame;
      const samples = engine.render(count);
      if (!seeking) {
        for (let i = 0; i < samples.length / 2; ++i) {
          const at = 2 * ((first + i) % kRingFrames);
          this.ring[at] = samples[2 * i];
          this.ring[at + 1] = samples[2 * i + 1];
        }
      }
      frames -= count;
      if (engine.frame % this.spacing === 0 && !this.snapshots.has(engine.frame)) {
        this.snapshots.set(engine.frame, engine.snapshot());
      }
    }
  }

  // One channel of frame `frame` (0 left, 1 right), as a float; silence
  // outside the ring.
  sampleAt(frame, channel) {
    if (frame < this.start || frame >= this.engine.frame) return 0;
    return this.ring[2 * (frame % kRingFrames) + channel] / 32768;
  }

  // The sound at this.position: the frame itself at 44,100 Hz, else a cubic
  // (Catmull-Rom) through the four frames around it.
  sound(channel) {
    const whole = Math.floor(this.position);
    const x1 = this.sampleAt(whole, channel);
    const f = this.position - whole;
    if (f === 0) return x1;
    const x0 = this.sampleAt(whole - 1, channel);
    const x2 = this.sampleAt(whole + 1, channel);
    const x3 = this.sampleAt(whole + 2, channel);
    return x1 + 0.5 * f * (x2 - x0 + f * (2 * x0 - 5 * x1 + 4 * x2 - x3 + f * (3 * (x1 - x2) + x3 - x0)));
  }

  play(left, right) {
    const engine = this.engine;
    let i = 0;
    for (; i < left.length; ++i) {
      const whole = Math.floor(this.position);
      // Waiting for the ring to fill (or for the song's last frame) leaves silence.
      if (whole >= engine.frame || (!engine.ended && whole + 2 >= engine.frame)) break;
      left[i] = this.sound(0);
      right[i] = this.sound(1);
      this.position += this.step;
    }
    left.fill(0, i);
    right.fill(0, i);
    this.tap();
    if (engine.ended && Math.floor(this.position) >= engine.frame) {
      this.playing = false;
      this.finished = true;
    }
  }

  // Sends the frames played since the last tap, up to what the check wants.
  tap() {
    const end = Math.min(Math.floor(this.position), this.engine.frame, this.tapTo);
    if (end <= this.tapped) return;
    const frames = new Int16Array(2 * (end - this.tapped));
    for (let k = this.tapped; k < end; ++k) {
      frames[2 * (k - this.tapped)] = this.ring[2 * (k % kRingFrames)];
      frames[2 * (k - this.tapped) + 1] = this.ring[2 * (k % kRingFrames) + 1];
    }
    this.tapped = end;
    this.port.postMessage({tap: frames, done: end === this.tapTo || this.engine.ended && end === this.engine.frame},
                          [frames.buffer]);
  }

  report() {
    this.port.postMessage({frame: Math.floor(this.position), seeking: this.engine.frame < this.target,
                           playing: this.playing, finished: this.finished});
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out.length > 1 ? out[1] : out[0];
    const seeking = this.engine.frame < this.target;
    if (seeking) {
      this.fill(kSeekFramesPerQuantum);
    } else {
      this.fill(kPiecesPerQuantum * kPieceFrames);
    }
    if (this.playing && !seeking) {
      this.play(left, right);
    } else {
      left.fill(0);
      right.fill(0);
    }
    if (++this.quanta % kReportQuanta === 0 || this.finished) this.report();
    if (this.finished) this.finished = false;
    return true;
  }
}

registerProcessor('song', SongProcessor);

// The loudest sample of what reaches it, for the page's check that sound
// goes to the device: it answers every message with the peak so far.
class LevelMeter extends AudioWorkletProcessor {
  constructor() {
    super();
    this.peak = 0;
    this.port.onmessage = () => this.port.postMessage(this.peak);
  }

  process(inputs) {
    for (const channel of inputs[0]) {
      for (const x of channel) this.peak = Math.max(this.peak, Math.abs(x));
    }
    return true;
  }
}

registerProcessor('level-meter', LevelMeter);
