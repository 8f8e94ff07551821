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

// --- sub-properties -----------------------------------------------------------------------
// A row's name is its path (Font.Size); the rows under an expanded row follow it, one depth
// further.

function leafName(row) {
  return row.name.slice(row.name.lastIndexOf('.') + 1);
}

// The rows sorted by name as the IDE sorts them, each level by itself: a row's
// sub-properties stay right under it.
function sortedTree(rows) {
  const top = [];
  const under = new Map();
  const stack = [];
  for (const row of rows) {
    const depth = row.depth ?? 0;
    stack.length = Math.min(stack.length, depth);
    const parent = stack[depth - 1];
    if (depth > 0 && parent) {
      if (!under.has(parent)) under.set(parent, []);
      under.get(parent).push(row);
    } else {
      top.push(row);
    }
    stack[depth] = row;
  }
  const byName = (a, b) => leafName(a).localeCompare(leafName(b), 'en', { sensitivity: 'base' });
  const out = [];
  const walk = (list) => {
    for (const row of [...list].sort(byName)) {
      out.push(row);
      if (under.has(row)) walk(under.get(row));
    }
  };
  walk(top);
  return out;
}

// The name cell: indented by the row's depth, with the expander of a row that has
// sub-properties (a click expands or collapses it through the session).
function nameCell(row, run) {
  const cell = document.createElement('td');
  cell.className = 'name';
  const depth = row.depth ?? 0;
  if (depth > 0) cell.classList.add('sub');
  // Styled here, beside the code that makes it.
  cell.style.position = 'relative';
  cell.style.paddingLeft = `${16 + depth * 12}px`;
  if (row.attributes.includes('subProperties')) {
    const expander = document.createElement('button');
    expander.type = 'button';
    expander.className = 'expander';
    expander.textContent = row.expanded ? '−' : '+';
    expander.setAttribute('aria-expanded', String(!!row.expanded));
    expander.setAttribute('aria-label', `${row.expanded ? 'Collapse' : 'Expand'} ${row.name}`);
    Object.assign(expander.style, {
      position: 'absolute', left: `${2 + depth * 12}px`, top: '3px', width: '12px',
      height: '12px', padding: '0', font: '10px/10px monospace', cursor: 'pointer',
    });
    expander.addEventListener('click', (e) => {
      e.stopPropagation();
      run({ kind: row.expanded ? 'collapse' : 'expand', property: row.name });
    });
    cell.append(expander);
  }
  const text = document.createElement('span');
  text.textContent = depth > 0 ? leafName(row) : row.name;
  text.title = row.name;
  cell.append(text);
  return cell;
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
    const rows = sortedTree(state.inspector
      .filter((row) => row.attributes.includes('event') === events));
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
      out.push(head, ...sortedTree(groups.get(name)).map((row) => this.row(row)));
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
    const name = nameCell(row, this.run);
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
