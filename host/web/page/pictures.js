// The one place where pictures of what the packages draw come into the page. The server
// says whether it has a renderer ("pictures" in its state); without one every caller
// draws with HTML and gets null here.
import { tokenQuery } from '/page/api.js';

let available = false;

export function setAvailable(on) {
  available = Boolean(on);
}

// what: "inspector", "dropdown", "toolbar", "palette", "form", "editor"; params name the
// row, entry, button or class. version makes a new picture after every step.
export function pictureUrl(what, params, version) {
  if (!available) return null;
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
