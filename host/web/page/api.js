// The server's JSON API. Every request carries the page's token.
const token = document.querySelector('meta[name="idehost-token"]').content;

export function tokenQuery() {
  return `token=${encodeURIComponent(token)}`;
}

async function answer(response) {
  let body = null;
  try {
    body = await response.json();
  } catch {
    body = { error: `HTTP ${response.status}` };
  }
  return { ok: response.ok, status: response.status, body };
}

// Told when a request finds no server (the answer is then { ok: false, status: 0 }).
let lostHandler = null;
export function onLost(handler) {
  lostHandler = handler;
}

async function request(url, init) {
  let response;
  try {
    response = await fetch(url, init);
  } catch {
    lostHandler?.();
    return { ok: false, status: 0, body: { error: 'disconnected' } };
  }
  return answer(response);
}

export async function get(path, params = {}) {
  const query = new URLSearchParams(params).toString();
  return request(query ? `${path}?${query}` : path, { headers: { 'X-Idehost-Token': token } });
}

// Runs one gesture in the session: { ok, status, body: { version, state, step | error } }.
export async function gesture(g) {
  return request('/api/gesture', {
    method: 'POST',
    headers: { 'X-Idehost-Token': token, 'Content-Type': 'application/json' },
    body: JSON.stringify(g),
  });
}

// Calls onState({ version, state, pictures }) for every step of the session, whichever
// tab ran it; lost() when the server goes away, back() when the stream opens again.
export function follow(onState, { lost, back } = {}) {
  const source = new EventSource(`/api/events?${tokenQuery()}`);
  let gone = false;
  source.addEventListener('state', (e) => onState(JSON.parse(e.data)));
  source.addEventListener('error', () => {
    if (gone) return;
    gone = true;
    lost?.();
  });
  source.addEventListener('open', () => {
    if (!gone) return;
    gone = false;
    back?.();
  });
  return source;
}
