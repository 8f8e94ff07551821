// The palette and the form under design: its components as the designer holds them, each
// in the control that holds it. Click selects (Ctrl or Shift for several), double-click
// runs the component editor, the Delete key deletes the selected components.
import { pictureImage } from '/page/pictures.js';

export class Designer {
  constructor(paletteEl, formEl, run) {
    this.paletteEl = paletteEl;
    this.formEl = formEl;
    this.run = run;
    this.state = null;
    formEl.addEventListener('keydown', (e) => {
      if (e.key === 'Delete' && this.state) {
        e.preventDefault();
        this.deleteSelected();
      }
    });
  }

  setPalette(pages) {
    this.paletteEl.replaceChildren(...pages.map((page) => {
      const div = document.createElement('div');
      div.className = 'palette-page';
      const name = document.createElement('span');
      name.className = 'page-name';
      name.textContent = page.name;
      div.append(name);
      for (const cls of page.components) {
        const button = document.createElement('button');
        button.type = 'button';
        button.dataset.class = cls;
        button.title = `Drop a ${cls} onto the form`;
        const bitmap = pictureImage('paletteBitmap', { class: cls }, 0, '');
        if (bitmap) button.append(bitmap);
        button.append(cls.replace(/^T/, ''));
        button.addEventListener('click', () => this.run({ kind: 'drop', names: [cls] }));
        div.append(button);
      }
      return div;
    }));
  }

  async deleteSelected() {
    const form = this.state.components[0]?.name;
    for (const name of this.state.selection.filter((n) => n !== form && !n.includes('.')))
      await this.run({ kind: 'delete', names: [name] });
  }

  select(name, e) {
    let names = [name];
    if (e.ctrlKey || e.shiftKey || e.metaKey) {
      const now = this.state.selection;
      names = now.includes(name) ? now.filter((n) => n !== name) : [...now, name];
      if (!names.length) names = [this.state.components[0].name];
    }
    this.formEl.focus();
    this.run({ kind: 'select', names });
  }

  update(state) {
    this.state = state;
    if (!state.open) {
      this.formEl.textContent = 'The designer is closed.';
      return;
    }
    const [form, ...components] = state.components;
    const selected = new Set(state.selection);
    const caption = document.createElement('div');
    caption.className = selected.has(form.name) ? 'form-caption selected' : 'form-caption';
    caption.textContent = `${form.name}: ${form.class}`;
    caption.addEventListener('click', (e) => this.select(form.name, e));
    const client = document.createElement('div');
    client.className = 'form-client';
    client.addEventListener('click', (e) => {
      if (e.target === client) this.select(form.name, e);
    });
    const tiles = new Map();
    for (const c of components) {
      const tile = document.createElement('div');
      tile.className = selected.has(c.name) ? 'component selected' : 'component';
      tile.dataset.name = c.name;
      tile.innerHTML = '<div class="component-name"></div><div class="component-class"></div>' +
                       '<div class="children"></div>';
      tile.querySelector('.component-name').textContent = c.name;
      tile.querySelector('.component-class').textContent = c.class;
      tile.addEventListener('click', (e) => {
        e.stopPropagation();
        this.select(c.name, e);
      });
      tile.addEventListener('dblclick', (e) => {
        e.stopPropagation();
        this.run({ kind: 'doubleClick', names: [c.name] });
      });
      tiles.set(c.name, tile);
    }
    for (const c of components) {
      const parent = tiles.get(c.parent);
      (parent ? parent.querySelector('.children') : client).append(tiles.get(c.name));
    }
    this.formEl.replaceChildren(caption, client);
  }
}
