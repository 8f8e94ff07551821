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

export async function get(path, params = {}) {
  const query = new URLSearchParams(params).toString();
  const response = await fetch(query ? `${path}?${query}` : path, {
    headers: { 'X-Idehost-Token': token },
  });
  return answer(response);
}

// Runs one gesture in the session: { ok, status, body: { version, state, step | error } }.
export async function gesture(g) {
  const response = await fetch('/api/gesture', {
    method: 'POST',
    headers: { 'X-Idehost-Token': token, 'Content-Type': 'application/json' },
    body: JSON.stringify(g),
  });
  return answer(response);
}

// Calls onState({ version, state, pictures }) for every step of the session, whichever
// tab ran it.
export function follow(onState) {
  const source = new EventSource(`/api/events?${tokenQuery()}`);
  source.addEventListener('state', (e) => onState(JSON.parse(e.data)));
  return source;
}
