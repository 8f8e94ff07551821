// An editor window of the packages: caption, tool bar, the report-style list and the
// status bar. The list draws only the rows in view and asks the server for them, so a
// collection of 100,000 items costs as much as one of 20. Besides the window's own keys:
// Ctrl+Up and Ctrl+Down move the selected rows together, a drag of selected rows moves
// them to where they are let go, Ctrl+D duplicates them (Ctrl+C and Ctrl+V: the page's).
import { get } from '/page/api.js';
import { kindOf } from '/page/gestures.js';
import { pictureImage } from '/page/pictures.js';
import { contains, toggled, union } from '/page/rows.js';

const ROW = 17;     // pixels per row
const BUFFER = 10;  // rows fetched beyond the view on either side

export class EditorWindow {
  constructor(container, run) {
    this.run = run;
    this.editor = null;
    this.version = 0;
    this.slices = new Map();  // version -> { from, rows }
    this.anchor = 0;
    this.pending = null;
    this.pressedRow = null;  // the selected row pressed while the list holds the pointer

    this.root = document.createElement('div');
    this.root.className = 'editor';
    this.root.innerHTML = `
      <div class="caption"><span class="caption-text"></span>
        <button type="button" class="close" title="Close">×</button></div>
      <div class="collection"></div>
      <div class="toolbar" role="toolbar"></div>
      <div class="list" tabindex="0" role="listbox" aria-multiselectable="true">
        <div class="spacer"></div></div>
      <div class="statusbar"><span class="panel"></span></div>`;
    this.captionEl = this.root.querySelector('.caption-text');
    this.collectionEl = this.root.querySelector('.collection');
    this.toolbar = this.root.querySelector('.toolbar');
    this.list = this.root.querySelector('.list');
    this.spacer = this.root.querySelector('.spacer');
    this.status = this.root.querySelector('.statusbar .panel');
    this.buttons = [];
    this.layout = '';
    this.root.querySelector('.close').addEventListener('click', () =>
      this.gesture({ kind: 'editorClose' }));
    this.list.addEventListener('scroll', () => this.draw());
    this.list.addEventListener('click', (e) => this.click(e));
    this.list.addEventListener('pointerdown', (e) => this.pressRow(e));
    this.list.addEventListener('keydown', (e) => this.key(e));
    container.append(this.root);
  }

  gesture(g) {
    return this.run({ ...g, window: this.editor.collection });
  }

  remove() {
    this.root.remove();
  }

  update(editor, version) {
    this.editor = editor;
    this.version = version;
    this.root.dataset.collection = editor.collection;
    this.root.dataset.rowCount = String(editor.rowCount);
    this.root.classList.toggle('foreground', editor.foreground);
    this.captionEl.textContent = editor.caption;
    this.collectionEl.textContent = editor.collection || '(collection gone)';
    this.status.textContent = editor.status;
    this.tools(editor);
    this.spacer.style.height = `${editor.rowCount * ROW}px`;
    for (const v of this.slices.keys()) if (v < version) this.slices.delete(v);
    this.draw();
  }

  // The tool bar as the session reports it: separators and buttons with their hint,
  // picture, enabled state and the gesture a click gives. Each button shows the picture
  // the window's image list draws for it (greyed while disabled); its caption only when the
  // server draws no pictures.
  tools(editor) {
    const layout = JSON.stringify(editor.buttons.map((b) => [b.separator, b.gesture, b.hint]));
    if (layout !== this.layout) {
      this.layout = layout;
      this.toolbar.replaceChildren();
      this.buttons = [];
      for (const b of editor.buttons) {
        if (b.separator) {
          const sep = document.createElement('span');
          sep.className = 'separator';
          this.toolbar.append(sep);
          continue;
        }
        const button = document.createElement('button');
        button.type = 'button';
        button.title = b.hint || b.caption;
        button.dataset.kind = b.gesture;
        button.addEventListener('click', () => {
          if (button.dataset.kind) this.gesture({ kind: button.dataset.kind });
        });
        this.toolbar.append(button);
        this.buttons.push(button);
      }
    }
    editor.buttons.filter((b) => !b.separator).forEach((b, i) => {
      const button = this.buttons[i];
      button.disabled = !b.enabled;
      // The picture changes only with the button's state: asked for again only then.
      const key = `${editor.collection}/${b.imageIndex}/${b.enabled}`;
      if (button.dataset.picture === key) return;
      button.dataset.picture = key;
      const picture = b.imageIndex < 0 ? null : pictureImage('toolbar', {
        window: editor.collection, index: String(b.imageIndex), enabled: String(b.enabled),
      }, 0, button.title);
      button.replaceChildren(picture ?? (b.caption || b.hint));
    });
  }

  view() {
    const first = Math.floor(this.list.scrollTop / ROW);
    const visible = Math.ceil((this.list.clientHeight || 266) / ROW) + 1;
    const last = Math.min(this.editor.rowCount - 1, first + visible - 1);
    return { first, last };
  }

  draw() {
    if (!this.editor) return;
    const { first, last } = this.view();
    if (last < first) {
      this.paint([], first);
      return;
    }
    const slice = this.slices.get(this.version);
    if (slice && slice.from <= first && slice.from + slice.rows.length > last) {
      this.paint(slice.rows.slice(first - slice.from, last - slice.from + 1), first);
      return;
    }
    this.fetch(Math.max(0, first - BUFFER), last - first + 1 + 2 * BUFFER);
  }

  async fetch(from, count) {
    const key = `${this.version}:${from}:${count}`;
    if (this.pending === key) return;
    this.pending = key;
    const answer = await get('/api/editor/rows', {
      window: this.editor.collection, from, count,
    });
    if (this.pending === key) this.pending = null;
    if (!answer.ok) return;
    const { version, rows } = answer.body;
    this.slices.set(version, { from: answer.body.from, rows });
    if (version === this.version) this.draw();
    else if (version < this.version) this.draw();  // the state moved on meanwhile
  }

  paint(rows, first) {
    const nodes = rows.map((r) => {
      const row = document.createElement('div');
      row.className = r.selected ? 'row selected' : 'row';
      row.dataset.index = String(r.index);
      row.setAttribute('role', 'option');
      row.setAttribute('aria-selected', String(r.selected));
      row.style.top = `${r.index * ROW}px`;
      row.textContent = r.caption;
      return row;
    });
    this.spacer.replaceChildren(...nodes);
    this.root.dataset.firstRow = String(first);
    this.root.dataset.shownVersion = String(this.version);
  }

  click(e) {
    // A press on a selected row holds the pointer on the list, for a drag: the click then
    // lands on the list itself and is the pressed row's.
    const row = e.target.closest('.row');
    const pressed = this.pressedRow;
    this.pressedRow = null;
    if (this.dragged) {
      this.dragged = false;  // the end of a drag, not a click
      return;
    }
    if (!row && pressed === null) return;
    const index = row ? Number(row.dataset.index) : pressed;
    const selected = this.editor.selected;
    let ranges;
    if (e.shiftKey) {
      ranges = e.ctrlKey || e.metaKey ? union(selected, this.anchor, index)
                                      : union([], this.anchor, index);
    } else if (e.ctrlKey || e.metaKey) {
      ranges = toggled(selected, index);
      this.anchor = index;
    } else {
      ranges = [[index, index]];
      this.anchor = index;
    }
    this.list.focus();
    this.gesture({ kind: 'editorSelect', rows: { ranges } });
  }

  key(e) {
    const ctrl = e.ctrlKey || e.metaKey;
    if (ctrl && e.key.toLowerCase() === 'a') {
      e.preventDefault();
      this.gesture({ kind: 'editorSelect', rows: 'all' });
    } else if (ctrl && (e.key === 'ArrowUp' || e.key === 'ArrowDown')) {
      e.preventDefault();
      this.moveBy(e.key === 'ArrowUp' ? -1 : 1);
    } else if (ctrl && e.key.toLowerCase() === 'd' && kindOf('editor duplicate')) {
      e.preventDefault();
      this.gesture({ kind: kindOf('editor duplicate') });
    } else if (e.key === 'Delete' || e.key === 'Insert') {
      e.preventDefault();
      this.gesture({ kind: 'editorKey', text: e.key });
    } else if (e.key.length === 1 && !ctrl && !e.altKey) {
      e.preventDefault();
      this.gesture({ kind: 'editorType', text: e.key });
    }
  }

  // --- reordering: Ctrl+Up and Ctrl+Down, or the selected rows dragged to a place --------------

  // The selected rows moved together by places rows (up when negative) in one gesture, so
  // one undo takes the whole move back; the list's ends stop the selection.
  async moveBy(places) {
    const kind = kindOf(places < 0 ? 'editor move-up' : 'editor move-down');
    if (!kind || !places) return;
    const count = Math.abs(places);
    await this.gesture(count === 1 ? { kind } : { kind, count });
  }

  // How far the selection may go: up to row 0, down to the last row.
  reach(places) {
    const ranges = this.editor.selected;
    if (!ranges.length) return 0;
    const first = ranges[0][0];
    const last = ranges[ranges.length - 1][1];
    return Math.max(-first, Math.min(places, this.editor.rowCount - 1 - last));
  }

  rowAt(clientY) {
    const top = this.list.getBoundingClientRect().top + this.list.clientTop;
    const row = Math.floor((clientY - top + this.list.scrollTop) / ROW);
    return Math.max(0, Math.min(this.editor.rowCount - 1, row));
  }

  // A press on a selected row may start a drag: once the pointer has gone a few pixels, a
  // line shows where the grabbed row lands, and letting go there moves the selection.
  pressRow(e) {
    const row = e.target.closest('.row');
    if (e.button !== 0 || !row || e.shiftKey || e.ctrlKey || e.metaKey) return;
    const grabbed = Number(row.dataset.index);
    if (!this.isSelected(grabbed) || !kindOf('editor move-up')) return;
    const startY = e.clientY;
    let places = 0;
    let dragging = false;
    const marker = document.createElement('div');
    marker.className = 'drop-marker';
    const move = (m) => {
      if (!dragging && Math.abs(m.clientY - startY) < 4) return;
      if (!dragging) {
        dragging = true;
        this.list.classList.add('reordering');
        this.list.append(marker);
      }
      places = this.reach(this.rowAt(m.clientY) - grabbed);
      const target = grabbed + places;
      marker.hidden = places === 0;
      marker.style.top = `${(places < 0 ? target : target + 1) * ROW}px`;
    };
    const up = () => {
      this.list.removeEventListener('pointermove', move);
      this.list.removeEventListener('pointerup', up);
      this.list.removeEventListener('pointercancel', up);
      marker.remove();
      this.list.classList.remove('reordering');
      if (!dragging) return;
      this.dragged = true;
      // The click that ends a drag may land elsewhere or nowhere: forgotten soon either way.
      setTimeout(() => { this.dragged = false; }, 0);
      this.moveBy(places);
    };
    this.pressedRow = grabbed;
    try {
      this.list.setPointerCapture(e.pointerId);
    } catch {
      // a pointer the browser does not track: followed without capture
    }
    this.list.addEventListener('pointermove', move);
    this.list.addEventListener('pointerup', up);
    this.list.addEventListener('pointercancel', up);
  }

  // For the tests: whether a row is selected in the state this window shows.
  isSelected(row) {
    return contains(this.editor.selected, row);
  }
}
