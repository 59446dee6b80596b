// SPDX-License-Identifier: GPL-3.0-or-later
/* The JavaScript API over the C library compiled to WebAssembly.
 *
 *   await zoriven.load();
 *   zoriven.convert('Шаҳар', { to: 'latin' });                 // 'Shahar'
 *   zoriven.convert("O'zbekiston", { to: 'cyrillic', rules: 'classic' });
 *   const s = zoriven.createStream({ to: 'latin' });           // a text in pieces
 *   out = s.push(piece1) + s.push(piece2) + s.finish();
 *   await zoriven.convertInWorker(bigText, { to: 'latin' }, (done) => {});  // off the page's thread
 *
 * Options: to 'latin' | 'cyrillic' (required); rules 'official' (default) | 'classic';
 * apostrophe 'modifier' (default) | 'ascii', for the official rules. Errors are thrown as
 * ZorivenError with a message and, for invalid text, the byte offset in its UTF-8 form. */

/* Makes the API over a module factory; the worker makes its own copy from this function's
 * source text. */
function zorivenMakeApi(factory) {
  'use strict';
  var TO = { latin: 1, cyrillic: 2 };
  var RULES = { official: 1, classic: 2 };
  var APOSTROPHE = { modifier: 1, ascii: 2 };
  var OK = 0;
  var BUFFER_TOO_SMALL = 5;
  var encoder = new TextEncoder();
  var m = null;
  var loading = null;
  var converters = {};
  var scratch = { input: 0, inputSize: 0, output: 0, outputSize: 0, size: 0 };

  function ZorivenError(message, offset) {
    this.name = 'ZorivenError';
    this.message = message;
    this.offset = offset;
  }
  ZorivenError.prototype = Object.create(Error.prototype);

  function pick(table, value, fallback, name) {
    if (value === undefined) value = fallback;
    if (!Object.prototype.hasOwnProperty.call(table, value)) {
      throw new ZorivenError(name + " must be one of '" + Object.keys(table).join("', '") +
                             "', not '" + value + "'", 0);
    }
    return table[value];
  }

  function requireLoaded() {
    if (!m) throw new ZorivenError('zoriven is not loaded yet: await zoriven.load() first', 0);
  }

  function makeConverter(options) {
    requireLoaded();
    options = options || {};
    var to = pick(TO, options.to, undefined, 'to');
    var rules = pick(RULES, options.rules, 'official', 'rules');
    var apostrophe = rules === RULES.classic && options.apostrophe === undefined
                         ? 0
                         : pick(APOSTROPHE, options.apostrophe, 'modifier', 'apostrophe');
    m.HEAPU32[scratch.size >> 2] = 0;
    var status = m._zoriven_converter_new(scratch.size, to, rules, apostrophe, 0);
    if (status !== OK) throw new ZorivenError(m.UTF8ToString(m._zoriven_status_text(status)), 0);
    return m.HEAPU32[scratch.size >> 2];
  }

  function converterFor(options) {
    options = options || {};
    var key = [options.to, options.rules, options.apostrophe].join('/');
    if (!converters[key]) converters[key] = makeConverter(options);
    return converters[key];
  }

  function fail(converter, status) {
    var message = m.UTF8ToString(m._zoriven_error_message(converter)) ||
                  m.UTF8ToString(m._zoriven_status_text(status));
    return new ZorivenError(message, m._zoriven_error_offset(converter) >>> 0);
  }

  // Memory of the module's heap reused from call to call, grown when a text needs more.
  function room(which, size) {
    if (scratch[which + 'Size'] < size) {
      if (scratch[which]) m._free(scratch[which]);
      scratch[which] = m._malloc(size);
      if (!scratch[which]) {
        scratch[which + 'Size'] = 0;
        throw new ZorivenError('out of memory', 0);
      }
      scratch[which + 'Size'] = size;
    }
    return scratch[which];
  }

  function convert(text, options) {
    requireLoaded();
    var converter = converterFor(options);
    text = String(text);
    // UTF-8 takes at most three bytes for each UTF-16 unit.
    var input = room('input', text.length * 3 + 1);
    var length = encoder.encodeInto(text, m.HEAPU8.subarray(input, input + text.length * 3 + 1))
                     .written;
    var capacity = Math.max(64, 2 * length + 64);
    for (var attempt = 0; attempt < 2; ++attempt) {
      var output = room('output', capacity);
      var status = m._zoriven_convert(converter, input, length, output, capacity, scratch.size);
      var size = m.HEAPU32[scratch.size >> 2];
      if (status === OK) return decodeUtf8(m.HEAPU8.subarray(output, output + size));
      if (status !== BUFFER_TOO_SMALL) throw fail(converter, status);
      capacity = size;
    }
    throw new ZorivenError('output buffer too small', 0);
  }

  function decodeUtf8(bytes) {
    return new TextDecoder().decode(bytes);
  }

  // A text in pieces: push() returns the output that no longer depends on what follows,
  // finish() the rest. Pieces may cut anywhere, even between the two halves of a surrogate pair.
  function createStream(options) {
    requireLoaded();
    var converter = makeConverter(options);
    var decoder = new TextDecoder('utf-8', { fatal: false });
    var out = '';
    var held = '';
    var sink = m.addFunction(function (context, data, size) {
      out += decoder.decode(m.HEAPU8.subarray(data, data + size), { stream: true });
      return 0;
    }, 'iiii');
    function feed(text) {
      var input = room('input', text.length * 3 + 1);
      var length = encoder.encodeInto(text, m.HEAPU8.subarray(input, input + text.length * 3 + 1))
                       .written;
      var status = m._zoriven_feed(converter, input, length, sink, 0);
      if (status !== OK) throw fail(converter, status);
    }
    function take() {
      var result = out;
      out = '';
      return result;
    }
    var stream = {
      push: function (text) {
        text = held + String(text);
        held = '';
        // A high surrogate at the end waits for its other half.
        var last = text.charCodeAt(text.length - 1);
        if (last >= 0xd800 && last <= 0xdbff) {
          held = text.slice(-1);
          text = text.slice(0, -1);
        }
        if (text) feed(text);
        return take();
      },
      finish: function () {
        if (held) feed(held);
        held = '';
        var status = m._zoriven_finish(converter, sink, 0);
        out += decoder.decode();
        m.removeFunction(sink);
        m._zoriven_converter_free(converter);
        stream.push = stream.finish = function () {
          throw new ZorivenError('the stream is finished', 0);
        };
        if (status !== OK) throw new ZorivenError('text ends inside a character', 0);
        return take();
      },
    };
    return stream;
  }

  function load() {
    if (!loading) {
      loading = factory()().then(function (module) {
        m = module;
        scratch.size = m._malloc(8);
        return api;
      });
    }
    return loading;
  }

  // Converts a large text off the page's thread, in pieces, telling onProgress the share done
  // (0 to 1). Without Web Workers it converts here, in pieces between which the page may draw.
  var worker = null;
  var jobs = 0;
  function convertInWorker(text, options, onProgress) {
    text = String(text);
    if (typeof Worker === 'undefined' || typeof Blob === 'undefined') {
      return load().then(function () { return convertHere(text, options, onProgress); });
    }
    if (!worker) {
      var source = 'var zorivenModuleFactory = ' + factory.toString() + ';\n' +
                   'var zorivenMakeApi = ' + zorivenMakeApi.toString() + ';\n' +
                   '(' + zorivenWorkerMain.toString() + ')();\n';
      worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
    }
    var id = ++jobs;
    return new Promise(function (resolve, reject) {
      function listen(event) {
        var reply = event.data;
        if (reply.id !== id) return;
        if (reply.progress !== undefined) {
          if (onProgress) onProgress(reply.progress);
          return;
        }
        worker.removeEventListener('message', listen);
        if (reply.error) {
          reject(new ZorivenError(reply.error, reply.offset));
        } else {
          resolve(reply.text);
        }
      }
      worker.addEventListener('message', listen);
      worker.postMessage({ id: id, text: text, options: options });
    });
  }

  function convertHere(text, options, onProgress) {
    var stream = createStream(options);
    var parts = [];
    var piece = 1 << 18;
    return new Promise(function (resolve, reject) {
      var at = 0;
      (function step() {
        try {
          if (at < text.length) {
            parts.push(stream.push(text.slice(at, at + piece)));
            at += piece;
            if (onProgress) onProgress(Math.min(1, at / text.length));
            setTimeout(step, 0);
          } else {
            parts.push(stream.finish());
            resolve(parts.join(''));
          }
        } catch (e) {
          reject(e);
        }
      })();
    });
  }

  var api = {
    version: '@ZORIVEN_VERSION@',
    load: load,
    convert: convert,
    createStream: createStream,
    convertInWorker: convertInWorker,
    convertHere: convertHere,
    ZorivenError: ZorivenError,
  };
  return api;
}

/* The worker's side: converts each text it is sent in pieces, reporting progress. */
function zorivenWorkerMain() {
  var api = zorivenMakeApi(zorivenModuleFactory);
  self.onmessage = function (event) {
    var job = event.data;
    api.load()
        .then(function () {
          return api.convertHere(job.text, job.options, function (done) {
            self.postMessage({ id: job.id, progress: done });
          });
        })
        .then(function (text) { self.postMessage({ id: job.id, text: text }); },
              function (e) { self.postMessage({ id: job.id, error: e.message, offset: e.offset }); });
  };
}

var zoriven = zorivenMakeApi(zorivenModuleFactory);
if (typeof module === 'object' && module && module.exports) module.exports = zoriven;
