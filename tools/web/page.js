// The page: the song's title, its picture, play/pause and a seek bar in bars
// and beats. With ?check=SECONDS or ?screen=WxH&frame=F it runs a check
// instead and writes the sha256 of what it made into an element.
const params = new URLSearchParams(location.search);
const facts = JSON.parse(document.getElementById('song-facts').textContent);
const decode = (id) => Uint8Array.from(atob(document.getElementById(id).textContent.trim()), (c) => c.charCodeAt(0));
const moduleBytes = decode('engine-module');
const image = decode('song-image');
const $ = (id) => document.getElementById(id);

// The worklet's code is in the page, and goes to the worklet as a data URL:
// a page opened from file:// may load neither a file nor a blob there.
async function addWorklet(context) {
  const code = $('engine-code').textContent + $('worklet-code').textContent;
  await context.audioWorklet.addModule(`data:text/javascript,${encodeURIComponent(code)}`);
}

function songNode(context, options) {
  return new AudioWorkletNode(context, 'song', {
    numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
    processorOptions: {module: moduleBytes.buffer, image: image.buffer, frames: facts.frames, ...options}});
}

async function sha256(bytes) {
  const digest = await crypto.subtle.digest('SHA-256', bytes);
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
}

// An element the checks write into, for a headless browser to read.
function result(id, text) {
  let element = $(id);
  if (!element) {
    element = document.createElement('output');
    element.id = id;
    document.body.append(element);
  }
  element.textContent = text;
}

// The frames a song node plays, as its tap sends them, until it has sent
// `frames` or the song has ended.
function tapped(node, frames) {
  const pieces = [];
  return new Promise((resolve) => {
    node.port.onmessage = (event) => {
      if (!event.data.tap) return;
      pieces.push(event.data.tap);
      if (event.data.done) {
        const all = new Int16Array(pieces.reduce((n, piece) => n + piece.length, 0));
        let at = 0;
        for (const piece of pieces) {
          all.set(piece, at);
          at += piece.length;
        }
        resolve(all);
      }
    };
  });
}

// ?check=SECONDS: the first SECONDS of the song through the worklet, in an
// offline context (44,100 Hz, as fast as the machine goes).
async function runCheck(seconds) {
  const frames = Math.round(seconds * kSampleRate);
  const context = new OfflineAudioContext({numberOfChannels: 2, length: frames + 256, sampleRate: kSampleRate});
  await addWorklet(context);
  const node = songNode(context, {play: true, tap: frames});
  node.connect(context.destination);
  const played = tapped(node, frames);
  const began = performance.now();
  await context.startRendering();
  const all = await played;
  const elapsed = (performance.now() - began) / 1000;
  result('check-speed', (all.length / 2 / kSampleRate / elapsed).toFixed(1));
  result('check', await sha256(all));
}

// ?tap=SECONDS[&rate=HZ]: the same through the browser's audio device, in
// real time (at HZ when given, resampled), with the loudest sample the
// device was given.
async function runTap(seconds, rate) {
  const frames = Math.round(seconds * kSampleRate);
  const context = new AudioContext({latencyHint: 'playback', ...(rate ? {sampleRate: rate} : {})});
  await addWorklet(context);
  const node = songNode(context, {play: true, tap: frames});
  const meter = new AudioWorkletNode(context, 'level-meter', {numberOfInputs: 1, numberOfOutputs: 0});
  node.connect(context.destination);
  node.connect(meter);
  const all = await tapped(node, frames);
  const peak = await new Promise((resolve) => {
    meter.port.onmessage = (event) => resolve(event.data);
    meter.port.postMessage('peak');
  });
  await context.close();
  result('tap-rate', String(context.sampleRate));
  result('tap-peak', peak.toFixed(4));
  result('tap', await sha256(all));
}

// ?screen=WxH&frame=F: the bytes of one picture.
async function runScreenCheck(size, frame, engine) {
  const [columns, rows] = size.split('x').map(Number);
  result('screen', await sha256(engine.picture(columns, rows, frame)));
}

// ---- the player ----------------------------------------------------------

// "bar:beat" of a frame, as songtool counts them.
function barBeat(frame) {
  let low = 0;
  let high = facts.beats.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (facts.beats[middle] <= frame) low = middle; else high = middle - 1;
  }
  return `${Math.floor(low / facts.beatsPerBar) + 1}:${low % facts.beatsPerBar + 1}`;
}

function sectionAt(frame) {
  const section = facts.sections.find((s) => frame >= s.from && frame < s.to);
  return section ? section.name : '';
}

class Player {
  constructor(engine) {
    this.engine = engine;
    this.context = null;
    this.node = null;
    this.frame = 0;
    this.playing = false;
    this.dragging = false;
    this.shown = '';
    this.seek = $('seek');
    this.seek.max = String(Math.max(0, facts.frames - 1));
    this.seek.addEventListener('input', () => { this.dragging = true; this.show(Number(this.seek.value)); });
    this.seek.addEventListener('change', () => { this.dragging = false; this.moveTo(Number(this.seek.value)); });
    this.pressed = Promise.resolve();
    $('play').addEventListener('click', () => this.press());
    addEventListener('resize', () => this.draw(true));
    document.addEventListener('keydown', (event) => {
      if (event.key === ' ' && event.target === document.body) {
        event.preventDefault();
        this.press();
      }
    });
    $('length').textContent = barBeat(Math.max(0, facts.frames - 1));
    this.show(0);
    setInterval(() => this.draw(false), 200);  // five pictures a second, one per player buffer
  }

  // Presses follow one another: a second press waits for the first to be done.
  press() {
    this.pressed = this.pressed.then(() => this.toggle()).catch(fail);
  }

  // The first press makes the audio context: browsers start sound only then.
  async toggle() {
    if (!this.context) {
      this.context = new AudioContext({latencyHint: 'playback'});
      await addWorklet(this.context);
      this.node = songNode(this.context, {play: false});
      this.node.port.onmessage = (event) => this.heard(event.data);
      this.node.connect(this.context.destination);
      if (this.frame > 0) this.node.port.postMessage({seek: this.frame});
      this.keepAhead();
    }
    if (this.playing) {
      this.node.port.postMessage({play: false});
      await this.context.suspend();
      this.setPlaying(false);
    } else {
      if (this.frame >= facts.frames - 1) this.moveTo(0);
      await this.context.resume();
      this.node.port.postMessage({play: true});
      this.setPlaying(true);
    }
  }

  setPlaying(playing) {
    this.playing = playing;
    $('play').textContent = playing ? 'Pause' : 'Play';
    $('play').setAttribute('aria-pressed', String(playing));
  }

  moveTo(frame) {
    this.show(frame);
    if (this.node) this.node.port.postMessage({seek: frame});
  }

  heard(message) {
    if (!('frame' in message)) return;
    if (message.finished) {
      this.setPlaying(false);
      this.context.suspend();
    }
    $('status').textContent = message.seeking ? 'finding the place...' : '';
    if (!this.dragging) this.show(message.frame);
  }

  show(frame) {
    this.frame = frame;
    if (!this.dragging) this.seek.value = String(frame);
    $('position').textContent = barBeat(frame);
    $('section').textContent = sectionAt(frame);
  }

  // The window's size in cells, from the picture's box (inside its padding)
  // and the font's cell.
  windowSize() {
    const box = $('picture');
    const probe = $('cell');
    const cell = probe.getBoundingClientRect();
    const columns = Math.max(1, Math.floor($('screen-text').clientWidth / (cell.width / probe.textContent.length)));
    const rows = Math.max(2, Math.floor(box.clientHeight / cell.height));
    return [Math.min(columns, 65535), Math.min(rows, 65535)];
  }

  draw(always) {
    const [columns, rows] = this.windowSize();
    const frame = Math.floor(this.frame / kBufferFrames) + 1;
    const key = `${columns}x${rows}:${frame}`;
    if (!always && key === this.shown) return;
    this.shown = key;
    const bytes = this.engine.picture(columns, rows, frame);
    // Control bytes of a message show as blanks, as on the player's console.
    let text = '';
    for (let at = 0; at < bytes.length; at += columns) {
      const row = bytes.subarray(at, at + columns);
      text += String.fromCharCode(...Array.from(row, (b) => (b < 0x20 || b >= 0x7f ? 0x20 : b))) + '\n';
    }
    $('screen-text').textContent = text;
  }

  // The performances a worker finds ahead of time let the worklet seek at once.
  // Where a browser refuses the worker, seeking renders up to the place.
  keepAhead() {
    const code = $('engine-code').textContent + $('ahead-code').textContent;
    try {
      const worker = new Worker(`data:text/javascript,${encodeURIComponent(code)}`);
      worker.onmessage = (event) => this.node.port.postMessage({snapshot: event.data}, [event.data.state]);
      worker.onerror = (event) => event.preventDefault();
      worker.postMessage({module: moduleBytes, image, frames: facts.frames});
    } catch {
      // no worker: the worklet finds every place itself
    }
  }
}

async function main() {
  document.title = facts.title;
  $('title').textContent = facts.title;
  const {instance} = await WebAssembly.instantiate(moduleBytes, {});
  const engine = new SongEngine(instance, image);
  if (params.has('check')) return runCheck(Number(params.get('check')));
  if (params.has('tap')) return runTap(Number(params.get('tap')), Number(params.get('rate')) || 0);
  if (params.has('screen')) return runScreenCheck(params.get('screen'), Number(params.get('frame') || 1), engine);
  new Player(engine).draw(true);
}

function fail(error) {
  $('status').textContent = `The song cannot play here: ${error.message}`;
  result('error', String(error));
}

main().catch(fail);
