// A Font row in the page's inspector: expanded and collapsed by its expander, its
// sub-properties edited in their own rows (typed, picked from a drop-down, a style member
// as a Boolean) and the form file saved as the IDE writes a font.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';

import {
  designerShown, kStepTime, launch, newForm, removeFolder, serve, tempFolder
} from './support.js';

let browser;

before(async () => {
  browser = await launch();
});

after(async () => {
  await browser?.close();
});

async function sessionState(server) {
  const res = await fetch(new URL('/api/state', server.url),
                          { headers: { 'X-Idehost-Token': server.token } });
  assert.equal(res.status, 200);
  return (await res.json()).state;
}

const rowSel = (name) => `#inspector-rows tr[data-name="${name}"]`;

test('a Font row expands into its sub-properties, which edit the font', async () => {
  const dir = tempFolder('idehost-subprops-');
  const form = newForm(dir);
  const server = await serve(form);
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  const page = await context.newPage();
  page.setDefaultTimeout(kStepTime);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    await page.goto(server.url);
    await designerShown(page);
    await page.click('#palette button[data-class="TLumoListview"]');
    const client = await page.locator('.form-client').boundingBox();
    await page.mouse.click(client.x + 40, client.y + 40);
    await page.waitForSelector('.component[data-name="LumoListview1"].selected');

    // Collapsed: the class in the value cell, a plus, no sub-rows.
    await page.waitForSelector(`${rowSel('Font')} .expander[aria-expanded="false"]`);
    assert.equal(await page.textContent(`${rowSel('Font')} td.value`), '(TFont)');
    assert.equal(await page.locator(rowSel('Font.Size')).count(), 0);

    await page.click(`${rowSel('Font')} .expander`);
    await page.waitForSelector(`${rowSel('Font')} .expander[aria-expanded="true"]`);
    // Under Font, by name, indented, each named by its own name.
    const names = await page.$$eval('#inspector-rows tr[data-name]', (rows) =>
      rows.map((r) => r.dataset.name));
    const at = names.indexOf('Font');
    assert.deepEqual(names.slice(at, at + 10),
                     ['Font', 'Font.Charset', 'Font.Color', 'Font.Height', 'Font.Name',
                      'Font.Orientation', 'Font.Pitch', 'Font.Quality', 'Font.Size',
                      'Font.Style']);
    assert.equal(await page.textContent(`${rowSel('Font.Size')} td.name span`), 'Size');
    const indent = async (name) => page.$eval(`${rowSel(name)} td.name span`,
                                              (s) => s.getBoundingClientRect().left);
    assert.ok(await indent('Font.Size') > await indent('Font'));

    // Typed, with Enter.
    await page.fill(`${rowSel('Font.Size')} input`, '12');
    await page.press(`${rowSel('Font.Size')} input`, 'Enter');
    await page.waitForSelector(`${rowSel('Font.Height')} input[value="-16"]`);
    // Picked from the colour drop-down.
    await page.click(`${rowSel('Font.Color')} .dropdown-button`);
    await page.click('.dropdown li[data-value="clRed"]');
    await page.waitForSelector(`${rowSel('Font.Color')} input[value="clRed"]`);
    // The style expands into Booleans.
    await page.click(`${rowSel('Font.Style')} .expander`);
    await page.waitForSelector(rowSel('Font.Style.fsBold'));
    await page.click(`${rowSel('Font.Style.fsBold')} .dropdown-button`);
    await page.click('.dropdown li[data-value="True"]');
    await page.waitForSelector(`${rowSel('Font.Style')} td.value >> text=[fsBold]`);
    // A refused value goes back to the row's.
    await page.fill(`${rowSel('Font.Size')} input`, 'big');
    await page.press(`${rowSel('Font.Size')} input`, 'Enter');
    await page.waitForFunction((sel) => document.querySelector(sel)?.value === '12',
                               `${rowSel('Font.Size')} input`);

    // Collapsing hides them again, in the session too.
    await page.click(`${rowSel('Font')} .expander`);
    await page.waitForSelector(`${rowSel('Font')} .expander[aria-expanded="false"]`);
    assert.equal(await page.locator(rowSel('Font.Size')).count(), 0);
    const state = await sessionState(server);
    assert.equal(state.inspector.find((r) => r.name === 'Font').expanded, false);

    await page.keyboard.press('Control+s');
    await page.waitForFunction(() =>
      document.getElementById('message').textContent.startsWith('saved'));
    const saved = readFileSync(form, 'latin1');
    const [block] = saved.match(/object LumoListview1: TLumoListview\r?\n[^]*?\r?\n  end\r?\n/) ?? [''];
    assert.match(block, /Font\.Color = clRed\r?\n\s*Font\.Height = -16\r?\n\s*Font\.Style = \[fsBold\]\r?\n\s*ParentFont = False/, saved);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    await server.stop();
    removeFolder(dir);
  }
});
