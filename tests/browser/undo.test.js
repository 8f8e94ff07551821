// Undo and redo, the browser's clipboard, reordering rows by keys and by mouse, and the
// leave warning, in a real browser on `idehost serve`: each checked against the session's
// own state (GET /api/state) or the form file it saves.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { after, before, test } from 'node:test';

import {
  addImageList, designerShown, kStepTime, launch, newForm, removeFolder, serve, tempFolder
} from './support.js';

let browser;

before(async () => {
  browser = await launch();
});

after(async () => {
  await browser?.close();
});

// A form of its own for each test: made by the wizard, with an image list of three
// pictures (or the form file made in the folder dir), served; its page in a browser context
// that may use the clipboard.
async function designing(prefix, made = null) {
  const dir = made ? prefix : tempFolder(prefix);
  const form = made ?? newForm(dir);
  if (!made) addImageList(form, 3);
  const server = await serve(form);
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'],
                                 { origin: new URL(server.url).origin });
  const page = await context.newPage();
  page.setDefaultTimeout(kStepTime);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(server.url);
  await designerShown(page);
  return {
    dir, form, server, page, errors,
    close: async () => {
      await context.close();
      await server.stop();
      removeFolder(dir);
    },
  };
}

// The session's state as GET /api/state gives it.
async function sessionState(server) {
  const res = await fetch(new URL('/api/state', server.url),
                          { headers: { 'X-Idehost-Token': server.token } });
  assert.equal(res.status, 200);
  return (await res.json()).state;
}

// Waits until read() gives what is expected (deep equality), then asserts it, so that a
// failure shows the last value seen.
async function eventually(read, expected, what) {
  let seen;
  for (const end = Date.now() + kStepTime; Date.now() < end;) {
    seen = await read();
    if (JSON.stringify(seen) === JSON.stringify(expected)) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.deepEqual(seen, expected, what);
}

// The same for probe(the session's state).
async function sessionShows(server, probe, expected, what) {
  await eventually(async () => probe(await sessionState(server)), expected, what);
}

async function clickForm(page, x, y) {
  const client = await page.locator('.form-client').boundingBox();
  await page.mouse.click(client.x + x, client.y + y);
}

async function dragBy(page, selector, dx, dy) {
  const box = await page.locator(selector).boundingBox();
  const x = box.x + 8;
  const y = box.y + 8;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx / 2, y + dy / 2);
  await page.mouse.move(x + dx, y + dy);
  await page.mouse.up();
}

// Drags a selection handle of a component (nw, n, ..., w) by dx, dy from its middle.
async function dragHandle(page, name, dir, dx, dy) {
  const box = await page.locator(`.component[data-name="${name}"] .handle.${dir}`).boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx / 2, y + dy / 2);
  await page.mouse.move(x + dx, y + dy);
  await page.mouse.up();
}

// Presses keys that copy and gives what the browser's clipboard then holds (emptied
// first: the browser's clipboard outlives each test's pages).
async function copiedBy(page, keys) {
  await page.evaluate(() => navigator.clipboard.writeText(''));
  await page.keyboard.press(keys);
  let text = '';
  for (const end = Date.now() + kStepTime; !text && Date.now() < end;)
    text = await page.evaluate(() => navigator.clipboard.readText());
  return text;
}

const lv = 'LumoListview1';
const groups = '.editor[data-collection="LumoListview1.Groups"]';
const row = (i) => `${groups} .row[data-index="${i}"]`;
const component = (s, name) => s.components.find((c) => c.name === name);
const editorOf = (s) => s.editors.find((e) => e.collection === 'LumoListview1.Groups');
const inspected = (s, name) => s.inspector.find((r) => r.name === name)?.value;

async function dropListView(page, x = 120, y = 40) {
  await page.click('#palette button[data-class="TLumoListview"]');
  await clickForm(page, x, y);
  await page.waitForSelector(`.component[data-name="${lv}"].selected`);
}

// Two list views dropped apart, both selected (the second by Shift+click).
async function twoSelected(page) {
  await dropListView(page, 24, 16);
  await page.click('#palette button[data-class="TLumoListview"]');
  await clickForm(page, 24, 220);
  await page.waitForSelector('.component[data-name="LumoListview2"].selected');
  await page.click(`.component[data-name="${lv}"]`, { modifiers: ['Shift'] });
  await page.waitForSelector(`.component[data-name="${lv}"].selected`);
  await page.waitForSelector('.component[data-name="LumoListview2"].selected');
}

const placeOf = (s, name) => [component(s, name).bounds.left, component(s, name).bounds.top];
const sizeOf = (s, name) => [component(s, name).bounds.width, component(s, name).bounds.height];
const boundsOf = (s, name) => [...placeOf(s, name), ...sizeOf(s, name)];

async function addRows(page, count) {
  const before = await page.$$eval(`${groups} .row`, (r) => r.length);
  for (let i = 1; i <= count; ++i) {
    await page.click(`${groups} button[data-kind="editorAdd"]`);
    await page.waitForFunction(([sel, n]) => document.querySelectorAll(sel).length === n,
                               [`${groups} .row`, before + i]);
  }
}

// A list view dropped, its groups' editor opened by double-click with count rows added,
// and row selected by a click.
async function editorWithRow(page, count, selected) {
  await dropListView(page);
  await page.dblclick(`.component[data-name="${lv}"]`);
  await page.waitForSelector(groups);
  await addRows(page, count);
  await page.click(row(selected));
  await page.waitForSelector(`${row(selected)}.selected`);
}

// Drags row from onto row to, as a person does: the drop marker shows before the release.
async function dragRow(page, from, to) {
  const a = await page.locator(row(from)).boundingBox();
  const b = await page.locator(row(to)).boundingBox();
  await page.mouse.move(a.x + 10, a.y + a.height / 2);
  await page.mouse.down();
  await page.mouse.move(a.x + 10, a.y + a.height);
  await page.mouse.move(b.x + 10, b.y + b.height / 2);
  await page.waitForSelector(`${groups} .drop-marker:not([hidden])`);
  await page.mouse.up();
}

// Each step is done in the page, taken back with Ctrl+Z and done again with Ctrl+Y (or
// Ctrl+Shift+Z); the session shows what the probe reads before and after each. Ready
// prepares the form (its own steps stay in the history below the one tried).
const kHistoryCases = [
  {
    name: 'a drop',
    ready: async () => {},
    act: (page) => dropListView(page),
    probe: (s) => s.components.map((c) => c.name),
    redo: 'Control+y',
  },
  {
    name: 'a move',
    ready: (page) => dropListView(page, 24, 16),
    act: (page) => dragBy(page, `.component[data-name="${lv}"]`, 37, 21),
    probe: (s) => [component(s, lv).bounds.left, component(s, lv).bounds.top],
    redo: 'Control+Shift+z',
  },
  {
    name: 'a drag of two components',
    ready: twoSelected,
    act: (page) => dragBy(page, `.component[data-name="${lv}"]`, 37, 21),
    probe: (s) => [placeOf(s, lv), placeOf(s, 'LumoListview2')],
    redo: 'Control+y',
  },
  {
    name: 'a Ctrl+arrow nudge of two components',
    ready: twoSelected,
    act: (page) => page.keyboard.press('Control+ArrowRight'),
    probe: (s) => [placeOf(s, lv), placeOf(s, 'LumoListview2')],
    redo: 'Control+y',
  },
  {
    // Its left and top edges move with the pointer while the others stay: moved and sized
    // at once, one step.
    name: 'a resize by the north-west handle',
    ready: async (page) => {
      await dropListView(page, 120, 80);
      await page.waitForSelector(`.component[data-name="${lv}"] .handle.nw`);
    },
    act: (page) => dragHandle(page, lv, 'nw', -37, -21),
    probe: (s) => boundsOf(s, lv),
    redo: 'Control+y',
  },
  {
    name: 'a Shift+arrow resize of two components',
    ready: twoSelected,
    act: (page) => page.keyboard.press('Shift+ArrowDown'),
    probe: (s) => [sizeOf(s, lv), sizeOf(s, 'LumoListview2')],
    redo: 'Control+y',
  },
  {
    name: 'a Delete of two components',
    ready: twoSelected,
    act: (page) => page.keyboard.press('Delete'),
    probe: (s) => s.components.map((c) => c.name),
    redo: 'Control+y',
  },
  {
    name: 'a row drag of two places',
    ready: async (page) => {
      await editorWithRow(page, 3, 0);
    },
    act: async (page) => {
      await dragRow(page, 0, 2);
    },
    probe: (s) => editorOf(s).selected,
    redo: 'Control+y',
  },
  {
    name: 'an editor delete',
    ready: async (page) => {
      await editorWithRow(page, 3, 1);
    },
    act: async (page) => {
      await page.click(`${groups} button[data-kind="editorDelete"]`);
      await page.waitForFunction((sel) => document.querySelectorAll(sel).length === 2,
                                 `${groups} .row`);
    },
    probe: (s) => ({ rows: editorOf(s).rowCount, status: editorOf(s).status }),
    redo: 'Control+y',
  },
  {
    name: 'an image-index pick',
    ready: async (page) => {
      await dropListView(page);
      await page.click('#inspector-rows tr[data-name="Images"] .dropdown-button');
      await page.click('#inspector .dropdown li[data-value="ImageList1"]');
      await page.waitForSelector('#inspector-rows tr[data-name="Images"] input[value="ImageList1"]');
      await page.dblclick(`.component[data-name="${lv}"]`);
      await page.waitForSelector(groups);
      await addRows(page, 1);
      await page.click(row(0));
      await page.waitForSelector('#inspector-rows tr[data-name="ImageIndex"]');
    },
    act: async (page) => {
      await page.click('#inspector-rows tr[data-name="ImageIndex"] .dropdown-button');
      await page.click('#inspector .dropdown li[data-value="2"]');
      await page.waitForSelector('#inspector-rows tr[data-name="ImageIndex"] input[value="2"]');
      // The keys go to the window again, not to the inspector's field.
      await page.focus(`${groups} .list`);
    },
    probe: (s) => ({ selection: s.selection, imageIndex: inspected(s, 'ImageIndex') }),
    redo: 'Control+y',
  },
];

for (const c of kHistoryCases) {
  test(`Ctrl+Z takes back ${c.name} and Ctrl+Y does it again, the buttons following`, async () => {
    const d = await designing('idehost-undo-');
    try {
      const { page, server } = d;
      assert.equal(await page.isDisabled('#undo'), true);
      assert.equal(await page.isDisabled('#redo'), true);
      await c.ready(page);
      const before = c.probe(await sessionState(server));
      const { undoSteps } = await sessionState(server);
      await c.act(page);
      await sessionShows(server, (s) => s.undoSteps, undoSteps + 1, 'one step more');
      const done = c.probe(await sessionState(server));
      assert.notDeepEqual(done, before);
      await page.waitForSelector('#undo:not([disabled])');

      await page.keyboard.press('Control+z');
      await sessionShows(server, c.probe, before, 'after Ctrl+Z');
      await page.waitForSelector('#redo:not([disabled])');
      await sessionShows(server, (s) => [s.undoSteps, s.redoSteps], [undoSteps, 1]);

      await page.keyboard.press(c.redo);
      await sessionShows(server, c.probe, done, `after ${c.redo}`);
      await page.waitForSelector('#redo[disabled]');

      // The tool buttons give the same gestures.
      await page.click('#undo');
      await sessionShows(server, c.probe, before, 'after the Undo button');
      await page.click('#redo');
      await sessionShows(server, c.probe, done, 'after the Redo button');
      assert.deepEqual(d.errors, []);
    } finally {
      await d.close();
    }
  });
}

test('Ctrl+Z typed into an inspector field is the field\'s own', async () => {
  const d = await designing('idehost-undo-field-');
  try {
    const { page, server } = d;
    await dropListView(page);
    const field = '#inspector-rows tr[data-name="Hint"] input';
    await page.click(field);
    await page.keyboard.type('abc');
    await page.keyboard.press('Control+z');
    await page.waitForTimeout(200);
    // The list view is still there: the key undid typing, not the drop.
    assert.ok(component(await sessionState(server), lv));
    assert.deepEqual(d.errors, []);
  } finally {
    await d.close();
  }
});

// The text of a list view with two groups, as a form file written elsewhere holds it.
const kOtherForm = [
  'object LumoListview5: TLumoListview',
  '  Left = 200',
  '  Top = 180',
  '  Width = 150',
  '  Height = 90',
  '  Groups = <',
  '    item',
  "      Caption = 'North'",
  '    end',
  '    item',
  "      Caption = 'South'",
  '    end>',
  'end',
  '',
].join('\r\n');

test('Ctrl+C and Ctrl+V of a list view with its items go through the browser\'s clipboard', async () => {
  const d = await designing('idehost-clipboard-');
  try {
    const { page, server, form } = d;
    await editorWithRow(page, 2, 1);
    await page.fill('#inspector-rows tr[data-name="Caption"] input', 'Second');
    await page.press('#inspector-rows tr[data-name="Caption"] input', 'Enter');
    await page.waitForSelector('#inspector-rows tr[data-name="Caption"] input[value="Second"]');

    // Selected on the form, copied: the browser's clipboard holds its form text.
    await page.click(`.component[data-name="${lv}"]`);
    await sessionShows(server, (s) => s.selection, [lv]);
    const copied = await copiedBy(page, 'Control+c');
    assert.match(copied, /^object LumoListview1: TLumoListview/);
    assert.equal((copied.match(/^\s*item\s*$/gm) ?? []).length, 2, copied);
    assert.match(copied, /Caption = 'Second'/);

    // Text marked on the page copies as text: the file's name from the title bar.
    await page.evaluate(() => {
      document.activeElement?.blur();
      window.getSelection().selectAllChildren(document.getElementById('file'));
    });
    assert.equal(await copiedBy(page, 'Control+c'), form);
    await page.evaluate((text) => navigator.clipboard.writeText(text), copied);

    // Pasted: a second list view, freshly named, with both items.
    await page.click(`.component[data-name="${lv}"]`);
    await page.keyboard.press('Control+v');
    await sessionShows(server, (s) => s.components.map((c) => c.name),
                       ['Form1', 'ImageList1', lv, 'LumoListview2']);

    // Text copied from another form pastes too, under its own name while the form has
    // none such, the browser's clipboard being the session's; Ctrl+Z takes the paste back.
    await page.evaluate((text) => navigator.clipboard.writeText(text), kOtherForm);
    await page.keyboard.press('Control+v');
    await sessionShows(server, (s) => s.components.map((c) => c.name),
                       ['Form1', 'ImageList1', lv, 'LumoListview2', 'LumoListview5']);
    assert.deepEqual(component(await sessionState(server), 'LumoListview5').bounds,
                     { left: 200, top: 180, width: 150, height: 90, visual: true,
                       align: 'alNone' });
    await page.keyboard.press('Control+z');
    await sessionShows(server, (s) => s.components.length, 4);
    await page.keyboard.press('Control+y');
    await sessionShows(server, (s) => s.components.length, 5);

    // Ctrl+X: copied, then gone from the form.
    await page.click('.component[data-name="LumoListview5"]');
    await sessionShows(server, (s) => s.selection, ['LumoListview5']);
    assert.match(await copiedBy(page, 'Control+x'),
                 /^object LumoListview5: TLumoListview[^]*Caption = 'South'/);
    await sessionShows(server, (s) => s.components.length, 4);

    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.getElementById('message').textContent.startsWith('saved'));
    const saved = readFileSync(form, 'latin1');
    const [second] = saved.match(/object LumoListview2: TLumoListview\r?\n[^]*?\r?\n  end\r?\n/) ?? [''];
    assert.ok(second, saved);
    assert.equal((second.match(/^\s*item\s*$/gm) ?? []).length, 2, saved);
    assert.match(second, /Caption = 'Second'/);
    assert.doesNotMatch(saved, /LumoListview5/);
    assert.deepEqual(d.errors, []);
  } finally {
    await d.close();
  }
});

// The captions of an editor window's rows and its selection, from the session.
async function rowsOf(server, window) {
  const res = await fetch(new URL(`/api/editor/rows?window=${encodeURIComponent(window)}&from=0&count=50`,
                                  server.url), { headers: { 'X-Idehost-Token': server.token } });
  const body = await res.json();
  return { rows: body.rows.map((r) => r.caption),
           selected: body.rows.filter((r) => r.selected).map((r) => r.index) };
}

async function post(server, g) {
  const res = await fetch(new URL('/api/gesture', server.url), {
    method: 'POST', body: JSON.stringify(g),
    headers: { 'X-Idehost-Token': server.token, 'Content-Type': 'application/json' },
  });
  assert.equal(res.status, 200, JSON.stringify(g));
}

test('selected rows move together by Ctrl+Up and Ctrl+Down and by a drag; their items copy, paste and duplicate', async () => {
  const d = await designing('idehost-reorder-');
  try {
    const { page, server, form } = d;
    await dropListView(page);
    await page.dblclick(`.component[data-name="${lv}"]`);
    await page.waitForSelector(groups);
    await addRows(page, 5);
    // Captions A to E, as another tab would give them.
    const window = 'LumoListview1.Groups';
    for (const [i, caption] of ['A', 'B', 'C', 'D', 'E'].entries()) {
      await post(server, { kind: 'editorSelect', window, rows: { ranges: [i] } });
      await post(server, { kind: 'set', property: 'Caption', text: caption });
    }
    const order = async () => (await rowsOf(server, window)).rows.map((r) => r.slice(-1));
    assert.deepEqual(await order(), ['A', 'B', 'C', 'D', 'E']);

    // Rows 1 and 2 selected, the first dragged two rows down: both go two places.
    await page.click(row(1));
    await page.waitForSelector(`${row(1)}.selected`);
    await page.click(row(2), { modifiers: ['Control'] });
    await page.waitForSelector(`${row(2)}.selected`);
    await dragRow(page, 1, 3);
    await eventually(order, ['A', 'D', 'E', 'B', 'C'], 'after the drag');
    assert.deepEqual((await rowsOf(server, window)).selected, [3, 4]);
    assert.equal(await page.$(`${groups} .drop-marker`), null);

    // Ctrl+Up: one place up, still selected; Ctrl+Down at the end: nothing moves.
    await page.keyboard.press('Control+ArrowUp');
    await sessionShows(server, (s) => editorOf(s).selected, [[2, 3]]);
    assert.deepEqual(await order(), ['A', 'D', 'B', 'C', 'E']);
    await page.keyboard.press('Control+ArrowDown');
    await page.keyboard.press('Control+ArrowDown');
    await sessionShows(server, (s) => editorOf(s).selected, [[3, 4]]);
    assert.deepEqual(await order(), ['A', 'D', 'E', 'B', 'C']);
    await page.keyboard.press('Control+z');
    await sessionShows(server, (s) => editorOf(s).selected, [[2, 3]]);
    assert.deepEqual(await order(), ['A', 'D', 'B', 'C', 'E']);

    // The selected items through the browser's clipboard as item text, pasted after the
    // selection; Ctrl+D puts copies after it.
    const copied = await copiedBy(page, 'Control+c');
    assert.match(copied, /^item[^]*Caption = 'B'[^]*Caption = 'C'/);
    await page.click(row(4));
    await sessionShows(server, (s) => editorOf(s).selected, [[4, 4]]);
    await page.keyboard.press('Control+v');
    await eventually(order, ['A', 'D', 'B', 'C', 'E', 'B', 'C'], 'after Ctrl+V');
    await page.click(row(0));
    await sessionShows(server, (s) => editorOf(s).selected, [[0, 0]]);
    await page.keyboard.press('Control+d');
    await eventually(order, ['A', 'A', 'D', 'B', 'C', 'E', 'B', 'C'], 'after Ctrl+D');

    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.getElementById('message').textContent.startsWith('saved'));
    assert.deepEqual([...readFileSync(form, 'latin1').matchAll(/Caption = '(\w)'/g)].map((m) => m[1]),
                     ['A', 'A', 'D', 'B', 'C', 'E', 'B', 'C']);
    assert.deepEqual(d.errors, []);
  } finally {
    await d.close();
  }
});

// A list view of many groups in the form file, before its end.
function addListView(form, groups) {
  const text = readFileSync(form, 'latin1');
  const eol = text.includes('\r\n') ? '\r\n' : '\n';
  const items = Array.from({ length: groups }, (_, i) =>
    [`      item`, `        Caption = 'Group ${i}'`, `      end`].join(eol)).join(eol);
  const object = [`  object LumoListview1: TLumoListview`, `    Left = 8`, `    Top = 8`,
                  `    Groups = <`, `${items}>`, `  end`].join(eol);
  const at = text.lastIndexOf('end');
  writeFileSync(form, text.slice(0, at) + object + eol + text.slice(at), 'latin1');
}

test('a copy larger than a request may carry pastes again from the session', async () => {
  const dir = tempFolder('idehost-large-copy-');
  const form = newForm(dir);
  addListView(form, 3000);
  const d = await designing(dir, form);
  try {
    const { page, server } = d;
    await page.click(`.component[data-name="${lv}"]`);
    await sessionShows(server, (s) => s.selection, [lv]);
    const copied = await copiedBy(page, 'Control+c');
    assert.ok(copied.length > 64 * 1024, `${copied.length} bytes copied`);
    await page.keyboard.press('Control+v');
    await sessionShows(server, (s) => s.components.map((c) => c.name).slice(1),
                       [lv, 'LumoListview2']);
    assert.equal(await page.textContent('#message'), '');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.getElementById('message').textContent.startsWith('saved'));
    assert.equal((readFileSync(form, 'latin1').match(/Caption = 'Group 2999'/g) ?? []).length, 2);
    assert.deepEqual(d.errors, []);
  } finally {
    await d.close();
  }
});

test('closing the page asks first while the form has changes not saved; stopping the server names the form', async () => {
  const d = await designing('idehost-leave-');
  try {
    const { page, server, form } = d;
    const asked = [];
    page.on('dialog', async (dialog) => {
      asked.push(dialog.type());
      await dialog.dismiss();
    });
    // Unmodified: the page closes without a question (another tab on the same session).
    const other = await page.context().newPage();
    await other.goto(server.url);
    await designerShown(other);
    await other.click('#designer');
    await other.close({ runBeforeUnload: true });
    assert.deepEqual(asked, []);

    await dropListView(page);
    await page.waitForSelector('#modified:not([hidden])');
    await page.close({ runBeforeUnload: true });
    for (const end = Date.now() + kStepTime; !asked.length && Date.now() < end;)
      await new Promise((r) => setTimeout(r, 50));
    assert.deepEqual(asked, ['beforeunload']);
    assert.equal(page.isClosed(), false, 'the page stays when the question is dismissed');

    // Stopped with the drop unsaved: it says so, naming the file, which is as it was.
    const before = readFileSync(form, 'latin1');
    assert.equal(await server.stop(), 0);
    assert.match(server.stderr(), new RegExp(`${form.replace(/[.\\/]/g, '\\$&')}: the form was modified and not saved`));
    assert.equal(readFileSync(form, 'latin1'), before);
  } finally {
    await d.close();
  }
});
