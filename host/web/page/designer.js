// The palette and the form under design. The form is the session's own picture of it (the
// renderer's frame, caption, grid, controls and handles); over it lies one box per
// component at the bounds the session gives, for the mouse. Every change is a gesture of
// the session: drag to move (snapped to the grid, Alt without), a handle to resize, a
// rectangle on empty form or Shift+click to select, Ctrl+arrow and Shift+arrow by a pixel,
// Delete, Esc for the parent, a palette button then a click on the form to drop there.
import { pictureData, pictureUrl } from '/page/pictures.js';

const HANDLES = ['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'];

// The session's grid: its step, and whether the mouse snaps to it (Alt: never).
let grid = { step: 8, snap: true };
const snap = (v, free) => (free || !grid.snap || !(grid.step > 1) ? v
  : Math.round(v / grid.step) * grid.step);

// One move gesture of [name, left, top] places, the first one's in x and y, the others'
// in places: the session moves them all as one step.
const moveGesture = (places) => {
  const [[, x, y], ...rest] = places;
  const g = { kind: 'move', names: places.map((p) => p[0]), x, y };
  if (rest.length) g.places = rest.map(([, left, top]) => [left, top]);
  return g;
};

// One size gesture of [name, width, height] extents, the first one's in width and height,
// the others' in sizes: the session sizes them all as one step.
const sizeGesture = (extents) => {
  const [[, width, height], ...rest] = extents;
  const g = { kind: 'size', names: extents.map((e) => e[0]), width, height };
  if (rest.length) g.sizes = rest.map(([, w, h]) => [w, h]);
  return g;
};

export class Designer {
  constructor(paletteEl, formEl, run) {
    this.paletteEl = paletteEl;
    this.formEl = formEl;
    this.run = run;
    this.state = null;
    this.version = 0;
    this.armed = null;  // the palette's class waiting for a click on the form
    this.boxes = new Map();  // name -> overlay box
    this.frame = null;  // { width, height, clientLeft, clientTop } of the form's picture
    this.drawn = '';  // the picture's URL shown or on its way
    formEl.addEventListener('keydown', (e) => this.key(e));
  }

  setPalette(pages) {
    this.paletteEl.replaceChildren(...pages.map((page) => {
      const div = document.createElement('div');
      div.className = 'palette-page';
      div.dataset.page = page.name;
      const name = document.createElement('span');
      name.className = 'page-name';
      name.textContent = page.name;
      div.append(name);
      for (const cls of page.components) {
        const button = document.createElement('button');
        button.type = 'button';
        button.dataset.class = cls;
        button.title = `${cls}: click, then click on the form where it goes (or drag it there)`;
        const url = pictureUrl('paletteBitmap', { class: cls }, 0);
        if (url) {
          const img = document.createElement('img');
          img.src = url;
          img.alt = '';
          img.addEventListener('error', () => img.remove());  // a component without a bitmap
          button.append(img);
        }
        const label = document.createElement('span');
        label.textContent = cls.replace(/^T/, '');
        button.append(label);
        button.draggable = true;
        button.addEventListener('click', () => this.arm(this.armed === cls ? null : cls));
        button.addEventListener('dragstart', (e) => {
          e.dataTransfer.setData('text/x-idehost-class', cls);
          this.arm(cls);
        });
        div.append(button);
      }
      return div;
    }));
  }

  arm(cls) {
    this.armed = cls;
    for (const b of this.paletteEl.querySelectorAll('button'))
      b.classList.toggle('armed', b.dataset.class === cls);
    this.formEl.classList.toggle('dropping', !!cls);
  }

  // --- what the session says -------------------------------------------------------------

  update(state, version) {
    this.state = state;
    this.version = version;
    if (state.grid) grid = state.grid;
    if (!state.open) {
      this.formEl.replaceChildren(document.createTextNode('The designer is closed.'));
      this.boxes.clear();
      this.frameEl = null;
      return;
    }
    if (!this.frameEl) this.build();
    this.drawPicture();
    const [form, ...components] = state.components;
    if (!this.frame) {
      this.client.style.width = `${form.bounds.width}px`;
      this.client.style.height = `${form.bounds.height}px`;
    }
    this.caption.classList.toggle('selected', state.selection.includes(form.name));
    this.caption.dataset.name = form.name;
    this.caption.title = `${form.name}: ${form.class}`;

    // Only the boxes whose component, place or selection changed are touched.
    const selected = new Set(state.selection);
    const seen = new Set();
    for (const c of components) {
      seen.add(c.name);
      let box = this.boxes.get(c.name);
      if (!box) {
        box = document.createElement('div');
        box.className = 'component';
        box.dataset.name = c.name;
        this.boxes.set(c.name, box);
      }
      const parent = this.boxes.get(c.parent) ?? this.client;
      if (box.parentElement !== parent) parent.append(box);
      const b = c.bounds;
      const style = `left:${b.left}px;top:${b.top}px;width:${b.width}px;height:${b.height}px`;
      if (box.dataset.style !== style) {
        box.dataset.style = style;
        box.style.cssText = style;
      }
      box.dataset.class = c.class;
      box.classList.toggle('icon', !b.visual);
      box.classList.toggle('selected', selected.has(c.name));
      box.title = `${c.name}: ${c.class}`;
    }
    for (const [name, box] of this.boxes)
      if (!seen.has(name)) {
        box.remove();
        this.boxes.delete(name);
      }
    this.placeHandles();
  }

  build() {
    const frame = document.createElement('div');
    frame.className = 'form-frame';
    this.picture = document.createElement('img');
    this.picture.className = 'form-picture';
    this.picture.alt = '';
    this.picture.draggable = false;
    this.caption = document.createElement('div');
    this.caption.className = 'form-caption';
    this.client = document.createElement('div');
    this.client.className = 'form-client';
    this.band = document.createElement('div');
    this.band.className = 'band';
    this.band.hidden = true;
    frame.append(this.picture, this.caption, this.client);
    this.client.append(this.band);
    this.formEl.replaceChildren(frame);
    this.frameEl = frame;
    this.boxes.clear();

    this.caption.addEventListener('pointerdown', (e) => {
      this.formEl.focus();
      this.run({ kind: 'select', names: [this.state.components[0].name] });
      e.preventDefault();
    });
    this.client.addEventListener('pointerdown', (e) => this.press(e));
    // The pointer is held by the client while pressed: the box is the one pressed on.
    this.client.addEventListener('dblclick', () => {
      if (this.pressed) this.run({ kind: 'doubleClick', names: [this.pressed] });
    });
    this.client.addEventListener('dragover', (e) => {
      if (this.armed) e.preventDefault();
    });
    this.client.addEventListener('drop', (e) => {
      e.preventDefault();
      const cls = e.dataTransfer.getData('text/x-idehost-class') || this.armed;
      if (cls) this.drop(cls, this.point(e));
    });
  }

  // The session's picture of the form, asked for again after every step (the newest one
  // only: a picture still on its way is replaced when it arrives).
  async drawPicture() {
    const url = pictureUrl('form', {}, this.version);
    if (!url) {
      this.frameEl.classList.add('unpictured');
      return;
    }
    if (!this.frame) {
      this.frame = await pictureData('formFrame', {}, this.version);
      if (!this.frame) return;
      this.client.style.left = `${this.frame.clientLeft}px`;
      this.client.style.top = `${this.frame.clientTop}px`;
      this.caption.style.height = `${this.frame.clientTop - this.frame.clientLeft}px`;
    }
    if (this.drawn === url) return;
    this.drawn = url;
    if (this.loading) return;
    this.loading = true;
    for (let shown = ''; shown !== this.drawn;) {
      shown = this.drawn;
      const next = new Image();
      next.src = shown;
      try {
        await next.decode();
      } catch {
        break;
      }
      if (shown === this.drawn || !this.drawn) {
        this.picture.src = shown;
        // The client area is where the picture's frame leaves it.
        const { clientLeft, clientTop } = this.frame;
        this.frameEl.style.width = `${next.naturalWidth}px`;
        this.frameEl.style.height = `${next.naturalHeight}px`;
        this.client.style.width = `${next.naturalWidth - 2 * clientLeft}px`;
        this.client.style.height = `${next.naturalHeight - clientTop - clientLeft}px`;
      }
    }
    this.loading = false;
    this.frameEl.dataset.drawn = String(this.version);
  }

  placeHandles() {
    for (const h of this.client.querySelectorAll('.handle')) h.remove();
    const names = this.state.selection;
    if (names.length !== 1) return;
    const box = this.boxes.get(names[0]);
    if (!box || box.classList.contains('icon')) return;
    for (const dir of HANDLES) {
      const h = document.createElement('div');
      h.className = `handle ${dir}`;
      h.dataset.dir = dir;
      box.append(h);
    }
  }

  // --- the mouse ----------------------------------------------------------------------------

  // A point in the form's client pixels.
  point(e) {
    const r = this.client.getBoundingClientRect();
    return { x: Math.round(e.clientX - r.left), y: Math.round(e.clientY - r.top) };
  }

  component(name) {
    return this.state.components.find((c) => c.name === name);
  }

  press(e) {
    if (e.button !== 0) return;
    this.formEl.focus();
    e.preventDefault();
    const at = this.point(e);
    if (this.armed) {
      const cls = this.armed;
      this.arm(null);
      this.drop(cls, at);
      return;
    }
    const handle = e.target.closest('.handle');
    const box = e.target.closest('.component');
    this.pressed = box?.dataset.name ?? null;
    if (handle) this.resizeFrom(handle.dataset.dir, box.dataset.name, e);
    else if (box) this.pressOn(box.dataset.name, e);
    else this.rubberBand(at, e);
  }

  drop(cls, at) {
    this.run({ kind: 'drop', names: [cls], x: at.x, y: at.y });
  }

  async pressOn(name, e) {
    const selection = this.state.selection;
    if (e.shiftKey || e.ctrlKey) {
      const names = selection.includes(name) ? selection.filter((n) => n !== name)
        : [...selection.filter((n) => n !== this.state.components[0].name), name];
      this.run({ kind: 'select', names: names.length ? names : [this.state.components[0].name] });
      return;
    }
    if (!selection.includes(name)) this.run({ kind: 'select', names: [name] });
    const moving = (selection.includes(name) ? selection : [name])
      .map((n) => this.component(n)).filter((c) => c && c.name !== this.state.components[0].name);
    this.track(e, (dx, dy, free, done) => {
      const still = !dx && !dy;
      for (const c of moving) {
        const box = this.boxes.get(c.name);
        if (!box) continue;
        const left = still ? c.bounds.left : snap(c.bounds.left + dx, free);
        const top = still ? c.bounds.top : snap(c.bounds.top + dy, free);
        box.style.left = `${left}px`;
        box.style.top = `${top}px`;
        box.classList.toggle('dragging', !done);
        if (done) box.dataset.style = '';
      }
      if (done && !still) this.moveAll(moving, dx, dy, free);
    });
  }

  async moveAll(moving, dx, dy, free) {
    await this.run(moveGesture(moving.map((c) => [c.name, snap(c.bounds.left + dx, free),
                                                  snap(c.bounds.top + dy, free)])));
  }

  resizeFrom(dir, name, e) {
    const c = this.component(name);
    if (!c) return;
    const b = c.bounds;
    const box = this.boxes.get(name);
    this.track(e, (dx, dy, free, done) => {
      let { left, top, width, height } = b;
      if (dir.includes('e')) width = snap(b.left + b.width + dx, free) - left;
      if (dir.includes('s')) height = snap(b.top + b.height + dy, free) - top;
      if (dir.includes('w')) {
        left = snap(b.left + dx, free);
        width = b.left + b.width - left;
      }
      if (dir.includes('n')) {
        top = snap(b.top + dy, free);
        height = b.top + b.height - top;
      }
      width = Math.max(width, 1);
      height = Math.max(height, 1);
      box.style.cssText = `left:${left}px;top:${top}px;width:${width}px;height:${height}px`;
      box.classList.toggle('dragging', !done);
      if (!done) return;
      box.dataset.style = '';
      if (width === b.width && height === b.height && left === b.left && top === b.top) return;
      // A west or north handle moves the control as it sizes it: one bounds gesture.
      if (left !== b.left || top !== b.top)
        this.run({ kind: 'bounds', names: [name], x: left, y: top, width, height });
      else
        this.run({ kind: 'size', names: [name], width, height });
    });
  }

  rubberBand(from, e) {
    const band = this.band;
    const form = this.state.components[0].name;
    this.track(e, (dx, dy, _free, done) => {
      const x = Math.min(from.x, from.x + dx);
      const y = Math.min(from.y, from.y + dy);
      const w = Math.abs(dx);
      const h = Math.abs(dy);
      band.hidden = done;
      band.style.cssText = `left:${x}px;top:${y}px;width:${w}px;height:${h}px`;
      if (!done) return;
      // The form's own components the rectangle touches (those held by the form).
      const names = this.state.components.slice(1).filter((c) => {
        if (c.parent && c.parent !== form) return false;
        const b = c.bounds;
        return b.left < x + w && b.left + b.width > x && b.top < y + h && b.top + b.height > y;
      }).map((c) => c.name);
      this.run({ kind: 'select', names: w + h > 2 && names.length ? names : [form] });
    });
  }

  // Follows the pointer until it is let go: step(dx, dy, free, done).
  track(e, step) {
    const start = { x: e.clientX, y: e.clientY };
    const target = this.client;  // stays while boxes and handles come and go
    try {
      target.setPointerCapture(e.pointerId);
    } catch {
      // a pointer the browser does not track (a synthetic event): followed without capture
    }
    const move = (m) => step(Math.round(m.clientX - start.x), Math.round(m.clientY - start.y),
                             m.altKey, false);
    const up = (u) => {
      target.removeEventListener('pointermove', move);
      target.removeEventListener('pointerup', up);
      target.removeEventListener('pointercancel', up);
      if (target.hasPointerCapture?.(e.pointerId)) target.releasePointerCapture(e.pointerId);
      step(Math.round(u.clientX - start.x), Math.round(u.clientY - start.y), u.altKey, true);
    };
    target.addEventListener('pointermove', move);
    target.addEventListener('pointerup', up);
    target.addEventListener('pointercancel', up);
  }

  // --- the keys -----------------------------------------------------------------------------

  async key(e) {
    if (!this.state?.open) return;
    const form = this.state.components[0].name;
    const selected = this.state.selection.map((n) => this.component(n))
      .filter((c) => c && c.name !== form);
    const arrows = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    if (e.key === 'Delete') {
      e.preventDefault();
      if (selected.length) await this.run({ kind: 'delete', names: selected.map((c) => c.name) });
    } else if (e.key === 'Escape') {
      e.preventDefault();
      if (this.armed) return this.arm(null);
      const first = selected[0];
      if (first) this.run({ kind: 'select', names: [first.parent || form] });
    } else if (arrows[e.key] && (e.ctrlKey || e.shiftKey)) {
      e.preventDefault();
      const [dx, dy] = arrows[e.key];
      if (e.ctrlKey) {
        if (selected.length)
          await this.run(moveGesture(selected.map((c) => [c.name, c.bounds.left + dx,
                                                          c.bounds.top + dy])));
        return;
      }
      const sized = selected.filter((c) => c.bounds.visual);
      if (sized.length)
        await this.run(sizeGesture(sized.map((c) => [c.name, c.bounds.width + dx,
                                                     c.bounds.height + dy])));
    }
  }

  async deleteSelected() {
    const form = this.state.components[0]?.name;
    const names = this.state.selection.filter((n) => n !== form && !n.includes('.'));
    if (names.length) await this.run({ kind: 'delete', names });
  }
}
