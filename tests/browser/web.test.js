// idehost serve in a real browser: a person designs a form made by `idehost new` in the
// page, with a second tab open on the same session.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import {
  addImageList, designerShown, kStepTime, launch, newForm, removeFolder, serve, tempFolder
} from './support.js';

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
  page.setDefaultTimeout(kStepTime);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  await designerShown(page);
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
  await page.close();
  await other.close();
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

// The pixel of the form's picture at x, y of its client area, as [r, g, b].
async function formPixel(page, x, y) {
  return page.evaluate(([px, py]) => {
    const img = document.querySelector('.form-picture');
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(img, 0, 0);
    const client = document.querySelector('.form-client');
    const d = context.getImageData(parseInt(client.style.left, 10) + px,
                                   parseInt(client.style.top, 10) + py, 1, 1).data;
    return [d[0], d[1], d[2]];
  }, [x, y]);
}

// Waits until the page shows the picture of the state it holds.
async function pictureShown(page) {
  await page.waitForFunction(() => {
    const frame = document.querySelector('.form-frame');
    const img = document.querySelector('.form-picture');
    return frame && img.complete && frame.dataset.drawn === document.body.dataset.version;
  });
}

// Sets an inspector row by typing its value and Enter; waits until the session shows it.
async function typeRow(page, name, value) {
  const input = `#inspector-rows tr[data-name="${name}"] input`;
  await page.fill(input, value);
  await page.press(input, 'Enter');
  await page.waitForFunction(([sel, v]) => document.querySelector(sel)?.getAttribute('value') === v,
                             [input, value]);
}

test('a form made by new, designed by mouse: an image list and a renamed list view placed, an image index picked in its picture, saved', async () => {
  const own = tempFolder('idehost-web-scenario-');
  const file = newForm(own);
  const scenarioServer = await serve(file);
  try {
    const first = await open(scenarioServer.url);
    const second = await open(scenarioServer.url);
    const page = first.page;
    // After each step the other tab shows the same: it reaches the version, and check holds.
    const followed = async (check, arg) => {
      const version = Number(await page.evaluate(() => document.body.dataset.version));
      await second.page.waitForFunction((v) => Number(document.body.dataset.version) >= v, version);
      await second.page.waitForFunction(check, arg);
    };
    const boxIs = (a) => {
      const b = document.querySelector(`.component[data-name="${a.name}"]`);
      return !!b &&
        b.dataset.style === `left:${a.left}px;top:${a.top}px;width:${a.width}px;height:${a.height}px`;
    };

    // The image list from the IDE's own palette page, its bitmap shown; dropped by a click.
    const imageButton = '#palette .palette-page[data-page="Win32"] button[data-class="TImageList"]';
    await page.waitForFunction((sel) => {
      const img = document.querySelector(`${sel} img`);
      return img && img.complete && img.naturalWidth === 24;
    }, imageButton);
    await page.click(imageButton);
    await clickForm(page, 352, 24);
    await page.waitForSelector('.component[data-name="ImageList1"].selected');
    const icon = await boundsOf(page, 'ImageList1');
    assert.deepEqual([icon.left, icon.top], [352, 24]);
    await followed(boxIs, { name: 'ImageList1', ...icon });
    // Its pictures, typed into the inspector: three of 4 by 4 pixels (red, green, blue).
    await typeRow(page, 'Width', '4');
    await typeRow(page, 'Height', '4');
    await typeRow(page, 'ImageData', ['FFD03030', 'FF30A030', 'FF3050D0'].map((c) => c.repeat(16)).join(''));

    // The list view, dropped where the click is, then dragged (snapped) and sized by a handle.
    await page.click('#palette button[data-class="TLumoListview"]');
    await clickForm(page, 24, 16);
    await page.waitForSelector('.component[data-name="LumoListview1"].selected');
    const dropped = await boundsOf(page, 'LumoListview1');
    assert.deepEqual([dropped.left, dropped.top], [24, 16]);
    await followed(boxIs, { name: 'LumoListview1', ...dropped });
    await dragForm(page, 34, 26, 37, 21);
    const moved = { ...dropped, left: 64, top: 40 };
    await waitBounds(page, 'LumoListview1', moved);
    await followed(boxIs, { name: 'LumoListview1', ...moved });
    await page.waitForSelector('.component[data-name="LumoListview1"] .handle.se');
    await dragForm(page, 64 + dropped.width, 40 + dropped.height, 20, 12);
    // The far edges follow the pointer to the nearest grid lines.
    const grid = (v) => Math.round(v / 8) * 8;
    const sized = { left: 64, top: 40, width: grid(64 + dropped.width + 20) - 64,
                    height: grid(40 + dropped.height + 12) - 40 };
    await waitBounds(page, 'LumoListview1', sized);
    await followed(boxIs, { name: 'LumoListview1', ...sized });

    // A rectangle from empty form takes both; Ctrl+arrow moves both by a pixel.
    await dragForm(page, 398, 4, -396, 292);
    await page.waitForFunction(() => document.querySelectorAll('.component.selected').length === 2);
    await page.keyboard.press('Control+ArrowRight');
    const final = { ...sized, left: 65 };
    await waitBounds(page, 'LumoListview1', final);
    await waitBounds(page, 'ImageList1', { ...icon, left: 353 });
    await followed(boxIs, { name: 'ImageList1', ...icon, left: 353 });

    // Renamed through the inspector's Name row: the box, the selection and the other tab follow.
    await clickForm(page, 390, 290);
    await page.waitForFunction(() => document.querySelector('#inspector-selection').textContent === 'Form1');
    await clickForm(page, 100, 100);
    await page.waitForFunction(() => document.querySelector('#inspector-selection').textContent === 'LumoListview1');
    await typeRow(page, 'Name', 'Catalog');
    await page.waitForSelector('.component[data-name="Catalog"].selected');
    assert.equal(await page.$('.component[data-name="LumoListview1"]'), null);
    await followed(boxIs, { name: 'Catalog', ...final });

    // Its image list from the drop-down.
    await page.click('#inspector-rows tr[data-name="Images"] .dropdown-button');
    await page.click('#inspector .dropdown li[data-value="ImageList1"]');
    await page.waitForSelector('#inspector-rows tr[data-name="Images"] input[value="ImageList1"]');

    // A group in its editor window, and the group's image index picked where the drop-down's
    // picture shows the green picture.
    await page.dblclick('.component[data-name="Catalog"]');
    const groups = '.editor[data-collection="Catalog.Groups"]';
    await page.waitForSelector(groups);
    await page.click(`${groups} button[data-kind="editorAdd"]`);
    await page.waitForSelector(`${groups} .row[data-index="0"]`);
    await page.click(`${groups} .row[data-index="0"]`);
    await page.waitForSelector('#inspector-rows tr[data-name="ImageIndex"]');
    await page.click('#inspector-rows tr[data-name="ImageIndex"] .dropdown-button');
    await page.waitForFunction(() => {
      const img = document.querySelector('#inspector .dropdown.pictured img');
      return img && img.complete && img.naturalWidth > 0;
    });
    const green = await page.evaluate(() => {
      const img = document.querySelector('#inspector .dropdown.pictured img');
      const canvas = document.createElement('canvas');
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const context = canvas.getContext('2d');
      context.drawImage(img, 0, 0);
      const list = img.parentElement.getBoundingClientRect();
      const at = img.getBoundingClientRect();
      // The green pixels that show inside the list, in the page's coordinates.
      const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
      const found = [];
      for (let y = 0; y < canvas.height; ++y)
        for (let x = 0; x < canvas.width; ++x) {
          const i = (y * canvas.width + x) * 4;
          const px = at.left + x, py = at.top + y;
          if (data[i] === 0x30 && data[i + 1] === 0xA0 && data[i + 2] === 0x30 &&
              px > list.left && px < list.right && py > list.top && py < list.bottom)
            found.push([px, py]);
        }
      return found;
    });
    assert.equal(green.length, 16, 'one 4 by 4 green picture in the list');
    const [gx, gy] = green[5];
    await page.mouse.click(gx, gy);
    await page.waitForSelector('#inspector-rows tr[data-name="ImageIndex"] input[value="1"]');

    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.getElementById('message').textContent.startsWith('saved'));
    const saved = readFileSync(file, 'latin1');
    const block = saved.slice(saved.indexOf('object Catalog: TLumoListview'));
    assert.ok(block.length < saved.length, saved);
    assert.match(block, new RegExp(`Left = 65\\r?\\n\\s*Top = 40\\r?\\n\\s*Width = ${final.width}` +
                                   `\\r?\\n\\s*Height = ${final.height}\\r?\\n`));
    assert.match(block, /Images = ImageList1/);
    assert.match(block, /Groups = <\s*item[^]*ImageIndex = 1[^]*end>/);
    assert.match(saved, /object ImageList1: TImageList[^]*Left = 353[^]*Top = 24/);
    assert.doesNotMatch(saved, /LumoListview1/);
    assert.match(readFileSync(join(own, 'Unit1.pas'), 'latin1'), /Catalog: TLumoListview;/);

    // The other tab followed to the end.
    await followed(() => document.querySelector('#modified').hidden &&
      document.querySelector('.editor[data-collection="Catalog.Groups"] .row[data-index="0"]') !== null);
    assert.deepEqual(first.errors, []);
    assert.deepEqual(second.errors, []);
    await page.close();
    await second.page.close();
  } finally {
    await scenarioServer.stop();
    removeFolder(own);
  }
});

test('a stand-in of a class the IDE does not know is drawn at its place and moves by mouse', async () => {
  const own = tempFolder('idehost-web-standin-');
  const file = join(own, 'Gauges.dfm');
  const text = ['object Form1: TForm', '  Caption = \'Gauges\'', '  ClientHeight = 240',
                '  ClientWidth = 320', '  object Gauge1: TVendorGauge', '    Left = 40',
                '    Top = 44', '    Width = 120', '    Height = 80', '    Progress = 30',
                '    Kind = gkPie', '  end', 'end', ''].join('\r\n');
  writeFileSync(file, text, 'latin1');
  const standInServer = await serve(file);
  try {
    const { page, errors } = await open(standInServer.url);
    await page.waitForSelector('.component[data-name="Gauge1"]');
    assert.deepEqual(await boundsOf(page, 'Gauge1'), { left: 40, top: 44, width: 120, height: 80 });
    assert.equal(await page.$eval('.component[data-name="Gauge1"]', (b) => b.dataset.class),
                 'TVendorGauge');
    // The picture shows it as a raised box: its light top edge where the file places it.
    await pictureShown(page);
    const face = await formPixel(page, 10, 5);
    assert.deepEqual(await formPixel(page, 70, 44), [255, 255, 255]);
    assert.notDeepEqual(await formPixel(page, 70, 60), [0, 0, 0]);

    // Dragged by (27, 13): snapped to the grid, at 64, 56; the picture follows.
    await dragForm(page, 60, 60, 27, 13);
    await waitBounds(page, 'Gauge1', { left: 64, top: 56, width: 120, height: 80 });
    await pictureShown(page);
    assert.deepEqual(await formPixel(page, 94, 56), [255, 255, 255]);
    assert.deepEqual(await formPixel(page, 50, 45), face);

    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.getElementById('message').textContent.startsWith('saved'));
    // Only its place changed: every other byte is the file's.
    assert.equal(readFileSync(file, 'latin1'),
                 text.replace('Left = 40', 'Left = 64').replace('Top = 44', 'Top = 56'));
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await standInServer.stop();
    removeFolder(own);
  }
});
