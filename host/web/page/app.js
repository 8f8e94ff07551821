// The designer page: one design session on the server, drawn from the state it sends
// after every step (to every tab open on it), driven by gestures.
import { follow, gesture, get, onLost } from '/page/api.js';
import { Designer } from '/page/designer.js';
import { EditorWindow } from '/page/editor.js';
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

onLost(disconnected);
const [state, palette] = await Promise.all([get('/api/state'), get('/api/palette')]);
if (state.ok) apply(state.body);
else if (state.status) say(state.body.error ?? 'cannot reach the session', true);
if (palette.ok) designer.setPalette(palette.body.pages);
follow(apply, { lost: disconnected, back: reconnect });
