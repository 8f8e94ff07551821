// The one place where pictures of what the packages draw come into the page. The server
// says which kinds it draws ("pictures" in its state: inspector, inspectorLayout, dropdown,
// dropdownEntries, palette, paletteBitmap, toolbar, form, formFrame); for any other kind
// every caller draws with HTML and gets null here. The JSON kinds say where things lie in
// the pictures, so the page holds no measure of its own.
import { get, tokenQuery } from '/page/api.js';

let kinds = new Set();

export function setAvailable(list) {
  kinds = new Set(Array.isArray(list) ? list : []);
}

export function has(what) {
  return kinds.has(what);
}

// params name the row, entry or class; version makes a new picture after every step.
export function pictureUrl(what, params, version) {
  if (!kinds.has(what)) return null;
  const query = new URLSearchParams({ what, ...params, v: String(version ?? 0) });
  return `/api/picture?${query}&${tokenQuery()}`;
}

export function pictureImage(what, params, version, alt) {
  const url = pictureUrl(what, params, version);
  if (!url) return null;
  const img = document.createElement('img');
  img.src = url;
  img.alt = alt ?? '';
  return img;
}

// Data that goes with a picture (the drop-down's entry rectangles), or null.
export async function pictureData(what, params, version) {
  if (!kinds.has(what)) return null;
  const answer = await get('/api/picture', { what, ...params, v: String(version ?? 0) });
  return answer.ok ? answer.body : null;
}
