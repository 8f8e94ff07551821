// idehost serve in a real browser: a person designs a form made by `idehost new` in the
// page, with a second tab open on the same session.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { addImageList, launch, newForm, removeFolder, serve, tempFolder } from './support.js';

let dir;
let form;
let server;
let browser;

before(async () => {
  dir = tempFolder('idehost-web-');
  form = newForm(dir);
  addImageList(form, 3);
  server = await serve(form);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  removeFolder(dir);
});

async function open(url = server.url) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  page.setDefaultTimeout(10000);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  await page.waitForSelector('#designer .form-caption');
  return { page, errors };
}

const editor = '.editor[data-collection="LumoListview1.Groups"]';
const status = `${editor} .statusbar`;
const row = (i) => `${editor} .row[data-index="${i}"]`;

// A click at x, y of the form's client area.
async function clickForm(page, x, y, { shift = false } = {}) {
  const client = await page.locator('.form-client').boundingBox();
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.click(client.x + x, client.y + y);
  if (shift) await page.keyboard.up('Shift');
}

// A drag from x, y of the form's client area by dx, dy.
async function dragForm(page, x, y, dx, dy, { alt = false } = {}) {
  const client = await page.locator('.form-client').boundingBox();
  if (alt) await page.keyboard.down('Alt');
  await page.mouse.move(client.x + x, client.y + y);
  await page.mouse.down();
  await page.mouse.move(client.x + x + dx / 2, client.y + y + dy / 2);
  await page.mouse.move(client.x + x + dx, client.y + y + dy);
  await page.mouse.up();
  if (alt) await page.keyboard.up('Alt');
}

// The session's bounds of a component, from the page's state.
async function boundsOf(page, name) {
  return page.$eval(`.component[data-name="${name}"]`, (b) => ({
    left: parseInt(b.style.left, 10), top: parseInt(b.style.top, 10),
    width: parseInt(b.style.width, 10), height: parseInt(b.style.height, 10),
  }));
}

async function waitBounds(page, name, expected) {
  await page.waitForFunction(([sel, e]) => {
    const b = document.querySelector(sel);
    return b && b.dataset.style === `left:${e.left}px;top:${e.top}px;width:${e.width}px;height:${e.height}px`;
  }, [`.component[data-name="${name}"]`, expected]);
}

async function rowTexts(page) {
  return page.$$eval(`${editor} .row`, (rows) => rows.map((r) => ({
    index: Number(r.dataset.index), selected: r.classList.contains('selected'),
  })));
}

test('a wrong or missing token gets 403', async () => {
  const page = await browser.newPage();
  const wrong = await page.goto(server.url.replace(/token=[0-9a-f]+/, 'token=' + '0'.repeat(32)));
  assert.equal(wrong.status(), 403);
  const none = await page.goto(server.url.replace(/\?token=[0-9a-f]+/, ''));
  assert.equal(none.status(), 403);
  await page.close();
});

test('design a list view: items added, rows 1, 2 and 4 deleted, an image index, saved', async () => {
  const first = await open();
  const second = await open();
  const page = first.page;

  // Palette: its bitmaps, then drop a list view; it is selected and the inspector shows it.
  await page.waitForFunction(() => {
    const img = document.querySelector('#palette button[data-class="TLumoListview"] img');
    return img && img.complete && img.naturalWidth === 24;
  });
  await page.click('#palette button[data-class="TLumoListview"]');
  await clickForm(page, 120, 40);
  await page.waitForSelector('.component[data-name="LumoListview1"].selected');
  // Its Images from the inspector's drop-down: the form's image list.
  await page.click('#inspector-rows tr[data-name="Images"] .dropdown-button');
  await page.click('#inspector .dropdown li[data-value="ImageList1"]');
  await page.waitForSelector('#inspector-rows tr[data-name="Images"] input[value="ImageList1"]');

  // Double-click: the component editor opens the collection editor window.
  await page.dblclick('.component[data-name="LumoListview1"]');
  await page.waitForSelector(editor);
  assert.equal(await page.textContent(`${editor} .caption-text`), 'Lumo Colleciton Editor');
  assert.equal(await page.textContent(status), 'Selected:');
  // The tool bar's buttons show the pictures of the window's own image list (16 by 16).
  await page.waitForFunction((sel) => {
    const imgs = [...document.querySelectorAll(sel)];
    return imgs.length === 4 && imgs.every((i) => i.complete && i.naturalWidth === 16);
  }, `${editor} .toolbar button img`);

  for (let i = 1; i <= 5; ++i) {
    await page.click(`${editor} button[data-kind="editorAdd"]`);
    await page.waitForFunction(
      ([sel, n]) => document.querySelectorAll(sel).length === n, [`${editor} .row`, i]);
  }
  assert.equal(await page.textContent(status), 'Selected: 0');

  // Rows 1, 2 and 4: a click, then Ctrl+clicks; the status and the inspector follow.
  await page.click(row(1));
  await page.waitForSelector(`${row(1)}.selected`);
  await page.click(row(2), { modifiers: ['Control'] });
  await page.waitForSelector(`${row(2)}.selected`);
  await page.click(row(4), { modifiers: ['Control'] });
  await page.waitForSelector(`${row(4)}.selected`);
  assert.equal(await page.textContent(status), 'Selected: 3');
  assert.equal(await page.textContent('#inspector-selection'),
               'LumoListview1.Groups[1], LumoListview1.Groups[2], LumoListview1.Groups[4]');
  assert.deepEqual((await rowTexts(page)).filter((r) => r.selected).map((r) => r.index),
                   [1, 2, 4]);

  // The Delete key: three rows go, the row now at 1 (the former 3) is selected.
  await page.keyboard.press('Delete');
  await page.waitForFunction((sel) => document.querySelectorAll(sel).length === 2,
                             `${editor} .row`);
  await page.waitForSelector(`${row(1)}.selected`);
  assert.equal(await page.textContent(status), 'Selected: 1');
  assert.equal(await page.textContent('#inspector-selection'), 'LumoListview1.Groups[1]');

  // The image index from the drop-down the image-index editor fills.
  await page.click('#inspector-rows tr[data-name="ImageIndex"] .dropdown-button');
  await page.waitForSelector('#inspector .dropdown li');
  assert.deepEqual(await page.$$eval('#inspector .dropdown li', (l) => l.map((x) => x.dataset.value)),
                   ['0', '1', '2']);
  // Drawn by the editor through the renderer: the entries lie over its picture.
  await page.waitForFunction(() => {
    const img = document.querySelector('#inspector .dropdown.pictured img');
    return img && img.complete && img.naturalWidth > 0;
  });
  await page.click('#inspector .dropdown li[data-value="2"]');
  await page.waitForSelector('#inspector-rows tr[data-name="ImageIndex"] input[value="2"]');
  // A caption typed into the inspector.
  await page.fill('#inspector-rows tr[data-name="Caption"] input', 'Second');
  await page.press('#inspector-rows tr[data-name="Caption"] input', 'Enter');
  await page.waitForSelector('#inspector-rows tr[data-name="Caption"] input[value="Second"]');

  // With WEB_PICTURES_DIR set, the page as it is now goes into the README's pictures.
  if (process.env.WEB_PICTURES_DIR) {
    await page.click('#inspector-rows tr[data-name="ImageIndex"] .dropdown-button');
    await page.waitForSelector('#inspector .dropdown.pictured img');
    await page.screenshot({ path: join(process.env.WEB_PICTURES_DIR, 'web-page.png') });
    await page.click('#file');
  }

  // Ctrl+S saves the form file.
  await page.keyboard.press('Control+s');
  await page.waitForFunction(() => document.getElementById('message').textContent.startsWith('saved'));
  assert.equal(await page.isHidden('#modified'), true);
  assert.match(readFileSync(form, 'latin1'), /object LumoListview1: TLumoListview/);

  // The second tab followed every step without a gesture of its own.
  const other = second.page;
  await other.waitForFunction(
    (v) => Number(document.body.dataset.version) >= v,
    Number(await page.evaluate(() => document.body.dataset.version)));
  assert.equal(await other.textContent(status), 'Selected: 1');
  assert.equal(await other.$$eval(`${editor} .row`, (r) => r.length), 2);
  assert.equal(await other.textContent('#inspector-selection'), 'LumoListview1.Groups[1]');
  assert.equal(await other.isHidden('#modified'), true);

  assert.deepEqual(first.errors, []);
  assert.deepEqual(second.errors, []);
});

test('the saved form file holds the items, the image list and the image index', () => {
  const saved = readFileSync(form, 'latin1');
  assert.match(saved, /Images = ImageList1/);
  assert.equal((saved.match(/\bitem\b/g) ?? []).length, 2, saved);
  assert.match(saved, /ImageIndex = 2/);
  assert.match(saved, /Caption = 'Second'/);
});

test('a value the editor refuses shows its message; Ctrl+A and Delete empty the list', async () => {
  const { page } = await open();
  await page.click(row(0));
  await page.waitForSelector(`${row(0)}.selected`);
  const refused = [];
  page.on('response', (r) => { if (r.status() === 422) refused.push(r.url()); });
  await page.fill('#inspector-rows tr[data-name="ImageIndex"] input', 'abc');
  await page.press('#inspector-rows tr[data-name="ImageIndex"] input', 'Enter');
  await page.waitForSelector('#message.error');
  assert.match(await page.textContent('#message'), /abc/);
  // The row is back to its value, and leaving the box sends nothing again.
  await page.waitForFunction(
    () => document.querySelector('#inspector-rows tr[data-name="ImageIndex"] input').value === '-1');
  await page.click('#inspector-selection');
  await page.waitForTimeout(200);
  assert.equal(refused.length, 1, refused.join(', '));

  await page.click(row(0));
  await page.keyboard.press('Control+a');
  await page.waitForFunction((sel) => document.querySelector(sel).textContent === 'Selected: 2',
                             status);
  await page.keyboard.press('Delete');
  await page.waitForFunction((sel) => document.querySelectorAll(sel).length === 0,
                             `${editor} .row`);
  assert.equal(await page.textContent(status), 'Selected: 0');
  assert.equal(await page.isDisabled(`${editor} button[data-kind="editorDelete"]`), true);
  // Deleting every row selects nothing, in the list and in the designer.
  assert.equal(await page.textContent('#inspector-selection'), '(nothing selected)');
  await page.close();
});

test('the ellipsis opens a collection editor; Shift+click selects a range; a long list draws only the rows in view', async () => {
  const { page } = await open();
  // The list view's Groups: its window is open already, and comes to the front.
  await page.click('.component[data-name="LumoListview1"]');
  await page.click('#inspector-rows tr[data-name="Groups"] .ellipsis');
  await page.waitForSelector(`${editor}.foreground`);
  assert.equal(await page.$$eval('.editor', (e) => e.length), 1);
  await page.click(`${editor} button[data-kind="editorAdd"]`);
  await page.waitForSelector(row(0));
  await page.click(row(0));
  await page.waitForSelector('#inspector-rows tr[data-name="Items"] .ellipsis');
  await page.click('#inspector-rows tr[data-name="Items"] .ellipsis');
  const items = '.editor[data-collection="LumoListview1.Groups[0].Items"]';
  await page.waitForSelector(`${items}.foreground`);

  // 300 items through the API, as another tab would add them.
  const token = new URL(server.url).searchParams.get('token');
  for (let i = 0; i < 300; ++i) {
    const res = await fetch(new URL('/api/gesture', server.url), {
      method: 'POST',
      headers: { 'X-Idehost-Token': token, 'Content-Type': 'application/json' },
      body: JSON.stringify({ kind: 'editorAdd', window: 'LumoListview1.Groups[0].Items' }),
    });
    assert.equal(res.status, 200);
  }
  await page.waitForFunction((sel) => document.querySelector(sel).dataset.rowCount === '300',
                             items);
  await page.waitForSelector(`${items} .row[data-index="0"]`);
  const drawn = await page.$$eval(`${items} .row`, (r) => r.length);
  assert.ok(drawn > 10 && drawn < 40, `${drawn} rows drawn`);
  // Scrolled to the end: the last rows are drawn, the first are not.
  await page.$eval(`${items} .list`, (l) => { l.scrollTop = l.scrollHeight; });
  await page.waitForSelector(`${items} .row[data-index="299"]`);
  assert.equal(await page.$(`${items} .row[data-index="0"]`), null);

  // A click, then Shift+click: the rows between, both ends included.
  await page.click(`${items} .row[data-index="290"]`);
  await page.waitForSelector(`${items} .row[data-index="290"].selected`);
  await page.click(`${items} .row[data-index="295"]`, { modifiers: ['Shift'] });
  await page.waitForFunction((sel) => document.querySelector(sel).textContent === 'Selected: 6',
                             `${items} .statusbar`);
  await page.waitForFunction((sel) => document.querySelectorAll(sel).length === 6,
                             `${items} .row.selected`);
  assert.deepEqual(await page.$$eval(`${items} .row.selected`, (r) => r.map((x) => x.dataset.index)),
                   ['290', '291', '292', '293', '294', '295']);
  await page.click(`${items} .caption .close`);
  await page.waitForFunction((sel) => !document.querySelector(sel), items);
  await page.close();
});

test('the inspector: properties and events on two tabs, by name or by the registered categories', async () => {
  const { page, errors } = await open();
  await page.click('.component[data-name="LumoListview1"]');
  await page.waitForSelector('#inspector-rows tr[data-name="Images"]');
  const names = () => page.$$eval('#inspector-rows tr[data-name]', (r) => r.map((x) => x.dataset.name));
  const properties = await names();
  assert.ok(properties.includes('Name') && properties.includes('Left'));
  assert.ok(!properties.some((n) => n.startsWith('On')), properties.join(' '));
  assert.deepEqual(properties, [...properties].sort((a, b) => a.localeCompare(b, 'en', { sensitivity: 'base' })));

  await page.click('#inspector-tabs [data-tab="events"]');
  await page.waitForSelector('#inspector-rows tr[data-name="OnResize"]');
  const events = await names();
  assert.ok(events.length > 0 && events.every((n) => n.startsWith('On')), events.join(' '));

  await page.click('#inspector-tabs [data-tab="properties"]');
  await page.check('#by-category');
  await page.waitForSelector('#inspector-rows tr.category');
  const categories = await page.$$eval('#inspector-rows tr.category', (r) => r.map((x) => x.dataset.category));
  assert.ok(categories.length > 1, categories.join(', '));
  assert.deepEqual(categories, [...categories].sort((a, b) => a.localeCompare(b)));
  await page.uncheck('#by-category');
  await page.waitForFunction(() => !document.querySelector('#inspector-rows tr.category'));
  assert.deepEqual(errors, []);
  await page.close();
});

test('the form by mouse and keys: drop where clicked, drag with the grid, a handle, a rectangle, Ctrl+ and Shift+arrows, saved', async () => {
  const own = tempFolder('idehost-web-mouse-');
  const file = newForm(own);
  const mouseServer = await serve(file);
  try {
    const first = await open(mouseServer.url);
    const second = await open(mouseServer.url);
    const page = first.page;
    const lv = 'LumoListview1';

    // A palette click, then a click on the form: dropped where the click was.
    await page.click('#palette button[data-class="TLumoListview"]');
    await clickForm(page, 24, 16);
    await page.waitForSelector(`.component[data-name="${lv}"].selected`);
    const dropped = await boundsOf(page, lv);
    assert.deepEqual([dropped.left, dropped.top], [24, 16]);
    await page.click('#palette button[data-class="TLumoScrollButton"]');
    await clickForm(page, 320, 240);
    await page.waitForSelector('.component[data-name="LumoScrollButton1"].selected');
    assert.deepEqual(Object.values(await boundsOf(page, 'LumoScrollButton1')).slice(0, 2), [320, 240]);

    // Dragged: snapped to the 8-pixel grid; with Alt, not.
    await dragForm(page, 34, 26, 37, 21);
    await waitBounds(page, lv, { ...dropped, left: 64, top: 40 });
    await dragForm(page, 74, 50, 3, 5, { alt: true });
    await waitBounds(page, lv, { ...dropped, left: 67, top: 45 });

    // The lower-right handle: the far edges follow the pointer, snapped.
    const { width, height } = dropped;
    await page.waitForSelector(`.component[data-name="${lv}"] .handle.se`);
    await dragForm(page, 67 + width, 45 + height, 20, 12);
    const sized = { left: 67, top: 45, width: 288 - 67, height: 208 - 45 };
    await waitBounds(page, lv, sized);

    // A rectangle from empty form selects both; Ctrl+arrow moves both by a pixel.
    await dragForm(page, 398, 4, -396, 292);
    await page.waitForFunction(() => document.querySelectorAll('.component.selected').length === 2);
    await page.keyboard.press('Control+ArrowRight');
    await waitBounds(page, lv, { ...sized, left: 68 });
    await page.waitForFunction(
      () => document.querySelector('.component[data-name="LumoScrollButton1"]').style.left === '321px');
    // Shift+click takes one out again; Shift+arrow makes the other a pixel higher.
    await clickForm(page, 325, 245, { shift: true });
    await page.waitForFunction(() => document.querySelectorAll('.component.selected').length === 1);
    await page.keyboard.press('Shift+ArrowDown');
    await waitBounds(page, lv, { ...sized, left: 68, height: sized.height + 1 });
    // Esc selects the parent: the form.
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelector('#inspector-selection').textContent === 'Form1');

    // The IDE's own components are on the palette too: an image list, dropped by a click.
    await page.click('#palette .palette-page[data-page="Win32"] button[data-class="TImageList"]');
    await clickForm(page, 360, 24);
    await page.waitForSelector('.component[data-name="ImageList1"].selected');

    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.getElementById('message').textContent.startsWith('saved'));
    const saved = readFileSync(file, 'latin1');
    assert.match(saved, /object ImageList1: TImageList/);
    const block = saved.slice(saved.indexOf(`object ${lv}`));
    assert.match(block, /Left = 68\r?\n\s*Top = 45\r?\n\s*Width = 221\r?\n\s*Height = 164/);
    assert.match(saved, /object LumoScrollButton1[^]*Left = 321[^]*Top = 240/);

    // The second tab drew every step from the session.
    await second.page.waitForFunction(
      (v) => Number(document.body.dataset.version) >= v,
      Number(await page.evaluate(() => document.body.dataset.version)));
    assert.deepEqual(await boundsOf(second.page, lv), { ...sized, left: 68, height: 164 });
    // The form's picture came from the server for the last step.
    await second.page.waitForFunction(() => {
      const img = document.querySelector('.form-picture');
      return img && img.complete && img.naturalWidth === 408;
    });
    assert.deepEqual(first.errors, []);
    assert.deepEqual(second.errors, []);
    await page.close();
    await second.page.close();
  } finally {
    await mouseServer.stop();
    removeFolder(own);
  }
});

test('a narrow window fits, and a page whose server went away says so', async () => {
  const own = tempFolder('idehost-web-gone-');
  const file = newForm(own);
  const goneServer = await serve(file);
  try {
    const { page, errors } = await open(goneServer.url);
    await page.setViewportSize({ width: 420, height: 800 });
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 420));
    const tops = await page.$$eval('#palette button', (b) => b.map((x) => x.getBoundingClientRect().top));
    assert.ok(new Set(tops).size > 1, 'the palette wraps');

    const code = await goneServer.stop();
    assert.equal(code, 0);
    await page.waitForSelector('#disconnected:not([hidden])');
    await page.click('#save');
    assert.equal(await page.textContent('#message'), 'disconnected');
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await goneServer.stop();
    removeFolder(own);
  }
});
