// The song engine compiled to WebAssembly, as the page, its audio worklet
// and its seek worker all use it. Every instance of the module lays out its
// memory alike, so the bytes of one instance's stream state can be copied
// into another's: that is how a position found in one place is played in
// another.
const kSampleRate = 44100;
// The frames of one of the player's buffers: one picture is drawn per buffer.
const kBufferFrames = 8816;
// The frames between the copies of the performance kept to seek to: 50
// buffers (10 s), or more in a long song, so that at most about 32 copies
// of a megabyte each are kept.
function snapshotSpacing(songFrames) {
  return kBufferFrames * Math.max(50, Math.ceil(songFrames / kBufferFrames / 32));
}

class SongEngine {
  constructor(instance, image) {
    this.exports = instance.exports;
    if (this.exports._initialize) this.exports._initialize();
    if (image.length > this.exports.songCapacity()) throw new Error('the song image is too large');
    this.bytes(this.exports.songImage(), image.length).set(image);
    this.imageSize = image.length;
    this.restart();
  }

  bytes(at, length) { return new Uint8Array(this.exports.memory.buffer, at, length); }

  // Back to the song's first frame.
  restart() {
    this.exports.startSong(this.imageSize);
    this.frame = 0;
    this.ended = false;
  }

  // Renders up to `count` frames; returns them as 16-bit samples, left
  // first (a view into the module's memory, valid until the next call).
  render(count) {
    const n = this.exports.renderNext(Math.min(count, this.exports.frameCapacity()));
    if (n < count) this.ended = true;
    this.frame += n;
    return new Int16Array(this.exports.memory.buffer, this.exports.frames(), 2 * n);
  }

  // The whole state of the performance at this.frame, and its restoring.
  snapshot() {
    const at = this.exports.streamState();
    return {frame: this.frame, ended: this.ended,
            state: this.exports.memory.buffer.slice(at, at + this.exports.streamStateSize())};
  }
  restore(snapshot) {
    this.bytes(this.exports.streamState(), this.exports.streamStateSize()).set(new Uint8Array(snapshot.state));
    this.frame = snapshot.frame;
    this.ended = snapshot.ended;
  }

  // The bytes of picture `frame` (from 1) for a window of columns x rows.
  picture(columns, rows, frame) {
    const at = this.exports.drawPicture(columns, rows, frame);
    return this.bytes(at, this.exports.pictureLength()).slice();
  }
}
