// A worker that plays the song silently from its start, as fast as it can,
// and hands over the performance every few seconds: with those the worklet
// seeks to any place at once, not by rendering up to it.
onmessage = (event) => {
  const {module, image, frames} = event.data;
  const spacing = snapshotSpacing(frames);
  const engine = new SongEngine(new WebAssembly.Instance(new WebAssembly.Module(module), {}), image);
  while (!engine.ended) {
    engine.render(kBufferFrames);
    if (engine.frame % spacing === 0 && !engine.ended) {
      const snapshot = engine.snapshot();
      postMessage(snapshot, [snapshot.state]);
    }
  }
  close();
};
