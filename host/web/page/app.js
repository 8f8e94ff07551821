// The designer page: one design session on the server, drawn from the state it sends
// after every step (to every tab open on it), driven by gestures.
import { follow, gesture, get, onLost } from '/page/api.js';
import { Designer } from '/page/designer.js';
import { EditorWindow } from '/page/editor.js';
import { kindOf, loadGestures } from '/page/gestures.js';
import { Inspector } from '/page/inspector.js';
import { setAvailable } from '/page/pictures.js';

let current = { version: 0, state: null, pictures: false };
const windows = new Map();  // collection -> EditorWindow

const message = document.getElementById('message');
function say(text, isError = false) {
  message.textContent = text;
  message.classList.toggle('error', isError);
}

// The server gone: said once, with a way back when it is there again.
const banner = document.getElementById('disconnected');
function disconnected() {
  banner.hidden = false;
  document.body.classList.add('disconnected');
  say('disconnected', true);
}
async function reconnect() {
  const answer = await get('/api/state');
  if (!answer.ok) return disconnected();
  banner.hidden = true;
  document.body.classList.remove('disconnected');
  say('');
  current.version = 0;  // a restarted server counts from 1 again
  apply(answer.body);
}
document.getElementById('reconnect').addEventListener('click', reconnect);

async function run(g) {
  const answer = await gesture(g);
  if (answer.status === 0) return answer;
  const body = answer.body ?? {};
  if (body.state && body.version)
    apply({ version: body.version, state: body.state, pictures: current.pictures });
  if (!answer.ok) say(body.error ?? `HTTP ${answer.status}`, true);
  else if (g.kind === 'save') say(`saved ${body.state.file}`);
  else say('');
  return answer;
}

const designer = new Designer(document.getElementById('palette'),
                              document.getElementById('designer'), run);
const inspector = new Inspector(document.getElementById('inspector-rows'),
                                document.getElementById('inspector-selection'), run);

function render() {
  const { state, version } = current;
  document.body.dataset.version = String(version);
  document.getElementById('title').textContent = `${state.form}: ${state.formClass}` +
    (state.designedOn !== state.formClass ? ` (designed on ${state.designedOn})` : '');
  document.getElementById('file').textContent = state.file;
  document.getElementById('modified').hidden = !state.modified;
  showHistory(state);
  designer.update(state, version);
  inspector.update(state, version);

  const container = document.getElementById('editors');
  const open = new Set();
  state.editors.forEach((editor, i) => {
    const key = editor.collection || `#${i}`;
    open.add(key);
    let w = windows.get(key);
    if (!w) {
      w = new EditorWindow(container, run);
      windows.set(key, w);
    }
    w.update(editor, version);
  });
  for (const [key, w] of windows)
    if (!open.has(key)) {
      w.remove();
      windows.delete(key);
    }
}

function apply(next) {
  if (next.version <= current.version) return;
  current = next;
  setAvailable(next.pictures);
  render();
}

document.addEventListener('keydown', (e) => {
  if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 's') {
    e.preventDefault();
    run({ kind: 'save' });
  }
});
document.getElementById('save').addEventListener('click', () => run({ kind: 'save' }));

// --- undo and redo: Ctrl+Z, Ctrl+Y or Ctrl+Shift+Z, and the two tool buttons ---------------

const undoButton = document.getElementById('undo');
const redoButton = document.getElementById('redo');

function showHistory(state) {
  const steps = (n) => (n === 1 ? '1 step' : `${n} steps`);
  undoButton.disabled = !kindOf('undo') || !state.open || !(state.undoSteps > 0);
  redoButton.disabled = !kindOf('redo') || !state.open || !(state.redoSteps > 0);
  undoButton.title = `Undo (Ctrl+Z): ${steps(state.undoSteps ?? 0)}`;
  redoButton.title = `Redo (Ctrl+Y, Ctrl+Shift+Z): ${steps(state.redoSteps ?? 0)}`;
}

function historyGesture(verb) {
  const kind = kindOf(verb);
  if (kind) run({ kind });
}

// What is typed into a field of the page (an inspector value) is the field's own: its
// text has its own undo and clipboard.
function inField(target) {
  return target instanceof Element &&
    !!target.closest('input, textarea, select, [contenteditable]:not([contenteditable="false"])');
}

// The letter of a key whatever the keyboard's layout (Ctrl+Z where Z is elsewhere).
function letterOf(e) {
  if (/^[a-z]$/i.test(e.key)) return e.key.toLowerCase();
  return /^Key[A-Z]$/.test(e.code) ? e.code.slice(3).toLowerCase() : '';
}

function historyKey(e) {
  if (!(e.ctrlKey || e.metaKey) || e.altKey || inField(e.target)) return;
  const letter = letterOf(e);
  if (letter === 'z' && !e.shiftKey) historyGesture('undo');
  else if ((letter === 'y' && !e.shiftKey) || (letter === 'z' && e.shiftKey)) historyGesture('redo');
  else return;
  e.preventDefault();
}

document.addEventListener('keydown', historyKey);
undoButton.addEventListener('click', () => historyGesture('undo'));
redoButton.addEventListener('click', () => historyGesture('redo'));

// --- the clipboard: Ctrl+C, Ctrl+X and Ctrl+V through the browser's own -----------------------

// The selected components as form text, or the selected items of an editor window as
// collection item text, when the session offers copying them.
function clipboardGesture(target, what) {
  const editor = target instanceof Element ? target.closest('.editor') : null;
  if (editor) {
    const kind = kindOf(`editor ${what}`);
    return kind && editor.dataset.collection ? { kind, window: editor.dataset.collection } : null;
  }
  const kind = kindOf(what);
  return kind ? { kind } : null;
}

// The text this page last put on the browser's clipboard: the session holds it too.
let copiedHere = null;

// Where the asynchronous clipboard is missing (a page not served from this machine), the
// older copy command of a text field still reaches the clipboard.
function writeClipboard(text) {
  if (navigator.clipboard?.writeText) return navigator.clipboard.writeText(text);
  const field = document.createElement('textarea');
  field.value = text;
  field.style.cssText = 'position:fixed;left:-1000px;top:0;opacity:0';
  document.body.append(field);
  field.select();
  const done = document.execCommand('copy');
  field.remove();
  return done ? Promise.resolve() : Promise.reject(new Error('copy refused'));
}

// Whether the keys are the form's or an editor window's: they have the focus, or nothing
// else does and no text of the page is marked (marked text copies as the browser copies).
function designing() {
  const focus = document.activeElement;
  if (focus?.closest?.('#designer, .editor')) return true;
  if (inField(focus)) return false;
  return window.getSelection()?.isCollapsed ?? true;
}

async function copyOut(e, what) {
  if (inField(e.target) || !designing()) return;
  const g = clipboardGesture(document.activeElement, what);
  if (!g) return;
  e.preventDefault();
  const answer = await run(g);
  if (!answer.ok || typeof answer.body?.clipboard !== 'string') return;
  try {
    await writeClipboard(answer.body.clipboard);
    copiedHere = answer.body.clipboard;
  } catch {
    copiedHere = null;
    say('the browser did not let the page write its clipboard; the copy is kept in the session',
        true);
  }
}

// The browser's text is pasted (what was copied from a form file elsewhere, too); with
// nothing there, what the session copied last. What this page copied itself is not sent
// back when it is more than a request may carry: the session holds it already.
const LARGEST_SENT = 63 * 1024;
const sentSize = (text) => new TextEncoder().encode(JSON.stringify(text)).length;
function pasteIn(e) {
  if (inField(e.target) || !designing()) return;
  const g = clipboardGesture(document.activeElement, 'paste');
  if (!g) return;
  e.preventDefault();
  const text = e.clipboardData?.getData('text/plain') ?? '';
  if (text.trim() && !(text === copiedHere && sentSize(text) > LARGEST_SENT)) g.clipboard = text;
  run(g);
}

document.addEventListener('copy', (e) => copyOut(e, 'copy'));
document.addEventListener('cut', (e) => copyOut(e, 'cut'));
document.addEventListener('paste', pasteIn);

// --- leaving: the browser asks first while the form has changes not saved ------------------

window.addEventListener('beforeunload', (e) => {
  if (!current.state?.modified) return;
  e.preventDefault();
  e.returnValue = '';
});

onLost(disconnected);
const [state, palette] = await Promise.all([get('/api/state'), get('/api/palette'),
                                            loadGestures()]);
if (state.ok) apply(state.body);
else if (state.status) say(state.body.error ?? 'cannot reach the session', true);
if (palette.ok) designer.setPalette(palette.body.pages);
follow(apply, { lost: disconnected, back: reconnect });
