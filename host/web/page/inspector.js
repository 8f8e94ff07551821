// The Object Inspector: a row per property of the selection, its value edited in place,
// picked from the property editor's drop-down or through its ellipsis button.
import { has, pictureData, pictureUrl } from '/page/pictures.js';

const IMAGE_INDEX = 'TCommonImageIndexInteger';

// Drawn by the page while no renderer gives the image-index pictures.
function swatch(value) {
  const n = Number.parseInt(value, 10);
  const span = document.createElement('span');
  span.className = 'swatch';
  if (Number.isInteger(n) && n >= 0) {
    span.style.background = `hsl(${(n * 47) % 360} 55% 42%)`;
    span.textContent = String(n);
  }
  return span;
}

export class Inspector {
  constructor(table, selectionEl, run) {
    this.body = table.querySelector('tbody');
    this.selectionEl = selectionEl;
    this.run = run;
    this.shown = '';
    this.version = 0;
    this.tab = 'properties';
    this.byCategory = false;
    // Where the server's row pictures put the value cell ({ rowHeight, value: {left, ...} }),
    // asked once; until it is known rows show no picture.
    this.layout = null;
    this.layoutAsked = false;
    for (const b of document.querySelectorAll('#inspector-tabs [data-tab]'))
      b.addEventListener('click', () => {
        this.tab = b.dataset.tab;
        for (const t of document.querySelectorAll('#inspector-tabs [data-tab]'))
          t.setAttribute('aria-selected', String(t === b));
        this.redraw();
      });
    document.getElementById('by-category')?.addEventListener('change', (e) => {
      this.byCategory = e.target.checked;
      this.redraw();
    });
    document.addEventListener('click', (e) => {
      if (!e.target.closest('.dropdown, .dropdown-button')) this.closeDropdown();
    });
  }

  update(state, version) {
    this.version = version;
    this.state = state;
    if (!this.layoutAsked && has('inspectorLayout')) {
      this.layoutAsked = true;
      pictureData('inspectorLayout', {}, 0).then((layout) => {
        if (!layout) {
          this.layoutAsked = false;  // asked again with the next state
          return;
        }
        this.layout = layout;
        this.redraw();
      });
    }
    const key = JSON.stringify([state.selection, state.inspector, this.tab, this.byCategory,
                                !!this.layout]);
    if (key === this.shown) return;
    this.shown = key;
    this.selectionEl.textContent = state.selection.length
      ? state.selection.join(', ') : '(nothing selected)';
    // The tab's rows by name, as the IDE sorts them; or under each category that lists
    // them, the categories by name.
    const events = this.tab === 'events';
    const rows = state.inspector
      .filter((row) => row.attributes.includes('event') === events)
      .sort((a, b) => a.name.localeCompare(b.name, 'en', { sensitivity: 'base' }));
    if (!this.byCategory) {
      this.body.replaceChildren(...rows.map((row) => this.row(row)));
      return;
    }
    const groups = new Map();
    for (const row of rows)
      for (const c of row.categories?.length ? row.categories : ['Miscellaneous']) {
        if (!groups.has(c)) groups.set(c, []);
        groups.get(c).push(row);
      }
    const out = [];
    for (const name of [...groups.keys()].sort((a, b) => a.localeCompare(b))) {
      const head = document.createElement('tr');
      head.className = 'category';
      head.dataset.category = name;
      const cell = document.createElement('td');
      cell.colSpan = 2;
      cell.textContent = name;
      head.append(cell);
      out.push(head, ...groups.get(name).map((row) => this.row(row)));
    }
    this.body.replaceChildren(...out);
  }

  redraw() {
    this.shown = '';
    if (this.state) this.update(this.state, this.version);
  }

  row(row) {
    const tr = document.createElement('tr');
    tr.dataset.name = row.name;
    const readOnly = row.attributes.includes('readOnly');
    if (readOnly) tr.className = 'readonly';
    const name = document.createElement('td');
    name.className = 'name';
    name.textContent = row.name;
    const value = document.createElement('td');
    value.className = 'value';
    const cell = document.createElement('div');
    cell.className = 'value-cell';
    value.append(cell);
    tr.append(name, value);

    if (row.type === IMAGE_INDEX) {
      // The picture the image-index editor paints at the left of its value cell.
      const url = this.layout && pictureUrl('inspector', { property: row.name }, this.version);
      let shown = swatch(row.value);
      if (url) {
        const cell = this.layout.value;
        shown = document.createElement('span');
        shown.className = 'painted';
        shown.style.backgroundImage = `url("${url}")`;
        shown.style.backgroundPosition = `-${cell.left}px -${cell.top}px`;
      }
      shown.classList.add('value-picture');
      cell.append(shown);
    }
    if (readOnly) {
      const text = document.createElement('span');
      text.className = 'value-text';
      text.textContent = row.value;
      cell.append(text);
    } else {
      const input = document.createElement('input');
      input.value = row.value;
      input.setAttribute('value', row.value);
      input.setAttribute('aria-label', row.name);
      // Sent once, by Enter or by leaving the box; a refused value goes back to the row's.
      let sent = row.value;
      const commit = async () => {
        if (input.value === sent) return;
        sent = input.value;
        const answer = await this.set(row.name, input.value);
        if (!answer.ok && answer.status !== 0) {
          input.value = row.value;
          sent = row.value;
        }
      };
      input.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          commit();
        } else if (e.key === 'Escape') {
          input.value = row.value;
        }
      });
      input.addEventListener('change', commit);
      cell.append(input);
    }
    if (row.attributes.includes('valueList') && !readOnly) {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'dropdown-button';
      button.title = `Values of ${row.name}`;
      button.textContent = '▾';
      button.addEventListener('click', () => this.openDropdown(row, value));
      cell.append(button);
    }
    if (row.attributes.includes('dialog')) {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'ellipsis';
      button.title = `Edit ${row.name}`;
      button.textContent = '…';
      button.addEventListener('click', () => this.run({ kind: 'ellipsis', property: row.name }));
      cell.append(button);
    }
    return tr;
  }

  set(property, text) {
    return this.run({ kind: 'set', property, text });
  }

  closeDropdown() {
    document.querySelectorAll('#inspector .dropdown').forEach((d) => d.remove());
  }

  async openDropdown(row, cell) {
    this.closeDropdown();
    const answer = await this.run({ kind: 'values', property: row.name });
    if (!answer.ok) return;
    const values = answer.body.step.values;
    const list = document.createElement('ul');
    list.className = 'dropdown';
    list.setAttribute('role', 'listbox');
    list.dataset.property = row.name;
    // The image-index editor draws every entry: its picture, entries laid over it.
    const drawn = row.type === IMAGE_INDEX
      ? await pictureData('dropdownEntries', { property: row.name }, this.version) : null;
    const pictured = drawn && drawn.entries.length === values.length && values.length > 0;
    // The list part of the picture shows; the entries lie where the picture drew them.
    const at = pictured ? drawn.list : null;
    if (pictured) {
      list.classList.add('pictured');
      list.style.height = `${at.bottom - at.top}px`;
      list.style.width = `${at.right - at.left}px`;
      const img = document.createElement('img');
      img.src = pictureUrl('dropdown', { property: row.name }, this.version);
      img.alt = '';
      img.style.left = `-${at.left}px`;
      img.style.top = `-${at.top}px`;
      list.append(img);
    }
    values.forEach((v, index) => {
      const item = document.createElement('li');
      item.setAttribute('role', 'option');
      item.dataset.value = v;
      item.title = v;
      if (v === row.value) item.classList.add('current');
      if (pictured) {
        const r = drawn.entries[index];
        Object.assign(item.style, {
          left: `${r.left - at.left}px`, top: `${r.top - at.top}px`,
          width: `${r.right - r.left}px`, height: `${r.bottom - r.top}px`,
        });
      } else {
        if (row.type === IMAGE_INDEX) item.append(swatch(v));
        const text = document.createElement('span');
        text.textContent = v;
        item.append(text);
      }
      item.addEventListener('click', () => {
        this.closeDropdown();
        this.set(row.name, v);
      });
      list.append(item);
    });
    cell.append(list);
  }
}
