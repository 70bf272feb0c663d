// The page around the web runtime: fetches the package zip named in the URL
// (?package=GAME.zip, else game.zip beside the page) or takes one dropped on
// the page, starts the runtime on it, shows script errors under the canvas
// and sends traces and errors to the console. Sound starts with the first
// click or key, as browsers allow.
//
// Further parameters, for tests and for trying things out:
//   args=OPTIONS   the desktop player's options (--frames, --dt, --shot
//                  N:/shots/NAME.png, --size, --verbose), space-separated
//   input=URL      a touch script, played as --input
//   events=LIST    page events dispatched as a hand's input would be, each
//                  at the start of the frame it names, so it reaches the
//                  game in that frame as a touch script's line would;
//                  entries separated by ";", X and Y in canvas pixels:
//                    FRAME mouseenter|mousemove|mousedown|mouseup X Y [BUTTON]
//                      (BUTTON 0 the left one, 2 the right one)
//                    FRAME touchstart|touchmove|touchend ID X Y [ID X Y ...]
//                      (the touches that changed; the others held stay in
//                      the event's list of touches)
//                    FRAME keydown|keyup CODE  (a KeyboardEvent code: KeyA,
//                      Digit1, Space, Enter, Escape, ArrowLeft, ...)
//   drop=URL       a zip dropped on the page, as a hand would, once the
//                  first package draws
//   loop=timer     frames from a 60 Hz timer instead of the display's frame
//                  callback: a headless browser on virtual time runs timers
//                  but never a frame callback
//   report=URL     where the finished run's report is POSTed as JSON:
//                  status, stdout and stderr lines, shots (base64 PNG),
//                  time from loading the page to the first drawn frame,
//                  mean time of a drawn frame, the states of the sound's
//                  audio context as frames went by, the frame of the first
//                  press on the page and the loudest sample the sound put
//                  out; a run replaced by a dropped package reports nothing.
//                  While it plays, the report so far is window.velmoraRun.
"use strict";

(function () {
  const params = new URLSearchParams(location.search);
  const statusLine = document.getElementById("status");
  const errorPanel = document.getElementById("errors");
  const stage = document.getElementById("stage");
  let current = null;

  function setStatus(text) { statusLine.textContent = text; }

  function showError(line) {
    errorPanel.style.display = "block";
    errorPanel.textContent += (errorPanel.textContent ? "\n" : "") + line;
  }

  async function fetchBytes(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ": " + response.status + " " + response.statusText);
    return new Uint8Array(await response.arrayBuffer());
  }

  function toBase64(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  function freshCanvas() {
    const old = document.getElementById("canvas");
    const canvas = old.cloneNode(false);
    old.replaceWith(canvas);
    return canvas;
  }

  // The key code browsers still give with each key (SDL reads it) for a
  // KeyboardEvent code of the events= list.
  function legacyKeyCode(code) {
    const named = { Space: 32, Enter: 13, Escape: 27, Tab: 9, Backspace: 8, ShiftLeft: 16, ControlLeft: 17,
                    AltLeft: 18, ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40 };
    if (code in named) return named[code];
    if (/^Key[A-Z]$/.test(code)) return code.charCodeAt(3);
    if (/^Digit[0-9]$/.test(code)) return code.charCodeAt(5);
    if (/^F([1-9]|1[0-2])$/.test(code)) return 111 + Number(code.slice(1));
    throw new Error("events: no key code for " + code);
  }

  function keyName(code) {
    if (/^Key[A-Z]$/.test(code)) return code.slice(3).toLowerCase();
    if (/^Digit[0-9]$/.test(code)) return code.slice(5);
    return code === "Space" ? " " : code;
  }

  // The events= list by frame; touches held between entries are kept, so a
  // touch event lists every finger on the glass as a browser's does.
  function scheduleEvents(canvas, list) {
    const byFrame = new Map();
    for (const entry of list.split(";").map(text => text.trim()).filter(Boolean)) {
      const [frame, type, ...rest] = entry.split(/\s+/);
      if (!/^[0-9]+$/.test(frame) || !type) throw new Error("events: cannot read \"" + entry + "\"");
      if (!byFrame.has(Number(frame))) byFrame.set(Number(frame), []);
      byFrame.get(Number(frame)).push([type, rest]);
    }
    const held = new Map();
    function at(x, y) {
      const rect = canvas.getBoundingClientRect();
      return { clientX: rect.left + Number(x), clientY: rect.top + Number(y), bubbles: true, cancelable: true };
    }
    function dispatch(type, rest) {
      if (type.startsWith("touch")) {
        const changed = [];
        for (let i = 0; i + 2 < rest.length; i += 3) {
          const touch = new Touch(Object.assign({ identifier: Number(rest[i]), target: canvas }, at(rest[i + 1], rest[i + 2])));
          changed.push(touch);
          if (type === "touchend") held.delete(touch.identifier);
          else held.set(touch.identifier, touch);
        }
        const touches = Array.from(held.values());
        canvas.dispatchEvent(new TouchEvent(type, Object.assign(
          { touches: touches, targetTouches: touches, changedTouches: changed }, at(rest[1], rest[2]))));
      } else if (type.startsWith("key")) {
        const code = rest[0];
        canvas.dispatchEvent(new KeyboardEvent(type, { code: code, key: keyName(code), keyCode: legacyKeyCode(code),
                                                       which: legacyKeyCode(code), bubbles: true, cancelable: true }));
      } else if (type.startsWith("mouse")) {
        const options = at(rest[0], rest[1]);
        options.button = Number(rest[2] || 0);
        options.buttons = type === "mouseup" ? 0 : (options.button === 2 ? 2 : 1);
        (type === "mouseup" ? document : canvas).dispatchEvent(new MouseEvent(type, options));
      } else {
        throw new Error("events: unknown event " + type);
      }
    }
    return frame => {
      for (const [type, rest] of byFrame.get(frame) || []) dispatch(type, rest);
    };
  }

  // A zip dropped on the page as a hand drops a file from the desktop.
  async function dropPackage(url) {
    const bytes = await fetchBytes(url);
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], url.split("/").pop(), { type: "application/zip" }));
    stage.dispatchEvent(new DragEvent("dragover", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    stage.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }

  function audioState(module) {
    const sdl = module.SDL2;
    return sdl && sdl.audioContext ? sdl.audioContext.state : "none";
  }

  // The loudest sample of what the sound puts out, seen after SDL filled
  // each buffer.
  function listenToSound(module, report) {
    const node = module.SDL2 && module.SDL2.audio && module.SDL2.audio.scriptProcessorNode;
    if (!node || node.velmoraListened) return;
    node.velmoraListened = true;
    node.addEventListener("audioprocess", event => {
      for (let c = 0; c < event.outputBuffer.numberOfChannels; ++c) {
        for (const sample of event.outputBuffer.getChannelData(c))
          if (Math.abs(sample) > report.soundPeak) report.soundPeak = Math.abs(sample);
      }
    });
  }

  async function run(packageBytes, packageName) {
    if (current) {
      current._velmora_stop();
      current = null;
    }
    errorPanel.textContent = "";
    errorPanel.style.display = "none";
    const canvas = freshCanvas();
    const args = ["--trace"].concat((params.get("args") || "").split(" ").filter(Boolean));
    const input = params.get("input");
    const inputBytes = input ? await fetchBytes(input) : null;
    if (inputBytes) args.push("--input", "/input.txt");
    args.push("/game.zip");

    const report = { package: packageName, status: null, stdout: [], stderr: [], shots: {},
                     firstFrameMs: null, mainToFirstFrameMs: null, frameMs: null, frame: 0, audio: [],
                     firstPressFrame: null, soundPeak: 0 };
    window.velmoraRun = report;
    const eventsOfFrame = params.get("events") ? scheduleEvents(canvas, params.get("events")) : null;
    const dropUrl = params.get("drop");
    params.delete("drop");
    let module = null;
    let finish;
    const finished = new Promise(resolve => { finish = resolve; });
    module = await createVelmora({
      canvas: canvas,
      velmoraTimerFrames: params.get("loop") === "timer",
      print: line => { report.stdout.push(line); console.log(line); },
      printErr: line => {
        report.stderr.push(line);
        console.error(line);
        // The GL emulation's own notes are not the game's errors.
        if (!line.startsWith("WARNING: using emscripten GL")) showError(line);
      },
      // From the page's navigation start (fetching the page, the runtime and
      // the package included), and from the start of main.
      velmoraFirstFrame: ms => {
        report.firstFrameMs = performance.now();
        report.mainToFirstFrameMs = ms;
        if (dropUrl) dropPackage(dropUrl).catch(e => setStatus(String(e)));
      },
      velmoraFrameStart: frame => {
        report.frame = frame;
        listenToSound(module, report);
        const state = audioState(module);
        if (!report.audio.length || report.audio[report.audio.length - 1].state !== state)
          report.audio.push({ frame: frame, state: state });
        if (eventsOfFrame) eventsOfFrame(frame);
      },
      velmoraFinished: (status, drawingMs, drawnFrames) => {
        if (drawnFrames > 0) report.frameMs = drawingMs / drawnFrames;
        finish(status);
      },
    });
    current = module;
    module.FS.writeFile("/game.zip", packageBytes);
    if (inputBytes) module.FS.writeFile("/input.txt", inputBytes);
    module.FS.mkdir("/shots");
    setStatus(packageName);
    canvas.focus();
    const started = module.callMain(args);
    if (!params.has("report")) return;
    report.status = await finished;
    // A package dropped meanwhile took the page over; its run reports.
    if (current !== module) return;
    for (const name of module.FS.readdir("/shots")) {
      if (name !== "." && name !== "..")
        report.shots[name] = toBase64(module.FS.readFile("/shots/" + name));
    }
    await fetch(params.get("report"), { method: "POST", body: JSON.stringify(report) });
    return started;
  }

  // Browsers keep audio suspended until the page is used.
  function resumeSound() {
    const run = window.velmoraRun;
    if (run && run.firstPressFrame === null) run.firstPressFrame = run.frame;
    const sdl = current && current.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === "suspended") sdl.audioContext.resume();
  }
  for (const type of ["pointerdown", "keydown", "touchend"])
    document.addEventListener(type, resumeSound, true);

  // A package zip dropped on the page replaces the game.
  document.addEventListener("dragover", event => {
    event.preventDefault();
    stage.classList.add("dropping");
  });
  document.addEventListener("dragleave", () => stage.classList.remove("dropping"));
  document.addEventListener("drop", async event => {
    event.preventDefault();
    stage.classList.remove("dropping");
    const file = event.dataTransfer.files[0];
    if (!file) return;
    try {
      await run(new Uint8Array(await file.arrayBuffer()), file.name);
    } catch (e) {
      setStatus(String(e));
    }
  });

  const packageUrl = params.get("package") || "game.zip";
  fetchBytes(packageUrl)
    .then(bytes => run(bytes, packageUrl))
    .catch(e => setStatus(String(e) + " (drop a package zip on the page)"));
})();
