// The browser debugger: polls the running game's debug server (same origin)
// and shows its variables, log, script position, layers, picture and memory.
"use strict";

const $ = (id) => document.getElementById(id);
const api = (name) => "/velnora/api/" + name;
let gameState = null;

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// Runs `work` again `ms` after it finished, never two at once.
function every(ms, work) {
  const run = async () => {
    try { await work(); } catch (e) { /* the game may be gone; try again later */ }
    setTimeout(run, ms);
  };
  run();
}

async function getJson(name) {
  const reply = await fetch(api(name), { cache: "no-store" });
  if (!reply.ok) throw new Error(reply.status);
  return reply.json();
}

// ---- the run's token ----
// It arrives in the address's fragment (#token=HEX, which the browser never
// sends), or pasted by the author; it lives in this tab's sessionStorage and
// never stays in the address bar, so it is not in history or bookmarks.
const TOKEN_KEY = "velnora.token";

function token() {
  return sessionStorage.getItem(TOKEN_KEY) || "";
}

function takeTokenFromAddress() {
  if (!location.hash) return;
  const given = new URLSearchParams(location.hash.slice(1)).get("token");
  if (given) sessionStorage.setItem(TOKEN_KEY, given.trim());
  history.replaceState(null, "", location.pathname + location.search);
}

function showTokenForms(why) {
  const have = token() !== "";
  $("token-why").textContent = why ? why + " " : "";
  $("token-ask").hidden = have;
  document.querySelectorAll(".token-form").forEach((form) => { form.hidden = have; });
}

// Asks for the token again; `why` says what went wrong, if anything.
function askForToken(why) {
  sessionStorage.removeItem(TOKEN_KEY);
  showTokenForms(why);
  $("token-ask").querySelector("input").focus();
}

document.querySelectorAll(".token-form").forEach((form) => form.addEventListener("submit", (event) => {
  event.preventDefault();
  const input = form.querySelector("input");
  const given = input.value.trim();
  input.value = "";
  if (!given) return;
  sessionStorage.setItem(TOKEN_KEY, given);
  showTokenForms("");
}));

// A POST that needs the token: null without one (the author is asked for
// it); a 403 means the token is stale (a new run has a new one).
async function post(path, body) {
  if (!token()) {
    askForToken("");
    return null;
  }
  const reply = await fetch(path, { method: "POST", headers: { "X-Velnora-Token": token() }, body: body || "1" });
  if (reply.status === 403) {
    askForToken("The token was refused (each run has a new one).");
    return null;
  }
  return { ok: reply.ok, text: await reply.text() };
}

// ---- state, controls, script ----
const sources = new Map();
let shownFile = null;

async function pollState() {
  try {
    gameState = await getJson("state");
  } catch (e) {
    $("status").textContent = "offline";
    $("status").className = "badge offline";
    throw e;
  }
  const s = gameState;
  const status = s.paused ? "paused" : s.statusName;
  $("status").textContent = status;
  $("status").className = "badge " + (s.paused ? "paused" : s.status === 0 ? "running" : s.status === 14 ? "ended" : "");
  $("position").textContent = s.file ? s.file + ":" + s.line : "";
  $("frame").textContent = "frame " + s.frame + " · " + s.width + "×" + s.height;
  $("waits").textContent = s.waits.length ? s.waits.join(", ") : "nothing";
  const stack = $("stack");
  stack.replaceChildren(...s.stack.map((f) => el("li", "", f.file + ":" + f.line)));
  await showSource(s.file, s.line);
}

async function showSource(file, line) {
  $("script-file").textContent = file || "";
  if (!file) return;
  if (!sources.has(file)) {
    const reply = await fetch(api("source?file=" + encodeURIComponent(file)), { cache: "no-store" });
    sources.set(file, reply.ok ? (await reply.text()).split(/\r?\n/) : []);
  }
  const box = $("source");
  if (shownFile !== file) {
    shownFile = file;
    box.replaceChildren(...sources.get(file).map((text, i) => {
      const row = el("div", "src-line");
      const number = el("span", "src-no", String(i + 1));
      number.addEventListener("click", () => toggleBreakpoint(file, i + 1));
      row.append(number, el("span", "src-text", text || " "));
      return row;
    }));
    box.dataset.line = "";
  }
  const breaks = new Set(gameState.breakpoints.filter((b) => b.file === file).map((b) => b.line));
  box.querySelectorAll(".src-line").forEach((row, i) => row.classList.toggle("break", breaks.has(i + 1)));
  if (box.dataset.line !== String(line)) {
    box.querySelectorAll(".current").forEach((row) => row.classList.remove("current"));
    const row = box.children[line - 1];
    if (row) {
      row.classList.add("current");
      const top = row.offsetTop - box.offsetTop;
      if (top < box.scrollTop || top > box.scrollTop + box.clientHeight - 20)
        box.scrollTop = top - box.clientHeight / 3;
    }
    box.dataset.line = String(line);
  }
}

async function toggleBreakpoint(file, line) {
  const on = !(gameState && gameState.breakpoints.some((b) => b.file === file && b.line === line));
  await post(api("breakpoint"), JSON.stringify({ file, line, on }));
  await pollState();
}

for (const name of ["pause", "step", "continue"])
  $(name).addEventListener("click", async () => { await post(api(name)); await pollState(); });

// ---- variables ----
let prefix = "";
const varRows = new Map();
let lastVars = {};

async function pollVars() {
  const vars = await getJson("vars");
  const filter = $("vars-filter").value.toLowerCase();
  const body = $("vars").tBodies[0];
  const names = Object.keys(vars).filter((n) => n.startsWith(prefix) && n.toLowerCase().includes(filter));
  const shown = names.slice(0, 1500);
  const rows = shown.map((name) => {
    let row = varRows.get(name);
    if (!row) {
      row = el("tr");
      row.append(el("td", "", name), el("td"));
      varRows.set(name, row);
    }
    const value = vars[name];
    if (row.cells[1].textContent !== value) {
      row.cells[1].textContent = value;
      if (name in lastVars && lastVars[name] !== value) {
        row.classList.remove("changed");
        void row.offsetWidth; // restarts the highlight
        row.classList.add("changed");
      }
    }
    return row;
  });
  body.replaceChildren(...rows);
  lastVars = vars;
  const total = Object.keys(vars).length;
  $("vars-count").textContent = names.length === total ? total : names.length + " of " + total;
}
$("vars-filter").addEventListener("input", () => pollVars().catch(() => {}));
$("prefixes").addEventListener("click", (event) => {
  const button = event.target.closest("button");
  if (!button) return;
  prefix = button.dataset.prefix;
  $("prefixes").querySelectorAll("button").forEach((b) => b.classList.toggle("on", b === button));
  pollVars().catch(() => {});
});

// ---- layers and the screen ----
let selectedPath = null;
let layerBoxes = new Map();

async function pollLayers() {
  const tree = (await getJson("layers")).layers;
  const rows = [];
  layerBoxes = new Map();
  const walk = (nodes, depth, x, y) => {
    for (const layer of nodes) {
      const left = x + layer.left, top = y + layer.top;
      layerBoxes.set(layer.path, { left, top, width: layer.width, height: layer.height });
      const row = el("tr", (layer.visible ? "" : "hidden") + (layer.path === selectedPath ? " selected" : ""));
      const name = el("td", "", layer.path);
      name.style.paddingLeft = 6 + depth * 12 + "px";
      const n = (v) => Math.round(v * 100) / 100;
      row.append(name, el("td", "", layer.kind), el("td", "", layer.visible ? "yes" : "no"),
        el("td", "", n(layer.left) + "," + n(layer.top)), el("td", "", n(layer.width) + "×" + n(layer.height)),
        el("td", "", n(layer.alpha)), el("td", "", layer.mode));
      row.addEventListener("click", () => { selectedPath = layer.path === selectedPath ? null : layer.path; pollLayers(); });
      rows.push(row);
      walk(layer.children, depth + 1, left, top);
    }
  };
  walk(tree, 0, 0, 0);
  $("layers").tBodies[0].replaceChildren(...rows);
  $("layers-count").textContent = rows.length;
  placeOutline();
}

function placeOutline() {
  const outline = $("outline");
  const box = selectedPath && layerBoxes.get(selectedPath);
  const picture = $("screen");
  if (!box || !picture.naturalWidth) { outline.hidden = true; return; }
  const scale = picture.clientWidth / picture.naturalWidth;
  outline.hidden = false;
  outline.style.left = picture.offsetLeft + box.left * scale + "px";
  outline.style.top = picture.offsetTop + box.top * scale + "px";
  outline.style.width = Math.max(2, box.width * scale) + "px";
  outline.style.height = Math.max(2, box.height * scale) + "px";
}

async function pollScreen() {
  if (document.hidden) return;
  const reply = await fetch(api("screen.png"), { cache: "no-store" });
  if (!reply.ok) return;
  const url = URL.createObjectURL(await reply.blob());
  const picture = $("screen");
  await new Promise((done) => { picture.onload = picture.onerror = done; picture.src = url; });
  if (picture.dataset.url) URL.revokeObjectURL(picture.dataset.url);
  picture.dataset.url = url;
  $("screen-size").textContent = picture.naturalWidth + "×" + picture.naturalHeight;
  placeOutline();
}
window.addEventListener("resize", placeOutline);

// ---- trace ----
let logAfter = 0;
let tracePaused = false;
const LOG_KEEP = 2000;

function traceVisible(row) {
  const filter = $("trace-filter").value.toLowerCase();
  row.hidden = filter !== "" && !row.textContent.toLowerCase().includes(filter);
}

async function pollLog() {
  if (tracePaused) return;
  const lines = (await getJson("log?after=" + logAfter)).lines;
  if (!lines.length) return;
  const box = $("trace");
  const atEnd = box.scrollTop + box.clientHeight >= box.scrollHeight - 4;
  for (const line of lines) {
    const row = el("div", "log l" + line.level, line.text);
    traceVisible(row);
    box.append(row);
    logAfter = line.serial;
  }
  while (box.childElementCount > LOG_KEEP) box.firstElementChild.remove();
  if (atEnd) box.scrollTop = box.scrollHeight;
}
$("trace-filter").addEventListener("input", () => $("trace").querySelectorAll(".log").forEach(traceVisible));
$("trace-pause").addEventListener("click", () => {
  tracePaused = !tracePaused;
  $("trace-pause").textContent = tracePaused ? "Resume" : "Pause";
  $("trace-pause").classList.toggle("on", tracePaused);
});
$("trace-clear").addEventListener("click", () => $("trace").replaceChildren());

// ---- Lua console ----
// A Lua string literal of any text: every byte outside plain ASCII escaped.
function luaString(text) {
  let out = '"';
  for (const byte of new TextEncoder().encode(text)) {
    const c = String.fromCharCode(byte);
    out += byte < 32 || byte > 126 || c === '"' || c === "\\" ? "\\" + byte : c;
  }
  return out + '"';
}

function consoleCode(line) {
  return "function __velnora_console(o)\n" +
    "  __velnora_console = nil\n" +
    "  local src = " + luaString(line) + "\n" +
    '  local f, e = loadstring("return " .. src, "=console")\n' +
    '  if not f then f, e = loadstring(src, "=console") end\n' +
    '  if not f then o:setHttpResponse("error: " .. tostring(e)) return end\n' +
    "  local r = { pcall(f) }\n" +
    '  if not r[1] then o:setHttpResponse("error: " .. tostring(r[2])) return end\n' +
    "  local out = {}\n" +
    "  for i = 2, table.maxn(r) do out[#out + 1] = tostring(r[i]) end\n" +
    '  o:setHttpResponse(#out == 0 and "(no value)" or table.concat(out, "\\t"))\n' +
    "end\n";
}

$("lua-form").addEventListener("submit", async (event) => {
  event.preventDefault();
  const line = $("lua-line").value;
  if (!line.trim()) return;
  const out = $("lua-out");
  out.append(el("div", "in", line));
  const reply = await post("/lua/__velnora_console", consoleCode(line)).catch(() => ({ ok: false, text: "no answer" }));
  if (!reply) {
    out.append(el("div", "err", "not run: the console needs the token"));
    out.scrollTop = out.scrollHeight;
    return;
  }
  const text = reply.text === "" ? "(no reply)" : reply.text;
  out.append(el("div", reply.ok && !text.startsWith("error: ") ? "out" : "err", text));
  out.scrollTop = out.scrollHeight;
  $("lua-line").value = "";
});

// ---- memory ----
function bytes(n) {
  n = Number(n);
  return n >= 1048576 ? (n / 1048576).toFixed(1) + " MiB" : n >= 1024 ? (n / 1024).toFixed(1) + " KiB" : n + " B";
}

async function pollMemory() {
  const reply = await fetch("/memory_layer", { cache: "no-store" });
  if (!reply.ok) return;
  const [bound = "0", cache = "0", textures = "0"] = (await reply.text()).split("\n");
  const table = el("table");
  const add = (label, value, cls) => {
    const row = el("tr", cls);
    row.append(el("td", "", label), el("td", "", value));
    table.append(row);
  };
  for (const [title, line] of [["surfaces in use", bound], ["surface cache", cache]]) {
    const parts = line.split(",");
    add(title, bytes(parts[parts.length - 1]), "");
    for (let i = 0; i + 1 < parts.length - 1; i += 2) add("  " + parts[i], bytes(parts[i + 1]), "dim");
  }
  add("textures", bytes(textures), "");
  $("memory").replaceChildren(table);
}

// ---- start ----
async function start() {
  takeTokenFromAddress();
  $("token-file").textContent = "debug-" + (location.port || "80") + ".token";
  showTokenForms("");
  every(250, pollState);
  every(500, pollVars);
  every(300, pollLog);
  every(1000, pollLayers);
  every(300, pollScreen);
  every(2000, pollMemory);
}
start();
