// What the browser tests and the web benchmark share: the idehost of the build, Debian's
// chromium driven by playwright-core, a real `idehost serve` on a form in a temp folder.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const sourceDir = resolve(here, '../..');

// IDEHOST names the program; else the default build's.
export function idehost() {
  const program = process.env.IDEHOST ?? join(sourceDir, 'build/default/bin/idehost');
  if (!existsSync(program)) throw new Error(`${program}: no idehost (build it, or set IDEHOST)`);
  return program;
}

// CHROMIUM names the browser; else the first chromium on PATH.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(delimiter))
    for (const name of ['chromium', 'chromium-browser'])
      if (existsSync(join(dir, name))) return join(dir, name);
  throw new Error('no chromium on PATH (apt-get install chromium, or set CHROMIUM)');
}

export function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run'],
  });
}

// How long one step of a browser test may take to show on a loaded machine (CI machines
// are shared): the time-out of every wait on what the page or the session reports.
export const kStepTime = 30000;

// Waits until the page shows the form of the state it holds, laid out where it stays: its
// picture drawn, which places the form's client area where clicks on the form land (or no
// picture to draw), and the palette's bitmaps in (or dropped), which widen its buttons and
// may wrap the palette over the form.
export async function designerShown(page) {
  await page.waitForFunction(() => {
    const frame = document.querySelector('#designer .form-frame');
    const img = frame?.querySelector('.form-picture');
    const drawn = !!frame && (frame.classList.contains('unpictured') ||
      (img.complete && frame.dataset.drawn === document.body.dataset.version));
    const bitmaps = [...document.querySelectorAll('#palette img')];
    return drawn && bitmaps.every((b) => b.complete && b.naturalWidth > 0);
  });
}

export function tempFolder(prefix) {
  return mkdtempSync(join(tmpdir(), prefix));
}

export function removeFolder(dir) {
  rmSync(dir, { recursive: true, force: true });
}

// A new form by the task-panel wizard, as a user makes one: Unit1.pas and Unit1.dfm.
export function newForm(dir) {
  const made = spawnSync(idehost(), ['new', 'corvantis.lumo.delphi.task.form', '--project', dir],
                         { encoding: 'utf8' });
  if (made.status !== 0) throw new Error(`idehost new: ${made.stderr}`);
  return join(dir, 'Unit1.dfm');
}

// An image list of `count` pictures of 4 by 4 pixels, in the form's text before its end.
export function addImageList(form, count) {
  const colours = ['FFD03030', 'FF30A030', 'FF3050D0', 'FFE0B020', 'FF9040C0'];
  let data = '';
  for (let i = 0; i < count; ++i) data += colours[i % colours.length].repeat(16);
  const text = readFileSync(form, 'latin1');
  const eol = text.includes('\r\n') ? '\r\n' : '\n';
  const object = [`  object ImageList1: TImageList`, `    Height = 4`, `    Width = 4`,
                  `    ImageData = '${data}'`, `  end`].join(eol);
  const at = text.lastIndexOf('end');
  writeFileSync(form, text.slice(0, at) + object + eol + text.slice(at), 'latin1');
}

// Starts `idehost serve FORM` and gives { url, token, port, stop() } once it listens.
export function serve(form) {
  const child = spawn(idehost(), ['serve', form, '--json'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  return new Promise((resolveServer, reject) => {
    let stdout = '';
    child.on('exit', (code) => reject(new Error(`idehost serve exited ${code}: ${stderr.trim()}`)));
    child.stdout.on('data', (d) => {
      stdout += d;
      let doc;
      try {
        doc = JSON.parse(stdout);
      } catch {
        return;  // not the whole document yet
      }
      if (doc.kind === 'error') return;  // the exit that follows says what went wrong
      const { url, token, port } = doc;
      resolveServer({
        url, token, port, child,
        stderr: () => stderr,
        stop: () => new Promise((done) => {
          if (child.exitCode !== null) return done(child.exitCode);
          child.removeAllListeners('exit');
          child.on('exit', (code) => done(code));
          child.kill('SIGTERM');
        }),
      });
    });
  });
}
