// The session's gesture table (GET /api/gestures). The page names the gestures of its keys
// and tool buttons by their verbs and offers one only when the session has it.
import { get } from '/page/api.js';

let kinds = new Map();  // verb -> the gesture's kind on the wire

export async function loadGestures() {
  const answer = await get('/api/gestures');
  if (answer.ok) kinds = new Map(answer.body.gestures.map((g) => [g.verb, g.kind]));
  return answer.ok;
}

// The kind of the gesture with that verb ('undo', 'editor move-up'); null when the session
// has none.
export function kindOf(verb) {
  return kinds.get(verb) ?? null;
}
