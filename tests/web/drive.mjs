// Opens pages in headless Chromium and prints what they write into the
// elements the test names, driving the browser over the DevTools protocol
// on a pipe (no WebSocket, no packages).
//   node drive.mjs CHROMIUM TIMEOUT_SECONDS REQUEST...
// REQUEST is URL=ID[,ID...]: prints one line "ID VALUE" per element, in the
// order given; an element the page does not fill in time, or an "error"
// element it writes, fails. Or play:URL: presses Play as a user would, and
// after 4 s prints the position and whether the picture moved, then seeks to
// the middle of the song and after 3 s prints the position again.
import {spawn} from 'node:child_process';

const [chromium, timeoutText, ...requests] = process.argv.slice(2);
const timeout = Number(timeoutText) * 1000;
const browser = spawn(chromium, [
  '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--mute-audio',
  '--autoplay-policy=no-user-gesture-required', '--remote-debugging-pipe', 'about:blank',
], {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
let browserLog = '';
browser.stdio[2].on('data', (data) => { browserLog = (browserLog + data).slice(-4000); });

let nextId = 1;
const waiting = new Map();
let received = '';
browser.stdio[4].on('data', (data) => {
  received += data;
  let end;
  while ((end = received.indexOf('\0')) >= 0) {
    const message = JSON.parse(received.slice(0, end));
    received = received.slice(end + 1);
    const reply = waiting.get(message.id);
    if (!reply) continue;
    waiting.delete(message.id);
    if (message.error) reply.reject(new Error(message.error.message));
    else reply.resolve(message.result);
  }
});

function send(method, params = {}, sessionId) {
  const id = nextId++;
  browser.stdio[3].write(JSON.stringify({id, method, params, sessionId}) + '\0');
  return new Promise((resolve, reject) => waiting.set(id, {resolve, reject}));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function read(url, ids) {
  const {targetId} = await send('Target.createTarget', {url});
  const {sessionId} = await send('Target.attachToTarget', {targetId, flatten: true});
  const expression = `JSON.stringify([${['error', ...ids].map((id) =>
    `document.getElementById(${JSON.stringify(id)})?.textContent ?? ''`).join(',')}])`;
  const deadline = Date.now() + timeout;
  for (;;) {
    const {result} = await send('Runtime.evaluate', {expression, returnByValue: true}, sessionId);
    const [error, ...values] = JSON.parse(result.value ?? '[""]');
    if (error) throw new Error(`${url}: the page failed: ${error}`);
    if (values.every((v) => v !== '')) {
      await send('Target.closeTarget', {targetId});
      return ids.map((id, k) => `${id} ${values[k]}`);
    }
    if (Date.now() > deadline) throw new Error(`${url}: no ${ids.join(', ')} within ${timeoutText} s`);
    await sleep(200);
  }
}

async function play(url) {
  const {targetId} = await send('Target.createTarget', {url});
  const {sessionId} = await send('Target.attachToTarget', {targetId, flatten: true});
  const evaluate = async (expression) =>
    (await send('Runtime.evaluate', {expression, returnByValue: true, userGesture: true, awaitPromise: true},
                sessionId)).result.value;
  const text = (id) => evaluate(`document.getElementById(${JSON.stringify(id)})?.textContent ?? ''`);
  const deadline = Date.now() + timeout;
  while (await text('length') === '') {
    if (Date.now() > deadline) throw new Error(`${url}: the page did not set up`);
    await sleep(200);
  }
  const lines = [];
  await evaluate(`document.getElementById('play').click()`);
  await sleep(1000);
  const before = await text('screen-text');
  await sleep(3000);
  lines.push(`position ${await text('position')}`);
  lines.push(`picture-moved ${(await text('screen-text')) !== before ? 'yes' : 'no'}`);
  await evaluate(`(() => { const seek = document.getElementById('seek');
    seek.value = String(Math.floor(Number(seek.max) / 2)); seek.dispatchEvent(new Event('change')); })()`);
  await sleep(3000);
  lines.push(`seeked ${await text('position')} of ${await text('length')}`);
  lines.push(`button ${await text('play')}`);
  const error = await text('error');
  if (error) throw new Error(`${url}: the page failed: ${error}`);
  await send('Target.closeTarget', {targetId});
  return lines;
}

let status = 0;
try {
  for (const request of requests) {
    const at = request.lastIndexOf('=');
    const lines = request.startsWith('play:') ? await play(request.slice(5))
                                              : await read(request.slice(0, at), request.slice(at + 1).split(','));
    for (const line of lines) console.log(line);
  }
} catch (error) {
  console.error(`drive: ${error.message}`);
  if (browserLog) console.error(browserLog);
  status = 1;
}
browser.kill();
process.exit(status);
