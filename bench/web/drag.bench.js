// Dragging one control on a form of 1,000 controls in the browser, against a real
// `idehost serve`: from each pointer move to the frame that shows the control at its new
// place (the page moves the control's box itself while the button is down), and from the
// release to the frame that shows the session's own picture after the move gesture.
// Prints the median of each.
//
//   node bench/web/drag.bench.js [--controls 1000] [--runs 15]
//
// Uses the browser tests' node packages (npm ci in tests/browser) and their settings
// (IDEHOST, CHROMIUM).
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

import { launch, removeFolder, serve, tempFolder } from '../../tests/browser/support.js';

const { values } = parseArgs({
  options: { controls: { type: 'string', default: '1000' }, runs: { type: 'string', default: '15' } },
});
const controls = Number(values.controls);
const runs = Number(values.runs);

// A form of n scroll buttons of 16 by 16 pixels in rows of 40, 24 pixels apart.
function writeForm(file, n) {
  const rows = Math.ceil(n / 40);
  const parts = ['object Form1: TForm1', '  Left = 0', '  Top = 0', "  Caption = 'Form1'",
                 `  ClientHeight = ${rows * 24 + 40}`, '  ClientWidth = 980'];
  for (let i = 0; i < n; ++i)
    parts.push(`  object LumoScrollButton${i + 1}: TLumoScrollButton`,
               `    Left = ${8 + (i % 40) * 24}`, `    Top = ${8 + Math.floor(i / 40) * 24}`,
               '    Width = 16', '    Height = 16', '  end');
  parts.push('end', '');
  writeFileSync(file, parts.join('\r\n'), 'latin1');
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

// In the page: times each pointer move to the next frame, and the release to the frame
// after the form's picture of the next version was drawn.
function install() {
  const client = document.querySelector('.form-client');
  const frame = document.querySelector('.form-frame');
  window.moves = [];
  client.addEventListener('pointermove', (e) => {
    if (!e.buttons) return;
    const at = e.timeStamp;
    requestAnimationFrame(() => window.moves.push(performance.now() - at));
  });
  client.addEventListener('pointerup', (e) => {
    const at = e.timeStamp;
    const before = Number(document.body.dataset.version);
    const observer = new MutationObserver(() => {
      if (Number(frame.dataset.drawn) <= before) return;
      observer.disconnect();
      requestAnimationFrame(() => { window.released = performance.now() - at; });
    });
    observer.observe(frame, { attributes: true, attributeFilter: ['data-drawn'] });
  });
}

const browser = await launch();
const dir = tempFolder('idehost-web-drag-');
const form = join(dir, 'Big.dfm');
writeForm(form, controls);
const server = await serve(form);
let moves = [];
const releases = [];
try {
  const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
  page.setDefaultTimeout(120000);
  await page.goto(server.url);
  await page.waitForSelector(`.component[data-name="LumoScrollButton${controls}"]`);
  await page.waitForFunction(() => document.querySelector('.form-frame')?.dataset.drawn);
  await page.evaluate(install);
  const name = 'LumoScrollButton1';
  for (let r = 0; r < runs + 1; ++r) {
    const box = await page.locator(`.component[data-name="${name}"]`).boundingBox();
    const x = box.x + 8;
    const y = box.y + 8;
    const dx = r % 2 ? -16 : 16;
    await page.evaluate(() => { window.released = undefined; });
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let i = 1; i <= 8; ++i) await page.mouse.move(x + (dx * i) / 8, y + (i % 2));
    await page.mouse.up();
    await page.waitForFunction(() => window.released !== undefined);
    if (r > 0) releases.push(await page.evaluate(() => window.released));  // the first warms up
  }
  moves = await page.evaluate(() => window.moves.slice(8));
  await page.close();
} finally {
  await browser.close();
  await server.stop();
  removeFolder(dir);
}

console.log(`drag on ${controls} controls, pointer move to painted frame: median ` +
            `${median(moves).toFixed(1)} ms over ${moves.length} moves (target <= 16 ms)`);
console.log(`drag on ${controls} controls, release to the session's picture painted: median ` +
            `${median(releases).toFixed(1)} ms over ${releases.length} drags`);
