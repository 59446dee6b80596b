// SPDX-License-Identifier: GPL-3.0-or-later
// The page and the JavaScript API in headless Chromium (Debian's), driven by puppeteer-core:
// real keys and text input, clicks, a file opened and the output saved, a 5 MB paste converted
// in a worker, the choices kept across a reload, no network after load; outputs compared with
// the native command line. Prints figures (keystroke script time, 10 MB conversion) and ends
// with "N passed, N failed".
//
//   node web/test/run.mjs WEB_DIR NATIVE_CLI [SCREENSHOT.png]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const [webDir, cli, screenshot] = process.argv.slice(2);
if (!webDir || !cli) {
  console.error('usage: node run.mjs WEB_DIR NATIVE_CLI [SCREENSHOT.png]');
  process.exit(2);
}
const pageUrl = pathToFileURL(path.resolve(webDir, 'index.html')).href;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zoriven-web-'));
let passed = 0;
let failed = 0;
function check(what, ok, detail = '') {
  if (ok) {
    passed++;
  } else {
    failed++;
    console.error(`FAILED: ${what}${detail ? `\n  ${detail}` : ''}`);
  }
}
const shorten = (s) => (s.length > 200 ? `${s.slice(0, 200)}... (${s.length} chars)` : s);

// The native command line's output: what the page must give.
function native(text, to, rules = 'official', apostrophe) {
  const args = ['--to', to, '--rules', rules];
  if (apostrophe && rules === 'official') args.push('--apostrophe', apostrophe);
  return execFileSync(cli, args, { input: text, maxBuffer: 1 << 30 }).toString('utf8');
}

const texts = {
  cyrillic: [
    'Шаҳар ва қишлоқ',
    'Ёқимли ШАҲАР, Ер юзида — «Ўзбекистон», объект, цирк, компьютер; Исҳоқ, мўъжиза, ЮНЕСКОнинг 😀',
    'ер\nелка\r\nЕр',
  ],
  latin: [
    "O'zbekiston yo'llari",
    "Oʻzbekiston, ma'no, SHAHAR, Shahar, choy, yer, pyesa, dissertatsiya, kompyuter; Is'hoq, mo''jiza 😀",
    'g‘oz, e-mail, (ekran)',
  ],
};

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         `--user-data-dir=${path.join(work, 'profile')}`],
});

async function openPage() {
  const page = await browser.newPage();
  page.on('pageerror', (e) => check('no script error on the page', false, e.message));
  await page.setViewport({ width: 1100, height: 760 });
  await page.goto(pageUrl);
  await page.waitForFunction(() => window.zorivenPage && window.zorivenPage.ready);
  return page;
}
const valueOf = (page, selector) => page.$eval(selector, (e) => e.value);
async function outputBecomes(page, expected) {
  try {
    await page.waitForFunction((x) => document.getElementById('output').value === x,
                               { timeout: 20000 }, expected);
    return true;
  } catch {
    return false;
  }
}

try {
  let page = await openPage();
  const requests = [];
  // Data and blob URLs are the page's own memory (the inlined module, the worker's script).
  page.on('request', (r) => {
    if (!/^(data|blob):/.test(r.url())) requests.push(r.url());
  });

  // ---- The JavaScript API, run in the page: every direction and rule set against the command
  // line, streams cut anywhere (between a surrogate pair too), errors.
  for (const [to, from] of [['latin', 'cyrillic'], ['cyrillic', 'latin']]) {
    for (const rules of ['official', 'classic']) {
      for (const text of texts[from]) {
        const got = await page.evaluate((t, o) => zoriven.convert(t, o), text, { to, rules });
        const expected = native(text, to, rules);
        check(`convert ${to} ${rules}: ${shorten(text)}`, got === expected,
              `got ${shorten(got)}\n  expected ${shorten(expected)}`);
      }
    }
  }
  const ascii = await page.evaluate(() => zoriven.convert('Ўзбекистон маъно', { to: 'latin', apostrophe: 'ascii' }));
  check('apostrophe ascii', ascii === native('Ўзбекистон маъно', 'latin', 'official', 'ascii'), ascii);
  const streamed = await page.evaluate((ts) => {
    const bad = [];
    for (const text of ts) {
      for (const o of [{ to: 'latin' }, { to: 'latin', rules: 'classic' }]) {
        const whole = zoriven.convert(text, o);
        for (let round = 0; round < 40; ++round) {
          const s = zoriven.createStream(o);
          let out = '';
          for (let at = 0; at < text.length;) {
            const n = Math.floor(Math.random() * 5);
            out += s.push(text.slice(at, at + n));
            at += n;
          }
          out += s.finish();
          if (out !== whole) bad.push([text, out, whole]);
        }
      }
    }
    return bad;
  }, texts.cyrillic);
  check('streams cut anywhere give the whole text\'s output', streamed.length === 0,
        JSON.stringify(streamed[0]));
  const errors = await page.evaluate(() => {
    const caught = [];
    for (const o of [{ to: 'greek' }, { to: 'latin', rules: 'new' }, {}]) {
      try { zoriven.convert('x', o); caught.push('no error'); } catch (e) { caught.push(e.name); }
    }
    return caught;
  });
  check('bad options throw ZorivenError', errors.every((e) => e === 'ZorivenError'), errors.join());

  // ---- The page: typing with real keys, text input, the choices.
  check('starts converting to Latin', await page.$eval('#to-latin', (e) => e.checked));
  check('starts with the official rules', (await valueOf(page, '#rules')) === 'official');
  await page.focus('#input');
  await page.keyboard.type('Шаҳар ');
  check('typing converts at each key', await outputBecomes(page, native('Шаҳар ', 'latin')),
        await valueOf(page, '#output'));
  const client = await page.createCDPSession();
  // A paste: the text arrives as one insertion, as from the clipboard.
  await client.send('Input.insertText', { text: texts.cyrillic[1] });
  const both = `Шаҳар ${texts.cyrillic[1]}`;
  check('a paste converts', await outputBecomes(page, native(both, 'latin')),
        await valueOf(page, '#output'));
  await page.select('#rules', 'classic');
  check('the classic rules convert at once', await outputBecomes(page, native(both, 'latin', 'classic')));
  check('the apostrophe choice is off with the classic rules',
        await page.$eval('#apostrophe', (e) => e.disabled));
  await page.click('#to-cyrillic');
  await page.$eval('#input', (e) => { e.value = ''; });
  await page.focus('#input');
  await page.keyboard.type("O'zbekiston, choy");
  check('Latin to Cyrillic, classic', await outputBecomes(page, native("O'zbekiston, choy", 'cyrillic', 'classic')));
  // Keyboard use: Tab reaches the choices and the buttons; each control has a label.
  const unlabelled = await page.evaluate(() => [...document.querySelectorAll('input, select, textarea, button')]
    .filter((e) => !(e.labels && e.labels.length) && !e.getAttribute('aria-label') && !e.textContent.trim())
    .map((e) => e.id));
  check('every control has a label', unlabelled.length === 0, unlabelled.join());
  const visited = [];
  await page.focus('#to-latin');
  for (let i = 0; i < 9; ++i) {
    await page.keyboard.press('Tab');
    visited.push(await page.evaluate(() => document.activeElement.id));
  }
  // (The apostrophe's choice is off with the classic rules, so Tab passes it by.)
  for (const id of ['to-cyrillic', 'rules', 'input', 'open', 'clear', 'output', 'copy', 'save']) {
    check(`Tab reaches #${id}`, visited.includes(id), visited.join(' '));
  }

  // ---- The choices are kept across a reload.
  await page.reload();
  await page.waitForFunction(() => window.zorivenPage.ready);
  requests.length = 0;  // from here on the page is loaded
  check('the direction is kept', await page.$eval('#to-cyrillic', (e) => e.checked));
  check('the rules are kept', (await valueOf(page, '#rules')) === 'classic');
  await page.click('#to-latin');
  await page.select('#rules', 'official');

  // ---- A file opened, the output saved.
  const inFile = path.join(work, 'maktub.txt');
  fs.writeFileSync(inFile, texts.cyrillic.join('\n'));
  const chooser = await page.$('#open');
  await chooser.uploadFile(inFile);
  // A text box holds line breaks as LF: what the file gives is the conversion of that text.
  const fromFile = native(texts.cyrillic.join('\n').replace(/\r\n/g, '\n'), 'latin');
  check('an opened file converts', await outputBecomes(page, fromFile), await valueOf(page, '#output'));
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads);
  await client.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('#save');
  const saved = path.join(downloads, 'maktub-latin.txt');
  for (let i = 0; i < 100 && !fs.existsSync(saved); ++i) await new Promise((r) => setTimeout(r, 100));
  check('the output is saved as UTF-8', fs.existsSync(saved) && fs.readFileSync(saved, 'utf8') === fromFile,
        fs.existsSync(saved) ? shorten(fs.readFileSync(saved, 'utf8')) : `no ${saved}: ${fs.readdirSync(downloads)}`);

  // ---- A 5 MB paste converts in a worker while the page goes on drawing.
  const big = `${texts.cyrillic[1]}\n`.repeat(Math.ceil(5e6 / Buffer.byteLength(`${texts.cyrillic[1]}\n`)));
  await page.$eval('#input', (e) => { e.value = ''; });
  await page.focus('#input');
  await page.evaluate(() => {
    window.frameGaps = [];
    let last = performance.now();
    (function tick(now) {
      window.frameGaps.push(now - last);
      last = now;
      if (window.frameGaps.length < 100000) requestAnimationFrame(tick);
    })(last);
  });
  // Inserted as a paste reaches the page: the text is there at once, then one input event.
  // (Chromium's typing path, Input.insertText, takes minutes for 5 MB in a text area.)
  const pasteStart = Date.now();
  await page.$eval('#input', (e, t) => { e.value = t; e.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste' })); }, big);
  check('a 5 MB paste converts in a worker', (await page.evaluate(() => window.zorivenPage.path)) === 'worker');
  const bigExpected = native(big, 'latin');
  check('the 5 MB paste gives the command line\'s output', await outputBecomes(page, bigExpected));
  const pasteMs = Date.now() - pasteStart;
  const worstGap = await page.evaluate(() => Math.max(...window.frameGaps.slice(1)));

  // ---- Figures: script time per key in a 32,000-character text, 10 MB through the API.
  const lines = `${texts.cyrillic[1]}\n`;
  await page.$eval('#input', (e, t) => { e.value = t; e.dispatchEvent(new Event('input')); },
                   lines.repeat(Math.ceil(32000 / lines.length)).slice(0, 32000));
  await page.focus('#input');
  await page.$eval('#input', (e) => e.setSelectionRange(e.value.length, e.value.length));
  const keyTimes = [];
  for (let i = 0; i < 50; ++i) {
    await page.keyboard.type(i % 2 ? 'ш' : 'қ');
    keyTimes.push(await page.evaluate(() => window.zorivenPage.scriptMs));
  }
  keyTimes.sort((a, b) => a - b);
  const tenMb = await page.evaluate((t) => {
    const text = t.repeat(Math.ceil(1e7 / new TextEncoder().encode(t).length));
    const start = performance.now();
    const out = zoriven.convert(text, { to: 'latin' });
    return [performance.now() - start, new TextEncoder().encode(text).length, out.length];
  }, lines);

  if (screenshot) {
    await page.$eval('#input', (e, t) => { e.value = t; e.dispatchEvent(new Event('input')); },
                     texts.cyrillic.slice(0, 2).join('\n'));
    await page.evaluate(() => document.activeElement.blur());
    await page.screenshot({ path: screenshot });
  }

  // ---- No request of any kind after the page was loaded, and it works offline.
  check('no network request after load', requests.length === 0, shorten(requests.join(' ')));
  await page.setOfflineMode(true);
  await page.$eval('#input', (e) => { e.value = 'ер'; e.dispatchEvent(new Event('input')); });
  check('works offline', await outputBecomes(page, 'yer'));

  console.log(`keystroke in a 32,000-character text: page script median ${keyTimes[25].toFixed(2)} ms, max ${keyTimes[49].toFixed(2)} ms (50 keys)`);
  console.log(`10 MB (${tenMb[1]} bytes) through zoriven.convert on the page's thread: ${tenMb[0].toFixed(0)} ms`);
  console.log(`5 MB paste to output, through the worker: ${pasteMs} ms; longest gap between frames meanwhile ${worstGap.toFixed(0)} ms`);
} catch (e) {
  check('the browser test ran to its end', false, e.stack);
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
