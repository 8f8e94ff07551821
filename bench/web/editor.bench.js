// One editor action in the browser, from the key press to the page showing the new state:
// the Delete key on one selected row of a collection editor window on 1,000 / 10,000 /
// 100,000 items, against a real `idehost serve`. Prints the median of each size and the
// ratio of the largest to the smallest (only the rows in view are drawn, so it stays flat).
//
//   node bench/web/editor.bench.js [--sizes 1000,10000,100000] [--runs 15]
//
// Uses the browser tests' node packages (npm ci in tests/browser) and their settings
// (IDEHOST, CHROMIUM).
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

import { launch, removeFolder, serve, tempFolder } from '../../tests/browser/support.js';

const { values } = parseArgs({
  options: { sizes: { type: 'string', default: '1000,10000,100000' },
             runs: { type: 'string', default: '15' } },
});
const sizes = values.sizes.split(',').map(Number);
const runs = Number(values.runs);

// A form whose list view holds n groups.
function writeForm(file, n) {
  const items = [];
  for (let i = 0; i < n; ++i) items.push(`      item\r\n        Caption = 'Group ${i}'\r\n      end`);
  writeFileSync(file, 'object Form1: TForm1\r\n  Caption = \'Form1\'\r\n' +
    '  object LumoListview1: TLumoListview\r\n    Groups = <\r\n' + items.join('\r\n') +
    '>\r\n  end\r\nend\r\n', 'latin1');
}

// In the page: press Delete in the list; resolve at the first frame after the window
// shows the state that followed.
function pressDelete() {
  return new Promise((resolve) => {
    const editor = document.querySelector('.editor');
    const list = editor.querySelector('.list');
    const before = Number(editor.dataset.shownVersion);
    let start = 0;
    const observer = new MutationObserver(() => {
      if (Number(editor.dataset.shownVersion) <= before) return;
      observer.disconnect();
      requestAnimationFrame(() => resolve(performance.now() - start));
    });
    observer.observe(editor, { attributes: true, attributeFilter: ['data-shown-version'] });
    list.focus();
    start = performance.now();
    list.dispatchEvent(new KeyboardEvent('keydown', { key: 'Delete', bubbles: true }));
  });
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

// Every size is open at once (a server and a page each) and the presses go round them, so
// a machine busy for a while slows every size alike and the ratio stays a ratio of one run.
const browser = await launch();
const open = [];
const results = [];
try {
  for (const n of sizes) {
    const dir = tempFolder('idehost-web-bench-');
    const form = join(dir, 'Big.dfm');
    writeForm(form, n);
    const entry = { n, dir, server: null, page: null, times: [] };
    open.push(entry);
    entry.server = await serve(form);
    const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
    entry.page = page;
    page.setDefaultTimeout(120000);
    await page.goto(entry.server.url);
    await page.dblclick('.component[data-name="LumoListview1"]');
    await page.waitForFunction((count) => {
      const e = document.querySelector('.editor');
      return e && e.querySelectorAll('.row').length > 0 && e.dataset.rowCount === String(count);
    }, n);
    await page.click('.editor .row[data-index="5"]');
    await page.waitForSelector('.editor .row[data-index="5"].selected');
    await page.evaluate(pressDelete);  // the first press warms up
  }
  for (let r = 0; r < runs; ++r)
    for (const entry of open) entry.times.push(await entry.page.evaluate(pressDelete));
  for (const { n, page, times } of open) {
    const rows = await page.$$eval('.editor .row', (r) => r.length);
    results.push({ items: n, medianMs: median(times), minMs: Math.min(...times), rowsDrawn: rows });
  }
} finally {
  for (const entry of open) {
    await entry.page?.close();
    await entry.server?.stop();
    removeFolder(entry.dir);
  }
  await browser.close();
}

for (const r of results)
  console.log(`editor Delete key, ${String(r.items).padStart(7)} items: median ` +
              `${r.medianMs.toFixed(1)} ms (min ${r.minMs.toFixed(1)} ms), ${r.rowsDrawn} rows drawn`);
if (results.length > 1) {
  const first = results[0];
  const last = results[results.length - 1];
  console.log(`ratio ${last.items}/${first.items} items: ` +
              `${(last.medianMs / first.medianMs).toFixed(2)}x (target <= 1.5x); ` +
              `${last.items} items: ${last.medianMs.toFixed(1)} ms (target <= 100 ms)`);
}
