#!/usr/bin/python3
"""Makes the web site of the game from what emcc built (the web build runs it).

    web_site.py STAGE OUT PAGE ICON

STAGE holds kelta-boskan.js, .wasm and .data (the packed pictures and data), and
kelta-boskan-online.js (the NATS client, which the page loads only for an online match).
Writes into OUT: the first three packed with gzip (a host that compresses nothing still sends
a small download; the page unpacks them with the browser's DecompressionStream), the online
client as it is, each under a name that changes with its content; index.html (PAGE with the
list of files), manifest.webmanifest, the icons at 64, 192 and 512 pixels (the 64-pixel ICON
scaled by whole numbers) and sw.js, the service worker that keeps this release for offline
play and replaces an older one. Files of earlier releases in OUT are removed.
"""

import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib


def content_name(path, stem, extension):
    digest = hashlib.sha256(open(path, 'rb').read()).hexdigest()[:12]
    return '%s.%s.%s' % (stem, digest, extension)


def read_png(data):
    """An 8-bit RGB or RGBA PNG as (width, height, rows of RGBA bytes)."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    pos, idat = 8, b''
    while pos < len(data):
        length, kind = struct.unpack_from('>I4s', data, pos)
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack_from('>IIBB', body)
            assert depth == 8 and colour in (2, 6)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        rgba = bytearray()
        for x in range(width):
            px = line[x * channels:x * channels + channels]
            rgba += px if channels == 4 else px + b'\xff'
        rows.append(bytes(rgba))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    raw = b''.join(b'\x00' + row for row in rows)
    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
           chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
    open(path, 'wb').write(png)


def scaled(rows, factor):
    out = []
    for row in rows:
        wide = b''.join(row[x:x + 4] * factor for x in range(0, len(row), 4))
        out.extend([wide] * factor)
    return out


def remove_older_releases(out, keep):
    """The game's files of earlier builds: a site holds one release."""
    for name in os.listdir(out):
        if name not in keep and RELEASE_FILE.match(name):
            os.remove(os.path.join(out, name))


RELEASE_FILE = re.compile(r'^kelta-boskan(-online)?\.[0-9a-f]{12}\.(js|wasm|data)(\.gz)?$')


def main():
    stage, out, page, icon = sys.argv[1:5]
    files = {}
    for key, stem, extension in (('js', 'kelta-boskan', 'js'), ('wasm', 'kelta-boskan', 'wasm'),
                                 ('data', 'kelta-boskan', 'data')):
        raw = open(os.path.join(stage, '%s.%s' % (stem, extension)), 'rb').read()
        # gzip itself packs a few KB smaller than Python's zlib; no name or time inside, so
        # that the same build gives the same bytes.
        packed = subprocess.run(['gzip', '-9', '-n', '-c'], input=raw, stdout=subprocess.PIPE, check=True).stdout
        name = '%s.%s.%s.gz' % (stem, hashlib.sha256(packed).hexdigest()[:12], extension)
        open(os.path.join(out, name), 'wb').write(packed)
        files[key] = {'name': name, 'size': len(packed), 'packed': 'gzip', 'unpacked': len(raw)}
    source = os.path.join(stage, 'kelta-boskan-online.js')
    name = content_name(source, 'kelta-boskan-online', 'js')
    shutil.copyfile(source, os.path.join(out, name))
    files['online'] = {'name': name, 'size': os.path.getsize(source)}
    remove_older_releases(out, {f['name'] for f in files.values()})

    width, height, rows = read_png(open(icon, 'rb').read())
    icons = []
    for size in (64, 192, 512):
        name = 'kelta-boskan.png' if size == width else 'kelta-boskan-%d.png' % size
        write_png(os.path.join(out, name), size, size, scaled(rows, size // width))
        icons.append({'src': name, 'sizes': '%dx%d' % (size, size), 'type': 'image/png'})
    manifest = {
        'name': 'KELTA BOSKAN',
        'short_name': 'KELTA BOSKAN',
        'description': 'A wrestler trump-card game for one or two players.',
        'start_url': './',
        'scope': './',
        'display': 'fullscreen',
        'orientation': 'any',
        'background_color': '#000000',
        'theme_color': '#000000',
        'icons': icons,
    }
    open(os.path.join(out, 'manifest.webmanifest'), 'w').write(json.dumps(manifest, indent=2) + '\n')

    html = open(page).read().replace('/*KB_FILES*/null', json.dumps(files))
    open(os.path.join(out, 'index.html'), 'w').write(html)

    release = hashlib.sha256(json.dumps(files, sort_keys=True).encode() + html.encode()).hexdigest()[:12]
    kept = ['./', 'index.html', 'manifest.webmanifest'] + [i['src'] for i in icons] + \
        [files[k]['name'] for k in ('js', 'wasm', 'data')]
    worker = SERVICE_WORKER.replace('@RELEASE@', release).replace('@FILES@', json.dumps(kept)).replace(
        '@NAMES@', json.dumps([files[k]['name'] for k in ('js', 'wasm', 'data')]))
    open(os.path.join(out, 'sw.js'), 'w').write(worker)


SERVICE_WORKER = """// Keeps one release of KELTA BOSKAN for offline play (made by scripts/web_site.py).
// Everything is fetched past the browser's HTTP cache: a plain static host says nothing of
// how long its files keep, and the browser would otherwise take the page of the release
// before from there. The game's files carry their content in their names, so once kept they
// are taken from the cache; the page itself is asked of the network first, so that a new
// release is found whenever the network is up, and comes from the cache when it is not. A
// release is kept whole or not at all, and replaces the one before only once it is. The
// server setting beside the page (server.txt) only ever comes from the network: without
// it, no server is set. The client for online matches is not kept (it is of no use offline).
var CACHE = 'kelta-boskan-@RELEASE@';
var FILES = @FILES@;
// The game's files of this release, which its page names.
var NAMES = @NAMES@;

function fresh(url) {
  return fetch(new Request(url, {cache: 'reload', credentials: 'same-origin'}));
}

self.addEventListener('install', function (event) {
  event.waitUntil(Promise.all(FILES.map(function (name) {
    return fresh(name).then(function (response) {
      if (!response.ok) throw new Error(name + ': ' + response.status);
      if (name !== './' && name !== 'index.html') return [name, response];
      // A page of another release (the host changed between this worker and its page)
      // must not be kept beside this release's files.
      return response.clone().text().then(function (text) {
        NAMES.forEach(function (n) {
          if (text.indexOf(n) < 0) throw new Error(name + ' is not the page of this release');
        });
        return [name, response];
      });
    });
  })).then(function (got) {
    return caches.open(CACHE).then(function (cache) {
      return Promise.all(got.map(function (g) { return cache.put(g[0], g[1]); }));
    });
  }).catch(function (e) {
    return caches.delete(CACHE).then(function () { throw e; });
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('kelta-boskan-') === 0 && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (url.origin !== location.origin) return;
  if (/\\/server\\.txt$/.test(url.pathname)) {
    event.respondWith(fetch(request, {cache: 'no-store'}).catch(function () {
      return new Response('', {headers: {'Content-Type': 'text/plain'}});
    }));
    return;
  }
  var page = request.mode === 'navigate' || /\\/(index\\.html)?$/.test(url.pathname);
  if (page) {
    event.respondWith(fresh(url.href).catch(function () {
      return caches.match('index.html', {cacheName: CACHE});
    }).then(function (response) {
      return response || new Response('KELTA BOSKAN is not kept for offline play in this browser yet.',
                                      {status: 503, headers: {'Content-Type': 'text/plain'}});
    }));
    return;
  }
  event.respondWith(caches.match(request, {cacheName: CACHE}).then(function (hit) { return hit || fetch(request); }));
});
"""

if __name__ == '__main__':
    main()
