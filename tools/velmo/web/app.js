// The commissioning page: talks to velmo serve's JSON interface. Texts from
// the drive or a file are always set as text (textContent), never as markup.
'use strict';

const $ = (id) => document.getElementById(id);

function el(tag, props, children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(props || {})) {
    if (k === 'text') e.textContent = v;
    else if (k === 'cls') e.className = v;
    else if (k === 'data') Object.assign(e.dataset, v);
    else e[k] = v;
  }
  for (const c of children || []) e.append(c);
  return e;
}

// A request to the interface. Changing ones carry the header the server
// demands of them; the token travels in the cookie.
async function api(method, path, body, contentType) {
  const headers = {};
  if (method !== 'GET') headers['X-Velmo-Request'] = '1';
  if (body !== undefined) headers['Content-Type'] = contentType || 'application/json';
  const res = await fetch(path, { method, headers, body, credentials: 'same-origin' });
  const type = res.headers.get('Content-Type') || '';
  const data = type.startsWith('application/json') ? await res.json() : await res.text();
  return { ok: res.ok, status: res.status, data, res };
}

function fmt(v) {
  if (v === null || v === undefined) return '';
  if (typeof v !== 'number') return String(v);
  return Number.isInteger(v) ? String(v) : String(Number(v.toPrecision(7)));
}

// --- tabs ---
for (const b of document.querySelectorAll('nav .tab')) {
  b.addEventListener('click', () => {
    for (const o of document.querySelectorAll('nav .tab')) o.classList.toggle('active', o === b);
    for (const p of document.querySelectorAll('.panel')) p.hidden = p.id !== 'tab-' + b.dataset.tab;
    if (b.dataset.tab === 'plot') plot.resize();
  });
}

// --- drive header and the link ---
let linkUp = true;
function showLink(up) {
  linkUp = up;
  $('banner').hidden = up;
}

async function refreshDrive() {
  try {
    const r = await api('GET', '/api/drive');
    if (!r.ok) { showLink(false); return; }
    const d = r.data;
    const wasDown = !linkUp;
    showLink(true);
    $('drive-model').textContent = fmt(d.model);
    $('drive-model-text').textContent = d.modelText || '';
    $('drive-edition').textContent = d.edition || '-';
    $('drive-logic').textContent = fmt(d.logic);
    $('drive-firmware').textContent = d.firmware || '-';
    $('drive-serial').textContent = d.serial || '(none)';
    $('drive-opmode').textContent = fmt(d.opMode) + (d.opModeText ? ' ' + d.opModeText : '');
    $('drive-control').textContent = d.controlMode || '-';
    $('drive-fault').textContent = fmt(d.fault) + (d.faultText ? ' ' + d.faultText : '');
    $('drive-fault').classList.toggle('fault', d.fault !== 0 && d.fault !== undefined);
    if (wasDown) { loadVars(); startStream(); }
  } catch (e) {
    showLink(false);
  }
}

// --- parameter table ---
const favourites = new Set(JSON.parse(localStorage.getItem('velmo.favourites') || '[]'));
const rows = new Map();  // name -> {v, loaded, tr, input, msg}

function kindTags(v) {
  const tags = [];
  tags.push(v.dynamic ? 'dynamic' : 'static');
  if (v.readOnly) tags.push('read-only');
  if (!v.applicable) tags.push('n/a');
  else if (v.enabled === false) tags.push('disabled');
  return tags.map((t) => el('span', { cls: 'tag', text: t }));
}

function sameValue(a, b) {
  if (a === null || b === null || a === undefined || b === undefined) return a === b;
  if (typeof a !== 'number' || typeof b !== 'number') return a === b;
  return Math.abs(a - b) <= 1e-6 * Math.max(1, Math.abs(a), Math.abs(b));
}

function valueEditor(row) {
  const v = row.v;
  if (v.choices && v.choices.length > 0 && typeof v.value === 'number') {
    const sel = el('select', { cls: 'value-select', disabled: v.readOnly || !v.applicable });
    let present = false;
    for (const c of v.choices) {
      const o = el('option', { value: String(c.value), text: c.text });
      if (c.value === v.value) { o.selected = true; present = true; }
      sel.append(o);
    }
    if (!present) sel.prepend(el('option', { value: String(v.value), text: v.text || fmt(v.value), selected: true }));
    sel.addEventListener('change', () => {
      const choice = v.choices.find((c) => String(c.value) === sel.value);
      write(row, choice ? { text: choice.text } : { value: Number(sel.value) });
    });
    return sel;
  }
  const input = el('input', { cls: 'value-input', value: fmt(v.value), disabled: v.readOnly || !v.applicable });
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') commit();
    if (e.key === 'Escape') input.value = fmt(row.v.value);
  });
  input.addEventListener('change', commit);
  function commit() {
    const text = input.value.trim();
    // Nothing typed yet (a cleared field): wait for the value.
    if (text === '' || text === fmt(row.v.value)) return;
    if (typeof row.v.value === 'string') write(row, { text });
    else if (isNaN(Number(text))) { row.msg.textContent = 'not a number'; input.value = fmt(row.v.value); }
    else write(row, { value: Number(text) });
  }
  return input;
}

async function write(row, body) {
  row.msg.textContent = '';
  const r = await api('PUT', '/api/vars/' + encodeURIComponent(row.v.name), JSON.stringify(body));
  if (r.ok) {
    update(row, r.data);
    refreshDrive();  // the header shows modes and faults a write may change
  } else {
    // The library's answer decides: the refusal goes next to the field and
    // the field shows the drive's value again.
    row.msg.textContent = r.data && r.data.message ? r.data.message + ' (' + r.data.code + ')' : 'refused (' + r.status + ')';
    update(row, row.v);
  }
}

function update(row, v) {
  row.v = v;
  const editor = valueEditor(row);
  row.valueCell.replaceChildren(editor);
  row.input = editor;
  const changedLoad = !sameValue(v.value, row.loaded);
  const changedDefault = !v.dynamic && !v.readOnly && v.default !== null && typeof v.value === 'number' && !sameValue(v.value, v.default);
  row.tr.classList.toggle('changed-load', changedLoad);
  row.tr.classList.toggle('changed-default', changedDefault);
  row.revert.hidden = !changedLoad || v.readOnly;
  row.revert.title = 'Back to ' + fmt(row.loaded) + ', the value when the page loaded';
  row.tr.title = changedDefault ? 'Differs from the model default ' + fmt(v.default) : '';
}

function addRow(v) {
  const tr = el('tr', { data: { name: v.name } });
  const row = { v, loaded: v.value, tr };
  const star = el('button', { cls: 'fav' + (favourites.has(v.name) ? ' on' : ''), text: '\u2605', title: 'Favourite' });
  star.addEventListener('click', () => {
    if (favourites.has(v.name)) favourites.delete(v.name); else favourites.add(v.name);
    star.classList.toggle('on', favourites.has(v.name));
    localStorage.setItem('velmo.favourites', JSON.stringify([...favourites]));
    filter();
  });
  row.valueCell = el('td', { cls: 'value' });
  row.msg = el('td', { cls: 'msg' });
  row.revert = el('button', { text: 'Revert', hidden: true });
  row.revert.addEventListener('click', () => {
    if (typeof row.loaded === 'number') write(row, { value: row.loaded });
    else write(row, { text: String(row.loaded) });
  });
  const name = el('td', { cls: 'name', text: v.name, title: v.description || '' });
  tr.append(el('td', {}, [star]), name, row.valueCell, el('td', { cls: 'unit', text: v.unit || '' }),
    el('td', { cls: 'num', text: fmt(v.min) }), el('td', { cls: 'num', text: fmt(v.max) }),
    el('td', { cls: 'num', text: fmt(v.default) }), el('td', { cls: 'kind' }, kindTags(v)), el('td', {}, [row.revert]), row.msg);
  if (!v.applicable) tr.classList.add('na');
  if (v.error) row.msg.textContent = v.error.message;
  rows.set(v.name, row);
  update(row, v);
  return tr;
}

async function loadVars() {
  $('vars-status').textContent = 'reading the drive...';
  const r = await api('GET', '/api/vars');
  if (!r.ok) { $('vars-status').textContent = 'cannot read the drive: ' + (r.data.message || r.status); return; }
  const body = $('vars').tBodies[0];
  rows.clear();
  body.replaceChildren(...r.data.map(addRow));
  $('vars-status').textContent = r.data.length + ' variables';
  filter();
}

function filter() {
  const q = $('search').value.trim().toLowerCase();
  const g = $('group').value;
  for (const row of rows.values()) {
    const v = row.v;
    let show = !q || v.name.toLowerCase().includes(q) || (v.description || '').toLowerCase().includes(q);
    if (g === 'fav') show = show && favourites.has(v.name);
    else if (g === 'changed') show = show && row.tr.classList.contains('changed-load');
    else if (g !== 'all') show = show && v.group === g;
    row.tr.hidden = !show;
  }
}
$('search').addEventListener('input', filter);
$('group').addEventListener('change', filter);

$('store').addEventListener('click', async () => {
  if (!confirm('Write the drive\'s present user set into its EEPROM?')) return;
  const r = await api('POST', '/api/store');
  $('vars-status').textContent = r.ok ? 'user set stored in the EEPROM' : 'store failed: ' + r.data.message;
});

// --- live plot ---
const kWindow = 60;  // seconds kept
const plot = {
  names: [], data: [[]], chart: null, paused: false, zoomed: false, source: null, events: 0,
  resize() { if (this.chart) this.chart.setSize({ width: $('chart').clientWidth || 900, height: 360 }); },
};
const kColours = ['#1f6feb', '#d1242f', '#1a7f37', '#bf8700', '#8250df', '#0a7d8c', '#cf222e', '#57606a'];

function makeChart() {
  if (plot.chart) plot.chart.destroy();
  plot.data = [[]].concat(plot.names.map(() => []));
  if (typeof uPlot === 'undefined') { $('plot-status').textContent = 'chart library missing'; return; }
  const series = [{ label: 't (s)' }].concat(plot.names.map((n, i) => ({ label: n, stroke: kColours[i % kColours.length], width: 1.5, scale: 'y' + i })));
  const axes = [{}].concat(plot.names.map((n, i) => ({ scale: 'y' + i, side: i % 2 ? 1 : 3, stroke: kColours[i % kColours.length], label: n })));
  const scales = { x: { time: false } };
  plot.names.forEach((n, i) => { scales['y' + i] = {}; });
  plot.chart = new uPlot({
    width: $('chart').clientWidth || 900, height: 360, series, axes, scales,
    cursor: { drag: { x: true, y: false } },
    hooks: { setSelect: [() => { plot.zoomed = true; }] },
  }, plot.data, $('chart'));
}

function startStream() {
  if (plot.source) plot.source.close();
  plot.names = $('plot-names').value.split(',').map((s) => s.trim()).filter(Boolean);
  makeChart();
  const es = new EventSource('/api/stream?names=' + encodeURIComponent(plot.names.join(',')));
  plot.source = es;
  es.onmessage = (e) => {
    const s = JSON.parse(e.data);
    plot.events++;
    if (plot.paused) return;
    plot.data[0].push(s.t);
    plot.names.forEach((n, i) => plot.data[i + 1].push(s.values[n] === undefined ? null : s.values[n]));
    while (plot.data[0].length && plot.data[0][0] < s.t - kWindow) for (const a of plot.data) a.shift();
  };
  es.addEventListener('link', (e) => showLink(JSON.parse(e.data).link));
  es.addEventListener('progress', (e) => showProgress(JSON.parse(e.data)));
  es.onerror = () => { $('plot-status').textContent = 'stream interrupted; retrying'; };
  es.onopen = () => { $('plot-status').textContent = 'streaming'; };
}

// Redraws at most ten times a second, whatever the sample rate.
setInterval(() => {
  if (!plot.chart || plot.paused) return;
  plot.chart.setData(plot.data, !plot.zoomed);
  $('chart').dataset.points = String(plot.data[0].length);
}, 100);

$('plot-apply').addEventListener('click', startStream);
$('plot-pause').addEventListener('click', () => {
  plot.paused = !plot.paused;
  $('plot-pause').textContent = plot.paused ? 'Resume' : 'Pause';
});
$('plot-reset').addEventListener('click', () => { plot.zoomed = false; if (plot.chart) plot.chart.setData(plot.data, true); });
$('plot-csv').addEventListener('click', () => {
  // What is shown: the zoomed range, or all that is kept.
  let lo = -Infinity, hi = Infinity;
  if (plot.chart && plot.zoomed) { lo = plot.chart.scales.x.min; hi = plot.chart.scales.x.max; }
  const lines = [['t'].concat(plot.names).join(',')];
  for (let i = 0; i < plot.data[0].length; i++) {
    const t = plot.data[0][i];
    if (t < lo || t > hi) continue;
    lines.push([t].concat(plot.names.map((n, k) => plot.data[k + 1][i] ?? '')).join(','));
  }
  download(new Blob([lines.join('\n') + '\n'], { type: 'text/csv' }), 'plot.csv');
});

function download(blob, name) {
  const a = el('a', { href: URL.createObjectURL(blob), download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

// --- sets ---
function showProgress(p) {
  if (p.job === 'program' || p.job === 'verify') {
    $('flash-progress').max = Math.max(1, p.total);
    $('flash-progress').value = p.done;
    $('flash-status').textContent = (p.job === 'program' ? 'programming' : 'verifying') + ': block ' + p.done + ' of ' + p.total;
    return;
  }
  const bar = $('set-progress');
  if (!p.job) return;
  bar.max = Math.max(1, p.total);
  bar.value = p.done;
  $('set-progress-text').textContent = p.job + ': ' + p.done + ' of ' + p.total + (p.name ? ' (' + p.name + ')' : '');
}

function busy(on) {
  for (const id of ['backup', 'compare', 'restore-all', 'restore-ticked']) $(id).disabled = on;
}

// Sends the chosen file with its upload progress on the bar.
function sendFile(path) {
  const file = $('set-file').files[0];
  if (!file) { $('set-status').textContent = 'choose a parameter file first'; return Promise.resolve(null); }
  return new Promise((resolve) => {
    const x = new XMLHttpRequest();
    x.open('POST', path);
    x.setRequestHeader('X-Velmo-Request', '1');
    x.setRequestHeader('Content-Type', 'text/plain');
    x.upload.onprogress = (e) => { if (e.lengthComputable) { $('set-progress').max = e.total; $('set-progress').value = e.loaded; } };
    x.onload = () => {
      let data = null;
      try { data = JSON.parse(x.responseText); } catch (e) { data = { message: x.responseText }; }
      resolve({ ok: x.status >= 200 && x.status < 300, status: x.status, data });
    };
    x.onerror = () => resolve({ ok: false, status: 0, data: { message: 'no answer from the server' } });
    x.send(file);
  });
}

$('backup').addEventListener('click', async () => {
  busy(true);
  $('set-status').textContent = 'reading the EEPROM...';
  const r = await fetch('/api/backup', { credentials: 'same-origin' });
  busy(false);
  if (!r.ok) { const d = await r.json(); $('set-status').textContent = 'backup failed: ' + d.message; return; }
  const cd = r.headers.get('Content-Disposition') || '';
  const m = /filename="([^"]+)"/.exec(cd);
  download(await r.blob(), m ? m[1] : 'backup.txt');
  $('set-status').textContent = 'backup saved as ' + (m ? m[1] : 'backup.txt');
});

function showDiff(list) {
  const body = $('diff').tBodies[0];
  body.replaceChildren(...list.map((d) => el('tr', { data: { name: d.name } }, [
    el('td', {}, [el('input', { type: 'checkbox', cls: 'tick', value: d.name })]),
    el('td', { text: d.name }), el('td', { cls: 'num', text: d.file }),
    el('td', { cls: 'num', text: d.drive }), el('td', { text: d.unit }),
  ])));
  $('diff').hidden = list.length === 0;
  $('diff-empty').hidden = list.length !== 0;
  $('restore-ticked').hidden = list.length === 0;
  $('diff-all').checked = false;
}

$('diff-all').addEventListener('change', () => {
  for (const t of document.querySelectorAll('#diff .tick')) t.checked = $('diff-all').checked;
});

$('compare').addEventListener('click', async () => {
  busy(true);
  $('set-status').textContent = 'comparing...';
  const r = await sendFile('/api/diff');
  busy(false);
  if (!r) return;
  if (!r.ok) { $('set-status').textContent = 'compare failed: ' + r.data.message; return; }
  showDiff(r.data);
  $('set-status').textContent = r.data.length + ' difference(s)';
});

async function restore(only) {
  if (!confirm(only ? 'Restore ' + only.length + ' variable(s) into the drive?' : 'Restore the whole file into the drive\'s EEPROM and registers?')) return;
  busy(true);
  $('set-status').textContent = 'restoring...';
  const r = await sendFile('/api/restore' + (only ? '?only=' + encodeURIComponent(only.join(',')) : ''));
  busy(false);
  if (!r) return;
  const report = $('restore-report');
  if (!r.ok) { $('set-status').textContent = 'restore failed: ' + r.data.message; return; }
  $('set-status').textContent = 'restored';
  report.replaceChildren(el('p', { text: r.data.changed.length + ' variable(s) changed:' }),
    el('ul', {}, r.data.changed.map((d) => el('li', { text: d.name + ': ' + d.drive + ' \u2192 ' + d.file + (d.unit ? ' ' + d.unit : '') }))));
  showDiff([]);
  $('diff-empty').hidden = true;
  loadVars();
}
$('restore-all').addEventListener('click', () => restore(null));
$('restore-ticked').addEventListener('click', () => {
  const ticked = [...document.querySelectorAll('#diff .tick')].filter((t) => t.checked).map((t) => t.value);
  if (ticked.length === 0) { $('set-status').textContent = 'tick the rows to restore'; return; }
  restore(ticked);
});

// --- diagnostics ---
$('faults-refresh').addEventListener('click', async () => {
  const r = await api('GET', '/api/faults');
  if (!r.ok) { $('faults-empty').hidden = false; $('faults-empty').textContent = 'cannot read: ' + r.data.message; return; }
  $('faults').tBodies[0].replaceChildren(...r.data.map((f, i) => el('tr', {}, [
    el('td', { text: String(i + 1) }), el('td', { text: String(f.entry) }), el('td', { text: String(f.code) }), el('td', { text: f.text }),
  ])));
  $('faults-empty').hidden = r.data.length !== 0;
  $('faults-empty').textContent = 'No faults recorded.';
});
$('motor-refresh').addEventListener('click', async () => {
  $('motor-status').textContent = 'reading the motor data...';
  const r = await api('GET', '/api/motor');
  if (!r.ok) { $('motor-status').textContent = 'no motor data: ' + r.data.message; $('motor').tBodies[0].replaceChildren(); return; }
  $('motor').tBodies[0].replaceChildren(...r.data.map((f) => el('tr', { data: { name: f.name } }, [
    el('td', { text: f.name }), el('td', { cls: 'num', text: f.value }), el('td', { text: f.unit }),
  ])));
  $('motor-status').textContent = '';
});
// Programming runs once at a time: the buttons stay off until it ends, and
// the server refuses a second one (409) from another page.
async function flash(mode) {
  const file = $('flash-file').files[0];
  if (!file) { $('flash-status').textContent = 'choose an .isc or .i00 file first'; return; }
  const kind = file.name.toLowerCase().endsWith('.i00') ? 'i00' : 'isc';
  if (mode === 'program' && !confirm('Program the drive\'s configuration flash with ' + file.name + '?')) return;
  $('flash-program').disabled = true;
  $('flash-verify').disabled = true;
  $('flash-status').textContent = 'checking the file...';
  $('flash-state').hidden = true;
  try {
    const r = await api('POST', '/api/program?kind=' + kind + '&mode=' + mode, file, 'text/plain');
    $('flash-status').textContent = r.ok ? file.name + ': ' + (mode === 'program' ? 'programmed' : 'verified')
      : mode + ' failed: ' + r.data.message;
    // After a failed run: the state the drive was left in, one sentence each.
    const state = (!r.ok && r.data && r.data.driveState) || [];
    $('flash-state').textContent = state.join(' ');
    $('flash-state').hidden = state.length === 0;
  } finally {
    $('flash-program').disabled = false;
    $('flash-verify').disabled = false;
  }
}
$('flash-program').addEventListener('click', () => flash('program'));
$('flash-verify').addEventListener('click', () => flash('verify'));
$('reset').addEventListener('click', async () => {
  if (!confirm('Reset the drive?')) return;
  const r = await api('POST', '/api/reset');
  $('reset-status').textContent = r.ok ? 'reset sent' : 'reset failed: ' + r.data.message;
});

// --- start ---
refreshDrive().then(loadVars);
startStream();
setInterval(refreshDrive, 2000);
window.addEventListener('resize', () => plot.resize());
