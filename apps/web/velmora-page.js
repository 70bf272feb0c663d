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
//   events=LIST    page events played on the canvas once the game draws,
//                  250 ms apart: "TYPE X Y" separated by ";", TYPE one of
//                  mouseenter, mousemove, mousedown, mouseup, touchstart, touchmove,
//                  touchend, X and Y in canvas pixels
//   report=URL     where the finished run's report is POSTed as JSON:
//                  status, stdout and stderr lines, shots (base64 PNG),
//                  time from loading the page to the first drawn frame,
//                  mean time of a drawn frame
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

  // Plays the events= list as the browser would deliver a hand's input.
  function playEvents(canvas, list) {
    const steps = list.split(";").map(step => step.trim().split(/\s+/)).filter(step => step.length === 3);
    steps.forEach(([type, x, y], i) => setTimeout(() => {
      const rect = canvas.getBoundingClientRect();
      const at = { clientX: rect.left + Number(x), clientY: rect.top + Number(y), bubbles: true, cancelable: true };
      if (type.startsWith("touch")) {
        const touch = new Touch(Object.assign({ identifier: 1, target: canvas }, at));
        const touches = type === "touchend" ? [] : [touch];
        canvas.dispatchEvent(new TouchEvent(type, Object.assign(
          { touches: touches, targetTouches: touches, changedTouches: [touch] }, at)));
      } else {
        at.buttons = type === "mouseup" ? 0 : 1;
        at.button = 0;
        (type === "mouseup" ? document : canvas).dispatchEvent(new MouseEvent(type, at));
      }
    }, 250 * (i + 1)));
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
                     firstFrameMs: null, mainToFirstFrameMs: null, frameMs: null };
    let finish;
    const finished = new Promise(resolve => { finish = resolve; });
    const module = await createVelmora({
      canvas: canvas,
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
        if (params.get("events")) playEvents(canvas, params.get("events"));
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
    for (const name of module.FS.readdir("/shots")) {
      if (name !== "." && name !== "..")
        report.shots[name] = toBase64(module.FS.readFile("/shots/" + name));
    }
    await fetch(params.get("report"), { method: "POST", body: JSON.stringify(report) });
    return started;
  }

  // Browsers keep audio suspended until the page is used.
  function resumeSound() {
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
