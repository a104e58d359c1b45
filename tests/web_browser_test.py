#!/usr/bin/python3
"""The web page of the game in Debian's headless Chromium, driven over the DevTools protocol.

Serves the built folder on 127.0.0.1, opens it in a fresh browser profile and plays as a
player does, with real pointer, touch and key events: the title screen on the canvas
(pixel for pixel as the headless backend draws it, then as the browser shows it, scaled
with black bars), a single-player match to the result, a wrestler added with the keyboard,
a wrestler deleted in the gallery that is still gone after a reload, the defaults
restored, and Quit. What the game keeps is read from the browser's storage itself.

    web_browser_test.py SITE_FOLDER SOURCE_FOLDER [--screenshot PNG] [--measure SECONDS]

--measure prints the page's figures instead (load to first menu frame, idle CPU).
"""

import argparse
import base64
import functools
import gzip
import http.server
import json
import math
import os
import re
import shutil
import socketserver
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import websocket

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'scripts'))
import web_site  # noqa: E402  (the page's own build script: its PNG decoder)

PAGE_W, PAGE_H = 640, 480
VIEW_W, VIEW_H = 1000, 600  # wider than 4:3, so the page has bars left and right
DATA = '/kelta-boskan/data'
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')


class Failure(Exception):
    pass


def passed(what):
    """Says in the log that a step held; the wait or check before it is the assertion."""
    print('ok:', what, flush=True)


def check(condition, what):
    if not condition:
        raise Failure(what)
    passed(what)


# ---------------------------------------------------------------- pictures

def read_bmp(path):
    """A golden frame (24 or 32 bits, bottom-up) as rows of (r, g, b)."""
    data = open(path, 'rb').read()
    offset = struct.unpack_from('<I', data, 10)[0]
    width, height = struct.unpack_from('<ii', data, 18)
    bits = struct.unpack_from('<H', data, 28)[0]
    step = bits // 8
    stride = (width * step + 3) & ~3
    rows = []
    for y in range(abs(height)):
        source_row = abs(height) - 1 - y if height > 0 else y
        base = offset + source_row * stride
        rows.append([(data[base + x * step + 2], data[base + x * step + 1], data[base + x * step])
                     for x in range(width)])
    return rows


def read_png(data):
    """An 8-bit RGB or RGBA PNG (what Chromium's screenshots are) as rows of (r, g, b): the
    site script's decoder, which the page's icons go through too."""
    width, _, rows = web_site.read_png(data)
    return [[tuple(row[x * 4:x * 4 + 3]) for x in range(width)] for row in rows]


def lit(page, x1, y1, x2, y2):
    """How many pixels of the rectangle (corners included) are not black."""
    return sum(1 for y in range(y1, y2 + 1) for x in range(x1, x2 + 1) if page[y][x] != (0, 0, 0))


def region(page, x1, y1, x2, y2):
    return [row[x1:x2 + 1] for row in page[y1:y2 + 1]]


def differences(page, golden):
    return sum(1 for y in range(PAGE_H) for x in range(PAGE_W) if page[y][x] != golden[y][x])


# ---------------------------------------------------------------- the browser

class Browser:
    def __init__(self, url, setup_script=None, extra_args=()):
        self.profile = tempfile.mkdtemp(prefix='kb-chromium-')
        self.process = subprocess.Popen(
            ['/usr/bin/chromium', '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
             '--no-first-run', '--disable-background-networking', '--disable-component-update',
             '--disable-sync', '--user-data-dir=' + self.profile, '--remote-debugging-port=0',
             '--window-size=%d,%d' % (VIEW_W, VIEW_H)] + list(extra_args) + ['about:blank'],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, 'DevToolsActivePort')
        for _ in range(300):
            if os.path.exists(port_file) and open(port_file).read().count('\n') >= 1:
                break
            time.sleep(0.1)
        port = int(open(port_file).read().split()[0])
        targets = json.load(urllib.request.urlopen('http://127.0.0.1:%d/json' % port))
        page = next(t for t in targets if t['type'] == 'page')
        self.socket = websocket.create_connection(page['webSocketDebuggerUrl'], timeout=60,
                                                  suppress_origin=True)
        self.next_id = 0
        self.errors = []
        for domain in ('Page', 'Runtime', 'Log'):
            self.call(domain + '.enable')
        self.call('Emulation.setDeviceMetricsOverride', width=VIEW_W, height=VIEW_H,
                  deviceScaleFactor=1, mobile=False)
        if setup_script:
            self.call('Page.addScriptToEvaluateOnNewDocument', source=setup_script)
        self.url = url
        self.debug_port = port

    def new_tab(self):
        """A second tab of the same browser (same profile, same storage), on about:blank."""
        target = self.call('Target.createTarget', url='about:blank')['targetId']
        targets = json.load(urllib.request.urlopen('http://127.0.0.1:%d/json' % self.debug_port))
        page = next(t for t in targets if t['id'] == target)
        tab = object.__new__(Browser)
        tab.__dict__.update(self.__dict__)
        tab.socket = websocket.create_connection(page['webSocketDebuggerUrl'], timeout=60, suppress_origin=True)
        tab.next_id = 0
        tab.errors = []
        for domain in ('Page', 'Runtime', 'Log'):
            tab.call(domain + '.enable')
        tab.call('Emulation.setDeviceMetricsOverride', width=VIEW_W, height=VIEW_H, deviceScaleFactor=1,
                 mobile=False)
        return tab

    def phone(self, portrait):
        """Chromium's phone emulation: 360 x 740 at device scale 3, touch, either way round."""
        width, height = (360, 740) if portrait else (740, 360)
        self.call('Emulation.setDeviceMetricsOverride', width=width, height=height, deviceScaleFactor=3,
                  mobile=True, screenOrientation={'type': 'portraitPrimary' if portrait else 'landscapePrimary',
                                                  'angle': 0 if portrait else 90})
        self.call('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)

    def origin(self):
        return self.url.rsplit('/', 1)[0]

    def close(self):
        try:
            self.socket.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
            shutil.rmtree(self.profile, ignore_errors=True)

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({'id': self.next_id, 'method': method, 'params': params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get('id') == self.next_id:
                if 'error' in message:
                    raise Failure('%s: %s' % (method, message['error']))
                return message.get('result', {})
            self.event(message)

    def event(self, message):
        method = message.get('method')
        params = message.get('params', {})
        if method == 'Network.loadingFinished':
            self.sent = getattr(self, 'sent', 0) + params.get('encodedDataLength', 0)
        if method == 'Runtime.exceptionThrown':
            self.errors.append(params['exceptionDetails'].get('text', '') + ' ' +
                               str(params['exceptionDetails'].get('exception', {}).get('description')))
        elif method == 'Runtime.consoleAPICalled' and params.get('type') == 'error':
            self.errors.append(' '.join(str(a.get('value', a.get('description'))) for a in params['args']))
        elif method == 'Log.entryAdded' and params['entry'].get('level') == 'error':
            self.errors.append(params['entry'].get('text', ''))

    def evaluate(self, expression, wait=False):
        result = self.call('Runtime.evaluate', expression=expression, awaitPromise=wait,
                           returnByValue=True)
        if 'exceptionDetails' in result:
            raise Failure('in the page: %s' % result['exceptionDetails'])
        return result['result'].get('value')

    def load(self):
        self.call('Page.navigate', url=self.url)

    def reload(self):
        self.call('Page.reload', ignoreCache=False)

    # --- what the page shows ---
    def canvas(self):
        """The canvas's own pixels, exactly as the game put them there."""
        encoded = self.evaluate('''(() => {
            const c = document.getElementById('canvas');
            if (!c || c.width !== 640) return null;
            const d = c.getContext('2d').getImageData(0, 0, 640, 480).data;
            let s = '';
            for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
            return btoa(s);
        })()''')
        if encoded is None:
            return None
        raw = base64.b64decode(encoded)
        return [[tuple(raw[(y * PAGE_W + x) * 3:(y * PAGE_W + x) * 3 + 3]) for x in range(PAGE_W)]
                for y in range(PAGE_H)]

    def screenshot(self):
        """What the browser shows in its window, as a PNG."""
        return base64.b64decode(self.call('Page.captureScreenshot', format='png')['data'])

    def wait_for(self, condition, what, seconds=15):
        deadline = time.time() + seconds
        while time.time() < deadline:
            page = self.canvas()
            if page is not None and condition(page):
                return page
            time.sleep(0.1)
        raise Failure('waited %d s for %s' % (seconds, what))

    def rect(self):
        return self.evaluate('''(() => { const r = document.getElementById('canvas')
            .getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()''')

    # --- input, in page pixels mapped to the window through the canvas's place ---
    def where(self, x, y):
        left, top, width, height = self.rect()
        return left + (x + 0.5) * width / PAGE_W, top + (y + 0.5) * height / PAGE_H

    def move(self, x, y):
        cx, cy = self.where(x, y)
        self.call('Input.dispatchMouseEvent', type='mouseMoved', x=cx, y=cy)
        time.sleep(0.06)

    def click(self, x, y):
        cx, cy = self.where(x, y)
        self.call('Input.dispatchMouseEvent', type='mouseMoved', x=cx, y=cy)
        time.sleep(0.05)
        self.call('Input.dispatchMouseEvent', type='mousePressed', x=cx, y=cy, button='left',
                  buttons=1, clickCount=1)
        time.sleep(0.05)
        self.call('Input.dispatchMouseEvent', type='mouseReleased', x=cx, y=cy, button='left',
                  buttons=0, clickCount=1)
        time.sleep(0.08)

    def finger_at(self, x, y, toward=None):
        """The window point of a finger on page pixel (x, y). Touch positions reach the page in
        whole CSS pixels, and where a CSS pixel is larger than a page pixel some page pixels
        cannot be touched: then the next one that can, one step toward the point `toward`
        (or the nearest one)."""
        left, top, width, height = self.rect()

        def whole(v, size, page, goal):
            low = v * size / page
            c = math.ceil(low - 1e-9)
            if c < (v + 1) * size / page:
                return c
            if goal is None:
                return round(low)
            return c if goal > v else c - 1
        tx, ty = toward or (None, None)
        return left + whole(x, width, PAGE_W, tx), top + whole(y, height, PAGE_H, ty)

    def tap(self, x, y, lift_at=None, toward=None):
        cx, cy = self.finger_at(x, y, toward)
        self.call('Input.dispatchTouchEvent', type='touchStart', touchPoints=[{'x': cx, 'y': cy}])
        time.sleep(0.05)
        if lift_at:
            lx, ly = self.finger_at(*lift_at)
            self.call('Input.dispatchTouchEvent', type='touchMove', touchPoints=[{'x': lx, 'y': ly}])
            time.sleep(0.05)
        self.call('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])
        time.sleep(0.08)

    def tap_element(self, element_id, hold=0.05):
        """A finger on an element of the page itself (outside the canvas), in CSS pixels."""
        box = self.evaluate('''(() => { const e = document.getElementById(%s); const r = e.getBoundingClientRect();
            return getComputedStyle(e).display === 'none' || getComputedStyle(e).visibility === 'hidden' || e.hidden ? null
                : [r.left + r.width / 2, r.top + r.height / 2]; })()''' % json.dumps(element_id))
        if box is None:
            raise Failure('#%s is not shown' % element_id)
        self.call('Input.dispatchTouchEvent', type='touchStart', touchPoints=[{'x': box[0], 'y': box[1]}])
        time.sleep(hold)
        self.call('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])
        time.sleep(0.08)

    def shown(self, element_id):
        return self.evaluate('''(() => { const e = document.getElementById(%s);
            if (!e || e.hidden) return false;
            const style = getComputedStyle(e);
            return style.display !== 'none' && style.visibility !== 'hidden'; })()''' % json.dumps(element_id))

    def page_file(self, name):
        """A file of the data folder as the page's own file system holds it, or None."""
        value = self.evaluate('''(() => { try { return btoa(String.fromCharCode(...FS.readFile(%s))); }
            catch (e) { return null; } })()''' % json.dumps(DATA + '/' + name))
        return None if value is None else base64.b64decode(value)

    def stored_names(self):
        """The keys of every file the browser's storage holds for the game."""
        return self.evaluate('''new Promise((done, failed) => {
            const open = indexedDB.open(%s);
            open.onerror = () => failed(String(open.error));
            open.onsuccess = () => {
                const db = open.result;
                if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); return done([]); }
                const keys = db.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
                keys.onsuccess = () => { db.close(); done(keys.result); };
            };
        })''' % json.dumps(DATA), wait=True)

    def key(self, key, code, text=None, vk=0):
        down = {'type': 'keyDown', 'key': key, 'code': code, 'windowsVirtualKeyCode': vk}
        if text is not None:
            down['text'] = text
        self.call('Input.dispatchKeyEvent', **down)
        time.sleep(0.03)
        self.call('Input.dispatchKeyEvent', type='keyUp', key=key, code=code,
                  windowsVirtualKeyCode=vk)
        time.sleep(0.05)

    def type(self, text):
        for ch in text:
            if ch.isdigit():
                code = 'Digit' + ch
            elif ch.isalpha():
                code = 'Key' + ch.upper()
            else:
                code = {' ': 'Space', "'": 'Quote'}[ch]
            self.key(ch, code, text=ch, vk=ord(ch.upper()) if ch.isalnum() else 0)

    def enter(self):
        self.key('Enter', 'Enter', text='\r', vk=13)

    def backspace(self):
        self.key('Backspace', 'Backspace', vk=8)

    # --- the browser's storage, read and written as the page's own script would ---
    def stored(self, name):
        """A file of the player's data folder as IndexedDB holds it, or None."""
        value = self.evaluate('''new Promise((done, failed) => {
            const open = indexedDB.open(%s);
            open.onerror = () => failed(String(open.error));
            open.onsuccess = () => {
                const db = open.result;
                if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); return done(null); }
                const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(%s);
                get.onsuccess = () => {
                    db.close();
                    const e = get.result;
                    done(e && e.contents ? btoa(String.fromCharCode(...e.contents)) : null);
                };
                get.onerror = () => failed(String(get.error));
            };
        })''' % (json.dumps(DATA), json.dumps(DATA + '/' + name)), wait=True)
        return None if value is None else base64.b64decode(value)

    def store(self, name, data):
        self.evaluate('''new Promise((done, failed) => {
            const open = indexedDB.open(%s);
            open.onerror = () => failed(String(open.error));
            open.onsuccess = () => {
                const db = open.result;
                const t = db.transaction('FILE_DATA', 'readwrite');
                const bytes = Uint8Array.from(atob(%s), c => c.charCodeAt(0));
                t.objectStore('FILE_DATA').put(
                    {timestamp: new Date(), mode: 0o100644, contents: bytes}, %s);
                t.oncomplete = () => { db.close(); done(true); };
                t.onerror = () => failed(String(t.error));
            };
        })''' % (json.dumps(DATA), json.dumps(base64.b64encode(data).decode()),
                 json.dumps(DATA + '/' + name)), wait=True)


# ---------------------------------------------------------------- the screens

GOLDEN = {}


def golden(name):
    if name not in GOLDEN:
        GOLDEN[name] = read_bmp(os.path.join(SOURCE, 'tests', 'golden', name + '.bmp'))
    return GOLDEN[name]


def same_as_golden(page, name, x1, y1, x2, y2):
    """The rectangle shows what it shows on that screen's golden frame, pixel for pixel."""
    return region(page, x1, y1, x2, y2) == region(golden(name), x1, y1, x2, y2)


# Each screen by what only it shows: the title's empty row where the options screen has its
# heading, the options heading, the gallery's heading, the result's line with no picture.
def title_screen(page):
    return same_as_golden(page, 'title_screen', 80, 30, 400, 205) and lit(page, 200, 214, 320, 330) > 100


def options_screen(page):
    return same_as_golden(page, 'options', 80, 30, 400, 205) and lit(page, 200, 370, 240, 384) > 10


def gallery_screen(page):
    # the heading, the picture and the text column at rest, "Del Wrestler?" in its place
    return (same_as_golden(page, 'gallery', 140, 90, 340, 140) and lit(page, 420, 415, 520, 432) > 20 and
            lit(page, 160, 200, 260, 300) > 500)


def result_screen(page):
    # the outcome in large letters, the line below, and nothing between them
    return (lit(page, 40, 400, 200, 412) > 30 and lit(page, 40, 95, 250, 130) > 200 and
            lit(page, 20, 140, 620, 390) == 0)


def credits_screen(page):
    return same_as_golden(page, 'credits', 0, 0, 639, 100)


COUNT = (80, 166, 400, 190)  # "No of wrestlers : N"


def exit_status(browser, seconds=10):
    """The status the game ended with, once it has ended (None when it did not in time)."""
    deadline = time.time() + seconds
    while time.time() < deadline and browser.evaluate('document.body.dataset.exitStatus') is None:
        time.sleep(0.1)
    return browser.evaluate('document.body.dataset.exitStatus')


def wait_title(browser, seconds=30):
    return browser.wait_for(title_screen, 'the title screen', seconds)


def wait_until(fetch, ok, what, seconds=10):
    """Fetches until what it gives is ok, or `seconds` have passed, and checks the last of it
    (`what` is the line, or makes it from that value); returns that value."""
    deadline = time.time() + seconds
    value = fetch()
    while not ok(value) and time.time() < deadline:
        time.sleep(0.1)
        value = fetch()
    check(ok(value), what(value) if callable(what) else what)
    return value


def wait_stored(browser, name, expected, what):
    wait_until(lambda: browser.stored(name), lambda kept: kept == expected, what)


# ---------------------------------------------------------------- the test

def check_background_tab(browser):
    """A tab in the background draws nothing; seen again, it shows the newest page at once."""
    newest_drawn = """(() => { const p = Module.kbPage; const d = p.context.getImageData(0, 0, 640, 480).data;
        const n = p.image.data; for (let i = 0; i < d.length; i += 4) {
        if (d[i] !== n[i] || d[i + 1] !== n[i + 1] || d[i + 2] !== n[i + 2]) return false; }
        return true; })()"""
    browser.move(260, 220)
    other = browser.call('Target.createTarget', url='about:blank')['targetId']
    check(browser.evaluate('document.hidden'), 'the page is hidden behind another tab')
    # The pointer moves over the hidden page: the title screen shows it elsewhere, and then
    # waits, drawing nothing more.
    cx, cy = browser.where(450, 400)
    browser.call('Input.dispatchMouseEvent', type='mouseMoved', x=cx, y=cy)
    deadline = time.time() + 15
    while time.time() < deadline and not browser.evaluate('Module.kbPage.behind === true'):
        time.sleep(0.2)
    check(browser.evaluate('Module.kbPage.behind === true') and not browser.evaluate(newest_drawn),
          'a page shown while the tab was hidden was kept, not drawn')
    time.sleep(0.5)
    browser.call('Page.bringToFront')
    deadline = time.time() + 2
    while time.time() < deadline and not browser.evaluate(newest_drawn):
        time.sleep(0.05)
    check(not browser.evaluate('document.hidden') and browser.evaluate(newest_drawn),
          'seen again, the tab shows the newest page at once')
    browser.call('Target.closeTarget', targetId=other)


def run_test(browser, source, screenshot_path):
    golden = read_bmp(os.path.join(source, 'tests', 'golden', 'title_screen.bmp'))
    shipped_roster = open(os.path.join(source, 'game', 'data', 'kelta_boskan_card.dat'), 'rb').read()
    shipped_options = open(os.path.join(source, 'game', 'data', 'options.ini'), 'rb').read()

    # First visit: the shipped roster, the title screen as the headless backend draws it.
    browser.load()
    wait_title(browser)
    browser.move(260, 220)
    page = browser.wait_for(lambda p: differences(p, golden) == 0,
                            'the title screen equal to its golden frame (pointer on Single Player)')
    passed('title screen on the canvas equals tests/golden/title_screen.bmp')
    check(browser.stored('kelta_boskan_card.dat') == shipped_roster and
          browser.stored('options.ini') == shipped_options,
          'a first visit keeps the shipped roster and settings in the browser storage')

    # What the window shows: the page scaled to fit, black bars, whole pixels.
    left, top, width, height = browser.rect()
    for size, whole in (((1920, 1080), False), ((1920, 970), True), ((1000, 600), False)):
        browser.call('Emulation.setDeviceMetricsOverride', width=size[0], height=size[1], deviceScaleFactor=1,
                     mobile=False)
        time.sleep(0.2)
        scale = float(browser.evaluate('document.getElementById("canvas").dataset.scale'))
        check((scale == int(scale)) == whole, 'a %d x %d window: %s device pixels per game pixel' % (size + (scale,)))
    # Below one device pixel per game pixel sharp pixels would drop whole columns of the text:
    # the page is drawn smoothed there, and sharp from one up.
    for size, smooth in (((500, 375), True), ((740, 480), False), ((1000, 600), False)):
        browser.call('Emulation.setDeviceMetricsOverride', width=size[0], height=size[1], deviceScaleFactor=1,
                     mobile=False)
        time.sleep(0.2)
        scale = float(browser.evaluate('document.getElementById("canvas").dataset.scale'))
        drawn = browser.evaluate('getComputedStyle(document.getElementById("canvas")).imageRendering')
        check((drawn == 'auto') == smooth and (drawn == 'pixelated') != smooth,
              'a %d x %d window: %s device pixels per game pixel, drawn %s' % (size + (scale, drawn)))
        if smooth and screenshot_path:
            open(screenshot_path.replace('.png', '-small.png'), 'wb').write(browser.screenshot())
    left, top, width, height = browser.rect()
    check((left, top, width, height) == (100, 0, 800, 600),
          'the canvas is the largest 4:3 box of the window, centred: %s' % [left, top, width, height])
    shot_png = browser.screenshot()
    shot = read_png(shot_png)
    check(len(shot) == VIEW_H and len(shot[0]) == VIEW_W, 'the screenshot is the whole window')
    check(lit(shot, 0, 0, 99, VIEW_H - 1) == 0 and lit(shot, 900, 0, VIEW_W - 1, VIEW_H - 1) == 0,
          'the bars beside the page are black')
    wrong = 0
    for y in range(PAGE_H):
        for x in range(PAGE_W):
            # Each page pixel covers 1.25 window pixels; both window pixels whose centre lies
            # inside it show its colour unmixed.
            sx = int(100 + (x + 0.5) * 1.25)
            sy = int((y + 0.5) * 1.25)
            wrong += shot[sy][sx] != page[y][x]
    check(wrong == 0, 'the window shows every page pixel unblended (%d differ)' % wrong)
    if screenshot_path:
        open(screenshot_path, 'wb').write(shot_png)

    # Off the page (on a bar) the pointer is nowhere: the game draws no pointer, not even
    # at the page's edge.
    browser.move(450, 400)
    browser.wait_for(lambda p: lit(p, 450, 400, 475, 430) > 20, 'the pointer drawn at (450, 400)')
    browser.call('Input.dispatchMouseEvent', type='mouseMoved', x=50, y=300)
    browser.wait_for(lambda p: lit(p, 450, 400, 475, 430) == 0 and lit(p, 0, 230, 40, 270) == 0,
                     'no pointer once it is on the bar')
    passed('a pointer over the black bars is off the page')
    check_background_tab(browser)

    # Delete a wrestler in the gallery; after a reload it is still gone.
    browser.click(250, 272)  # Options
    browser.wait_for(options_screen, 'the options screen')
    browser.click(250, 324)  # Gallery
    before = browser.wait_for(gallery_screen, 'the gallery')
    count_53 = region(before, *COUNT)
    check(lit(before, *COUNT) > 50, 'the gallery shows its count')
    browser.click(460, 424)  # "Del Wrestler?": the first wrestler
    after = browser.wait_for(lambda p: gallery_screen(p) and region(p, *COUNT) != count_53,
                             'the count to change')
    count_52 = region(after, *COUNT)
    without_first = shipped_roster.split(b'\r\n', 1)[1]
    wait_stored(browser, 'kelta_boskan_card.dat', without_first,
                'the roster in the browser storage lost its first wrestler')
    wait_stored(browser, 'options.ini', shipped_options.replace(b',53,', b',52,'),
                'the settings in the browser storage count 52')
    browser.reload()
    wait_title(browser)
    browser.click(250, 272)
    browser.wait_for(options_screen, 'the options screen after the reload')
    browser.click(250, 324)
    browser.wait_for(lambda p: gallery_screen(p) and region(p, *COUNT) == count_52,
                     'the gallery after the reload showing the lower count')
    passed('after a reload the gallery shows the count one lower')
    browser.click(470, 174)  # "Restore To Defaults?"
    browser.wait_for(lambda p: gallery_screen(p) and region(p, *COUNT) == count_53,
                     'the count of the shipped roster again')
    wait_stored(browser, 'kelta_boskan_card.dat', shipped_roster, 'the defaults restored in storage')
    wait_stored(browser, 'options.ini', shipped_options, 'the settings count 53 again')
    browser.click(100, 424)  # Back
    browser.wait_for(options_screen, 'the options screen')

    # A wrestler added with the keyboard: characters, Backspace, Enter.
    browser.click(250, 350)  # Add New Wrestler
    time.sleep(0.3)
    browser.type('Zed Quorrax')
    browser.backspace()
    browser.enter()
    for value in ('77', '120', '80', '250', "6'5", '22'):
        browser.type(value)
        browser.enter()
    browser.enter()  # no picture: the default one
    wait_stored(browser, 'kelta_boskan_card.dat',
                shipped_roster + b'"null","Zed Quorra",77,120,80,250,"6\'5",22\r\n',
                'the typed wrestler is in the stored roster')
    options = browser.wait_for(options_screen, 'the options screen after adding')

    # A save that fails says so on the screen, as on the desktop, and keeps the stored file.
    stored_options = browser.stored('options.ini')
    check(stored_options == shipped_options.replace(b',53,', b',54,') and
          lit(options, 200, 432, 450, 450) == 0, 'the settings count 54, no message yet')
    browser.evaluate('FS.chmod(%s, 0o555)' % json.dumps(DATA))  # the folder takes no new file
    browser.click(250, 220)  # Always Start First
    browser.click(250, 376)  # Back saves the settings
    browser.wait_for(lambda p: lit(p, 200, 432, 450, 450) > 50, '"Could Not Save Settings!"')
    passed('a failed save shows "Could Not Save Settings!"')
    browser.evaluate('FS.chmod(%s, 0o755)' % json.dumps(DATA))
    check(browser.stored('options.ini') == stored_options, 'the stored settings did not change')
    wait_title(browser)

    # A short single-player match: two wrestlers, one card each, so the first round decides.
    lines = shipped_roster.split(b'\r\n')
    browser.store('kelta_boskan_card.dat', lines[0] + b'\r\n' + lines[1] + b'\r\n')
    browser.store('options.ini', b'1,0,2,0,0\r\n')
    browser.reload()
    wait_title(browser)
    browser.click(250, 220)  # Single Player
    over = False
    for _ in range(100):
        browser.click(200, 233)  # the Rank line of the player's card
        page = browser.canvas()
        if result_screen(page):
            over = True
            break
    check(over, 'a single-player match played with pointer clicks reaches the result screen')
    browser.click(300, 300)
    wait_title(browser)
    # The match is in the record against the computer at Normal, kept with the roster.
    won = b'0,0,0,0,1,0,1,1,0,0,0,0,0,0,0,0\r\n'
    lost = b'0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0\r\n'
    wait_until(lambda: browser.stored('record.ini'), lambda kept: kept in (won, lost),
               lambda kept: 'the match is kept in the record: %r' % kept)

    # A finger is the left button: a tap on Credits.
    browser.tap(250, 298)
    browser.wait_for(credits_screen, 'the credits after a tap')
    passed('a tap opens the credits')
    browser.tap(10, 10)
    wait_title(browser)

    # Quit: the three shutdown lines stay on a still page.
    browser.click(250, 324)
    check(exit_status(browser) == '0', 'Quit ends the game with 0')
    page = browser.canvas()
    rows = [max([x for y in range(r * 8, r * 8 + 8) for x in range(PAGE_W) if page[y][x] != (0, 0, 0)]
                or [-1]) for r in range(3)]
    check(128 - 8 <= rows[0] < 128 and 168 - 8 <= rows[1] < 168 and 48 - 8 <= rows[2] < 48,
          'the three shutdown lines, as long as "Destroyed Images", "Closed All Open Files" '
          'and "Peace." (rightmost lit pixels %s)' % rows)
    time.sleep(1.5)
    check(browser.canvas() == page, 'the page stays still after Quit')
    browser.reload()
    wait_title(browser)
    check(browser.evaluate('document.body.dataset.exitStatus') is None,
          'a reload starts the game again')

    # Escape on the title screen leaves, as on the desktop.
    browser.key('Escape', 'Escape', vk=27)
    check(exit_status(browser) == '0', 'Escape ends the game with 0')
    check(not browser.errors, 'no errors in the page: %s' % browser.errors)


# ---------------------------------------------------------------- the player's files

SAVE_FAILED = (232, 192, 408, 199)  # "Could Not Save Roster!" at text row 25, column 30


def open_gallery(browser):
    browser.click(250, 272)  # Options
    browser.wait_for(options_screen, 'the options screen')
    browser.click(250, 324)  # Gallery
    return browser.wait_for(gallery_screen, 'the gallery')


def refused_delete(browser, what, roster):
    """A delete the storage refuses: said within 5 s, nothing changed in storage, the page's
    roster file still `roster`."""
    before = browser.stored('kelta_boskan_card.dat')
    page = open_gallery(browser)
    count = region(page, *COUNT)
    asked = time.time()
    browser.click(460, 424)  # "Del Wrestler?"
    browser.wait_for(lambda p: lit(p, *SAVE_FAILED) > 40, '"Could Not Save Roster!" (%s)' % what, seconds=5)
    passed('%s: "Could Not Save Roster!" %.1f s after the click' % (what, time.time() - asked))
    browser.wait_for(lambda p: gallery_screen(p) and region(p, *COUNT) == count,
                     'the gallery with the count as it was (%s)' % what)
    check(browser.stored('kelta_boskan_card.dat') == before, '%s: the stored roster did not change' % what)
    check(browser.page_file('kelta_boskan_card.dat') == roster,
          '%s: the page\'s roster file is back to the stored one' % what)
    check(browser.shown('notice'), '%s: the page says once that nothing is kept' % what)
    browser.click(100, 424)  # Back
    browser.wait_for(options_screen, 'the options screen')
    browser.click(250, 376)  # Back
    wait_title(browser)


def run_storage_cases(url, source):
    """Saves the browser's storage refuses, a database cleared under the page, the shipped
    roster of this page, and no temporary file ever stored."""
    roster = open(os.path.join(source, 'game', 'data', 'kelta_boskan_card.dat'), 'rb').read()
    shipped = open(os.path.join(source, 'game', 'data', 'kelta_boskan_card_2.dat'), 'rb').read()
    without_first = roster.split(b'\r\n', 1)[1]

    browser = Browser(url)
    try:
        browser.load()
        wait_title(browser)
        origin = browser.origin()
        check(not browser.shown('notice'), 'no notice while the storage keeps everything')

        # The site's data cleared under the running page: the next save makes the database
        # anew and is kept.
        browser.call('Storage.clearDataForOrigin', origin=origin, storageTypes='indexeddb')
        page = open_gallery(browser)
        count_53 = region(page, *COUNT)
        browser.click(460, 424)
        browser.wait_for(lambda p: gallery_screen(p) and region(p, *COUNT) != count_53, 'the count to change')
        wait_stored(browser, 'kelta_boskan_card.dat', without_first,
                    'after the database was cleared, a delete is stored again')
        names = sorted(browser.stored_names())
        check(names == [DATA + '/kelta_boskan_card.dat', DATA + '/options.ini'],
              'the storage holds the two data files and nothing else (no temporary file): %s' % names)

        # Restore takes the shipped roster of the page being played, not a copy an earlier
        # release left in the storage.
        lines = shipped.split(b'\r\n')
        older = b'\r\n'.join([lines[1], lines[0]] + lines[2:])
        browser.store('kelta_boskan_card_2.dat', older)
        browser.reload()
        wait_title(browser)
        open_gallery(browser)
        browser.click(470, 174)  # "Restore To Defaults?"
        wait_stored(browser, 'kelta_boskan_card.dat', shipped,
                    'Restore To Defaults? restores the roster shipped with this page')
        check(not browser.errors, 'no errors in the page: %s' % browser.errors)
    finally:
        browser.close()

    # Storage full (a quota of 1 byte, which this Chromium applies from the first use of
    # the storage on): the transaction is aborted, the kind of refusal Emscripten's own sync
    # waited for forever.
    full = Browser(url)
    try:
        full.call('Storage.overrideQuotaForOrigin', origin=full.origin(), quotaSize=1)
        full.load()
        wait_title(full)
        check(full.shown('notice'), 'with the storage full the page says that nothing is kept')
        refused_delete(full, 'a quota of 1 byte', roster)
    finally:
        full.close()

    # Site data blocked: the game plays from the shipped files, says once that nothing is
    # kept, and every save fails plainly.
    blocked = Browser(url, setup_script='IDBFactory.prototype.open = function () { throw new DOMException('
                      '"The user denied permission to access the database.", "SecurityError"); };')
    try:
        blocked.load()
        wait_title(blocked)
        check(blocked.shown('notice'), 'with site data blocked the page says that nothing is kept')
        blocked.stored = lambda name: None  # nothing can be read back either
        refused_delete(blocked, 'site data blocked', roster)
    finally:
        blocked.close()


def run_two_tabs(url, source):
    """Tab B adds a wrestler, then tab A, loaded earlier, deletes one: both changes stay."""
    roster = open(os.path.join(source, 'game', 'data', 'kelta_boskan_card.dat'), 'rb').read()
    first = roster.split(b'\r\n', 1)[0] + b'\r\n'
    a = Browser(url)
    try:
        a.load()
        wait_title(a)
        b = a.new_tab()
        b.call('Page.bringToFront')
        b.load()
        wait_title(b)
        b.click(250, 272)
        b.wait_for(options_screen, 'the options screen in tab B')
        b.click(250, 350)  # Add New Wrestler
        time.sleep(0.3)
        b.type('Zed')
        b.enter()
        for value in ('77', '120', '80', '250', "6'5", '22'):
            b.type(value)
            b.enter()
        b.enter()
        zed = b'"null","Zed",77,120,80,250,"6\'5",22\r\n'
        wait_stored(b, 'kelta_boskan_card.dat', roster + zed, 'tab B stored its new wrestler')
        a.call('Page.bringToFront')  # a tab in the background gets its turns once a second
        open_gallery(a)
        a.click(460, 424)  # "Del Wrestler?" on the first wrestler
        wait_stored(a, 'kelta_boskan_card.dat', roster[len(first):] + zed,
                    'tab A\'s delete kept tab B\'s wrestler')
    finally:
        a.close()


# ---------------------------------------------------------------- a phone

# (what, page x, page y where the finger comes down, where it lifts or None, screen it opens)
MENU_TAPS = [
    ('Options, 3 px above its label', 250, 265, None, 'options'),
    ('Options, 5 px below its label', 250, 283, None, 'options'),
    ('Options, the top of its band', 250, 260, None, 'options'),
    ('Options, the bottom of its band', 250, 285, None, 'options'),
    ('Options, beside its arrow', 177, 273, None, 'options'),
    ('Options, the end of its box', 400, 273, None, 'options'),
    ('Credits, the top of its band', 250, 286, None, 'credits'),
    ('above the band of Single Player', 250, 206, None, None),
    ('below the band of Quit', 250, 339, None, None),
    ('left of the items', 174, 273, None, None),
    ('right of the items', 402, 273, None, None),
    ('Options, lifted on Credits', 250, 273, (250, 299), None),
]

# In the gallery: (what, x, y, whether the first wrestler is still shown after it)
GALLERY_TAPS = [
    ('beside the labels', 250, 150, None, True),
    ('just outside the right arrow', 500, 260, (560, 260), True),
    ('on the far corner of the right arrow', 499, 289, (470, 260), False),
    ('on the far corner of the left arrow', 80, 230, (110, 260), True),
]

NAME = (300, 200, 440, 212)  # the wrestler's name in the gallery


# ---------------------------------------------------------------- the page's own controls

# Windows and phones the controls must stand beside the page in: (width, height, device
# scale, phone). 568 x 320 and 1024 x 768 are where Back once covered the player's card and
# the left of the page.
LAYOUTS = [(568, 320, 2, True), (320, 568, 2, True), (740, 360, 3, True), (360, 740, 3, True),
           (1024, 768, 1, False), (1000, 600, 1, False), (800, 600, 1, False), (1920, 1080, 1, False)]


def boxes(browser):
    """The window, the canvas and every control of the page that is shown, as [l, t, r, b]."""
    return browser.evaluate('''(() => {
        const box = e => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
        const shown = e => !e.hidden && getComputedStyle(e).display !== 'none' &&
            getComputedStyle(e).visibility !== 'hidden';
        const out = {window: [0, 0, innerWidth, innerHeight], canvas: box(document.getElementById('canvas'))};
        for (const id of ['back', 'notice', 'picture']) {
            const e = document.getElementById(id);
            if (shown(e)) out[id] = box(e);
        }
        return out; })()''')


def controls_beside_page(browser, what, restore):
    """At every size of LAYOUTS, the page and each control shown lie inside the window and
    no control overlaps the page; then the phone's own size again (`restore`)."""
    for width, height, scale, mobile in LAYOUTS:
        browser.call('Emulation.setDeviceMetricsOverride', width=width, height=height, deviceScaleFactor=scale,
                     mobile=mobile)
        time.sleep(0.2)
        b = boxes(browser)
        inside = lambda r: r[0] >= -0.01 and r[1] >= -0.01 and r[2] <= width + 0.01 and r[3] <= height + 0.01
        apart = lambda r, c: r[2] <= c[0] + 0.01 or r[0] >= c[2] - 0.01 or r[3] <= c[1] + 0.01 or r[1] >= c[3] - 0.01
        controls = [k for k in ('back', 'notice') if k in b]
        check(inside(b['canvas']) and all(inside(b[k]) and apart(b[k], b['canvas']) for k in controls),
              '%s at %d x %d: %s stand beside the page, never over it: %s' % (
                  what, width, height, ' and '.join(controls) or 'no control', b))
    restore()
    time.sleep(0.2)


def back_slid_off(browser, way):
    """A finger on Back does nothing until it lifts, and nothing at all when it slides off
    first; one that lifts on it goes back."""
    left, top, right, bottom = boxes(browser)['back']
    x, y = (left + right) / 2, (top + bottom) / 2
    browser.call('Input.dispatchTouchEvent', type='touchStart', touchPoints=[{'x': x, 'y': y}])
    time.sleep(0.5)
    check(options_screen(browser.canvas()), '%s: a finger resting on Back does not act before it lifts' % way)
    away = (x, bottom + 40) if bottom + 40 < browser.evaluate('innerHeight') else (x, top - 40)
    browser.call('Input.dispatchTouchEvent', type='touchMove', touchPoints=[{'x': away[0], 'y': away[1]}])
    time.sleep(0.05)
    browser.call('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])
    time.sleep(0.6)
    check(options_screen(browser.canvas()), '%s: a finger that slides off Back and lifts does nothing' % way)
    browser.call('Input.dispatchTouchEvent', type='touchStart', touchPoints=[{'x': x, 'y': y}])
    time.sleep(0.3)
    browser.call('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])
    wait_title(browser)
    passed('%s: Back acts when the finger lifts on it' % way)


def no_pointer_from_outside(browser, way):
    """A tap on the black outside the page brings back no game pointer where the last finger
    was (a mouse's pointer would be drawn there)."""
    browser.tap(620, 455)  # a bare corner of the title screen
    time.sleep(0.3)
    b = boxes(browser)
    canvas, window = b['canvas'], b['window']
    spot = ((canvas[0] + canvas[2]) / 2, (canvas[3] + window[3]) / 2) if window[3] - canvas[3] > 20 else \
        ((window[2] + canvas[2]) / 2, (canvas[1] + canvas[3]) / 2)
    browser.call('Input.dispatchTouchEvent', type='touchStart', touchPoints=[{'x': spot[0], 'y': spot[1]}])
    time.sleep(0.05)
    browser.call('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])
    time.sleep(0.6)
    page = browser.canvas()
    check(title_screen(page) and lit(page, 600, 440, 639, 479) == 0,
          '%s: a tap outside the page at %s brings no game pointer (%d lit pixels where the finger was)' % (
              way, [round(v) for v in spot], lit(page, 600, 440, 639, 479)))


def run_phone_notice(url, shots):
    """The storage refused on a phone held sideways: the notice says so in the bar beside the
    page, covers none of the gallery's targets, and can be closed."""
    browser = Browser(url, setup_script='IDBFactory.prototype.open = function () { throw new DOMException('
                      '"The user denied permission to access the database.", "SecurityError"); };')
    try:
        browser.phone(False)
        browser.load()
        wait_title(browser)
        deadline = time.time() + 5
        while time.time() < deadline and not browser.shown('notice'):
            time.sleep(0.1)
        text = browser.evaluate("document.getElementById('notice-text').textContent")
        check(browser.shown('notice') and text == 'Changes cannot be saved in this browser',
              'landscape, storage refused: the notice says "Changes cannot be saved in this browser" (%r)' % text)
        browser.tap(250, 273)
        browser.wait_for(options_screen, 'the options screen')
        browser.tap(210, 324)
        browser.wait_for(gallery_screen, 'the gallery')
        time.sleep(0.3)
        # The gallery's targets are the canvas's, wherever a finger lands on them.
        for what, x, y in (('"Del Wrestler?"', 462, 424), ('"Del Wrestler?" at its left end', 422, 424),
                           ('"Back"', 94, 424), ('"Restore To Defaults?"', 480, 174), ('the right arrow', 460, 260)):
            cx, cy = browser.where(x, y)
            hit = browser.evaluate('document.elementFromPoint(%f, %f).id' % (cx, cy))
            check(hit == 'canvas', 'landscape, notice shown: %s is the game\'s to touch (%s is there)' % (what, hit))
        if shots:
            open(os.path.join(shots, 'phone-landscape-notice.png'), 'wb').write(browser.screenshot())
        controls_beside_page(browser, 'the notice and Back', lambda: browser.phone(False))
        browser.tap_element('notice-close')
        time.sleep(0.3)
        check(not browser.shown('notice'), 'landscape: the notice closes')
        b = boxes(browser)
        check(abs((b['canvas'][0] + b['canvas'][2]) / 2 - 370) < 1,
              'landscape: without the notice the page is centred again: %s' % b['canvas'])
        browser.tap(94, 424)  # the gallery's Back, where the notice was beside it
        browser.wait_for(options_screen, 'the options screen after the gallery\'s Back')
        check(not browser.errors, 'no errors in the page: %s' % browser.errors)
        passed('landscape: the notice stands beside the page and closes')
    finally:
        browser.close()


def screen_named(name):
    return {'options': options_screen, 'credits': credits_screen}[name]


def load_on_phone(browser, portrait):
    """The page on a phone held upright or on its side, at the title screen."""
    browser.phone(portrait)
    browser.load()
    wait_title(browser)


def phone_enter(browser):
    """The phone keyboard's Go key."""
    browser.call('Input.dispatchKeyEvent', type='keyDown', key='Enter', code='', windowsVirtualKeyCode=13)
    browser.call('Input.dispatchKeyEvent', type='keyUp', key='Enter', code='', windowsVirtualKeyCode=13)
    time.sleep(0.15)


def open_add_form_on_phone(browser, way):
    """From the title screen, taps on Options and Add New Wrestler: the text input takes the
    focus (the phone keyboard comes up)."""
    browser.tap(250, 273)
    browser.wait_for(options_screen, '%s: the options screen' % way)
    browser.tap(210, 351)  # Add New Wrestler
    wait_until(lambda: browser.evaluate('document.activeElement.id'), lambda focused: focused == 'typing',
               '%s: the add form gives the text input the focus (the phone keyboard comes up)' % way, 5)


def run_phone(url, source, portrait, shots):
    """Taps at 360 x 740 (portrait) or 740 x 360 (landscape): each target's band acts, just
    outside does nothing; the back control; the phone keyboard in the add form; Quit."""
    way = 'portrait' if portrait else 'landscape'
    roster = open(os.path.join(source, 'game', 'data', 'kelta_boskan_card.dat'), 'rb').read()
    browser = Browser(url)
    try:
        load_on_phone(browser, portrait)
        left, top, width, height = browser.rect()
        inner = browser.evaluate('[innerWidth, innerHeight, document.documentElement.scrollWidth, '
                                 'document.documentElement.scrollHeight, visualViewport.scale]')
        if portrait:
            check(left == 0 and top == 0 and abs(width - 360) < 0.01,
                  'portrait: the page spans the width at the top: %s' % [left, top, width, height])
        else:
            check(abs(height - 360) < 0.01 and abs(left + width / 2 - 370) < 1,
                  'landscape: the page fills the height, centred: %s' % [left, top, width, height])
        scale = float(browser.evaluate('document.getElementById("canvas").dataset.scale'))
        check(scale == (1.6875 if portrait else 2.25),
              '%s: %s device pixels per game pixel (a whole number would fill under 90 %%)' % (way, scale))
        check(inner[2] <= inner[0] and inner[3] <= inner[1] and inner[4] == 1,
              '%s: the page neither scrolls nor zooms: %s' % (way, inner))
        check(not browser.shown('back'), '%s: no back control on the title screen' % way)
        if shots:
            open(os.path.join(shots, 'phone-%s-title.png' % way), 'wb').write(browser.screenshot())

        for what, x, y, lift, expected in MENU_TAPS:
            # An edge a finger cannot land on exactly is touched one step inside (a tap that
            # must act) or outside (one that must not).
            middle = 299 if expected == 'credits' else 273
            toward = (288, middle) if expected else (2 * x - 288, 2 * y - middle)
            browser.tap(x, y, lift_at=lift, toward=toward)
            if expected is None:
                time.sleep(0.6)
                page = browser.canvas()
                check(title_screen(page) and browser.evaluate('document.body.dataset.exitStatus') is None,
                      '%s: a tap %s does nothing' % (way, what))
                continue
            browser.wait_for(screen_named(expected), '%s: a tap on %s' % (way, what))
            passed('%s: a tap on %s opens the %s screen' % (way, what, expected))
            check(browser.shown('back'), '%s: the back control is shown' % way)
            browser.tap_element('back', hold=0.2)
            wait_title(browser)
        passed('%s: the back control leaves the options screen and the credits' % way)
        no_pointer_from_outside(browser, way)
        browser.tap(250, 273)
        browser.wait_for(options_screen, 'the options screen')
        controls_beside_page(browser, 'Back', lambda: browser.phone(portrait))
        if shots:
            open(os.path.join(shots, 'phone-%s-options.png' % way), 'wb').write(browser.screenshot())
        back_slid_off(browser, way)

        # The options rows, the gallery's arrows and labels.
        browser.tap(250, 273)
        browser.wait_for(options_screen, 'the options screen')
        browser.tap(210, 312, toward=(250, 325))  # the Gallery row, the top of its band
        browser.wait_for(gallery_screen, '%s: a tap on the top of the Gallery row\'s band' % way)
        time.sleep(0.3)
        first = region(browser.wait_for(gallery_screen, 'the gallery'), *NAME)
        for what, x, y, toward, shows_first in GALLERY_TAPS:
            browser.tap(x, y, toward=toward)
            time.sleep(0.4)
            page = browser.wait_for(gallery_screen, 'the gallery')
            check((region(page, *NAME) == first) == shows_first, '%s: a tap %s %s' % (
                way, what, 'leaves the first wrestler shown' if shows_first else 'shows the next wrestler'))
        if shots:
            open(os.path.join(shots, 'phone-%s-gallery.png' % way), 'wb').write(browser.screenshot())
        browser.tap(72, 412, toward=(150, 425))  # "Back", the top left corner of its band
        browser.wait_for(options_screen, '%s: a tap on the top of the band of the gallery\'s Back' % way)
        browser.tap(220, 389, toward=(250, 377))  # "Back", the bottom of its band
        wait_title(browser)
        passed('%s: taps on the edges of the bands of the gallery\'s and the options screen\'s Back' % way)

        # The add form with the phone's keyboard: text from the input events, the typographic
        # apostrophe, backspace, the keyboard's Go key.
        open_add_form_on_phone(browser, way)
        check(browser.evaluate('''(() => { const t = document.getElementById('typing');
            return t.getAttribute('autocapitalize') === 'off' && t.getAttribute('autocorrect') === 'off' && !t.spellcheck; })()'''),
              '%s: no capitals or corrections made by the keyboard' % way)
        if shots:
            open(os.path.join(shots, 'phone-%s-add-form.png' % way), 'wb').write(browser.screenshot())
        name = 'Zed Quorrax' if portrait else 'Yul Brann'
        browser.call('Input.insertText', text=name)
        time.sleep(0.1)
        browser.evaluate('''document.getElementById('typing').dispatchEvent(new InputEvent('beforeinput',
            {inputType: 'deleteContentBackward', cancelable: true, bubbles: true}))''')
        time.sleep(0.1)
        phone_enter(browser)
        rank = '77' if portrait else '78'
        for value in (rank, '120', '80', '250', '6\u20195', '22'):
            browser.call('Input.insertText', text=value)
            time.sleep(0.1)
            phone_enter(browser)
        phone_enter(browser)  # no picture
        added = ('"null","%s",%s,120,80,250,"6\'5",22\r\n' % (name[:-1], rank)).encode()
        wait_until(lambda: browser.stored('kelta_boskan_card.dat') or b'', lambda kept: kept.endswith(added),
                   '%s: the wrestler typed on the phone keyboard is stored' % way)
        browser.wait_for(options_screen, 'the options screen after adding')
        check(browser.evaluate('document.activeElement.id') != 'typing',
              '%s: the text input lets the focus go when the form ends' % way)
        browser.tap_element('back', hold=0.2)
        wait_title(browser)

        # A match: a tap on the Rank line's band decides the one round of two one-card piles.
        lines = roster.split(b'\r\n')
        browser.store('kelta_boskan_card.dat', lines[0] + b'\r\n' + lines[1] + b'\r\n')
        browser.store('options.ini', b'1,0,2,0,0\r\n')
        browser.reload()
        wait_title(browser)
        browser.tap(250, 221)  # Single Player
        time.sleep(1.0)
        browser.tap(285, 234, toward=(400, 234))  # beside the stat column: nothing
        time.sleep(0.5)
        check(not result_screen(browser.canvas()), '%s: a tap beside the stat lines chooses nothing' % way)
        if shots:
            open(os.path.join(shots, 'phone-%s-match.png' % way), 'wb').write(browser.screenshot())
        browser.tap(146, 219, toward=(215, 234))  # the top corner of the Rank line's band
        browser.wait_for(result_screen, '%s: the result after a tap on the Rank line' % way, seconds=20)
        passed('%s: a tap on the edge of the Rank line\'s band plays it' % way)
        if portrait:
            # Back stands for the click the result screen waits for, as a tap on the page does.
            check(browser.shown('back'), 'portrait: Back is shown on the result screen')
            browser.tap_element('back')
        else:
            browser.tap(300, 300)
        wait_title(browser)
        passed('%s: %s leaves the result screen' % (way, 'Back' if portrait else 'a tap'))

        # Quit: a page that says the game has ended, and plays again.
        browser.tap(250, 325)
        check(exit_status(browser) == '0', '%s: Quit ends the game with 0' % way)
        deadline = time.time() + 5
        while time.time() < deadline and not browser.shown('ended'):
            time.sleep(0.1)
        check(browser.shown('ended') and 'has ended' in browser.evaluate("document.getElementById('ended').innerText"),
              '%s: the page says the game has ended' % way)
        if shots:
            open(os.path.join(shots, 'phone-%s-ended.png' % way), 'wb').write(browser.screenshot())
        browser.tap_element('again')
        time.sleep(0.5)
        wait_title(browser)
        check(browser.evaluate('document.body.dataset.exitStatus') is None, '%s: Play again starts a new game' % way)
        check(not browser.errors, 'no errors in the page: %s' % browser.errors)
    finally:
        browser.close()


# ---------------------------------------------------------------- loading

def serve_folder(folder, compressed=False):
    """Serves a folder on 127.0.0.1 as a plain static host, or as scripts/web.sh does."""
    sys.path.insert(0, os.path.join(SOURCE, 'scripts'))
    import web_server
    if compressed:
        server = web_server.serve(folder, 0)
    else:
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass
        server = socketserver.ThreadingTCPServer(('127.0.0.1', 0), functools.partial(Quiet, directory=folder))
        server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, 'http://127.0.0.1:%d/index.html' % server.server_address[1]


def site_file(site, suffix):
    return os.path.join(site, next(n for n in os.listdir(site) if n.startswith('kelta-boskan.') and n.endswith(suffix)))


def broken_wasm(site):
    """WebAssembly that comes whole but does not compile: its header spoilt, in place of the
    packed file (as a host that unpacked it would send it)."""
    path = site_file(site, '.wasm.gz')
    wasm = bytearray(gzip.decompress(open(path, 'rb').read()))
    wasm[:8] = b'\0junk\0\0\0'
    open(path, 'wb').write(wasm)


# (what goes wrong, how the copy of the site is damaged, script run before the page's own,
#  scripts off, words the sentence must hold)
FAILURES = [
    ('a missing file', lambda site: os.remove(site_file(site, '.data.gz')), None, False, 'could not be downloaded whole'),
    ('a file cut short', lambda site: os.truncate(site_file(site, '.wasm.gz'), 1000), None, False,
     'could not be downloaded whole'),
    ('no WebAssembly', None, 'delete window.WebAssembly;', False, 'cannot run WebAssembly'),
    ('an error while starting', lambda site: broken_wasm(site), None, False, 'stopped while starting'),
    ('JavaScript off', None, None, True, 'JavaScript is switched off'),
]


def run_loading_failures(site):
    for what, damage, script, no_script, words in FAILURES:
        copy = tempfile.mkdtemp(prefix='kb-site-')
        try:
            for name in os.listdir(site):
                if os.path.isfile(os.path.join(site, name)):
                    shutil.copy(os.path.join(site, name), copy)
            if damage:
                damage(copy)
            server, url = serve_folder(copy)
            browser = Browser(url, setup_script=script)
            try:
                if no_script:
                    browser.call('Emulation.setScriptExecutionDisabled', value=True)
                browser.load()
                deadline = time.time() + 15
                text = ''
                while time.time() < deadline:
                    text = browser.evaluate('document.body ? document.body.innerText : ""') or ''
                    if words in text:
                        break
                    time.sleep(0.2)
                check(words in text and 'could not start' in text and not browser.shown('loading'),
                      '%s: the page says plainly that the game could not start (%r)' % (
                          what, text.strip().replace('\n', ' ')[:160]))
            finally:
                browser.close()
                server.shutdown()
        finally:
            shutil.rmtree(copy, ignore_errors=True)


def run_offline(url):
    """The manifest, and a second visit with the network off."""
    browser = Browser(url)
    try:
        browser.load()
        wait_title(browser)
        manifest = browser.call('Page.getAppManifest')
        data = json.loads(manifest.get('data') or '{}')
        check(not manifest.get('errors') and data.get('display') in ('fullscreen', 'standalone') and
              data.get('orientation') == 'any' and any(i['sizes'] == '512x512' for i in data.get('icons', [])),
              'the web app manifest: %s' % {k: data.get(k) for k in ('name', 'display', 'orientation')})
        kept = browser.evaluate('''navigator.serviceWorker.ready.then(r => new Promise(done => {
            const look = () => caches.keys().then(names => names.length ? caches.open(names[0]) : null)
              .then(c => c ? c.keys() : []).then(k => k.length >= 8 ? done(k.length) : setTimeout(look, 100));
            look(); }))''', wait=True)
        passed('the service worker keeps %d files' % kept)
        browser.call('Network.enable')
        browser.call('Network.emulateNetworkConditions', offline=True, latency=0, downloadThroughput=-1,
                     uploadThroughput=-1)
        browser.reload()
        wait_title(browser)
        passed('with the network off, a second visit shows the title screen')
        browser.call('Network.emulateNetworkConditions', offline=False, latency=0, downloadThroughput=-1,
                     uploadThroughput=-1)
    finally:
        browser.close()


def kept_release(browser, script, seconds=30):
    """Waits until the service worker keeps one release, the one whose script is `script`,
    with its page; returns what the caches hold."""
    return browser.evaluate('''navigator.serviceWorker.ready.then(() => new Promise(done => {
        const deadline = Date.now() + %d * 1000;
        const look = () => caches.keys().then(names => Promise.all(names.map(n => caches.open(n)
            .then(c => Promise.all([c.keys(), c.match('index.html').then(r => r ? r.text() : '')]))
            .then(([keys, page]) => ({cache: n, files: keys.map(r => new URL(r.url).pathname.split('/').pop()),
                                      page: page.includes(%s)})))))
          .then(all => {
            const whole = all.length === 1 && all[0].files.includes(%s) && all[0].page;
            if (whole || Date.now() > deadline) done(all); else setTimeout(look, 100);
          });
        look(); }))''' % (seconds, json.dumps(script), json.dumps(script)), wait=True)


def run_release_switch(site):
    """A new release on a plain static host (no cache headers, files a month old, which a
    browser may keep for days by itself) on a phone: the next visit with the network up plays
    the new release and keeps it whole in place of the old one; offline after that, the new
    release starts."""
    live = tempfile.mkdtemp(prefix='kb-host-')
    other = tempfile.mkdtemp(prefix='kb-release-')
    stage = tempfile.mkdtemp(prefix='kb-stage-')

    def publish(folder):
        for name in os.listdir(live):
            os.remove(os.path.join(live, name))
        month_ago = time.time() - 30 * 86400
        for name in os.listdir(folder):
            if os.path.isfile(os.path.join(folder, name)) and not name.endswith('.log'):
                shutil.copy(os.path.join(folder, name), live)
                os.utime(os.path.join(live, name), (month_ago, month_ago))

    def script_of(folder):
        return next(n for n in os.listdir(folder) if n.startswith('kelta-boskan.') and n.endswith('.js.gz'))
    try:
        # The next release: the same game, its script one comment longer.
        built = os.path.join(site, 'build', 'stage')
        for name in os.listdir(built):
            shutil.copy(os.path.join(built, name), stage)
        open(os.path.join(stage, 'kelta-boskan.js'), 'a').write('\n// the next release\n')
        subprocess.run(['/usr/bin/python3', os.path.join(SOURCE, 'scripts', 'web_site.py'), stage, other,
                        os.path.join(SOURCE, 'src', 'platform', 'web_page.html'),
                        os.path.join(SOURCE, 'packaging', 'kelta-boskan.png')], check=True)
        shutil.copy(os.path.join(site, 'server.txt'), other)  # the operator's, kept through releases
        first, second = script_of(site), script_of(other)
        publish(site)
        server, url = serve_folder(live)
        browser = Browser(url)
        try:
            browser.phone(True)
            browser.load()
            wait_title(browser)
            kept = kept_release(browser, first)
            check(len(kept) == 1 and first in kept[0]['files'] and kept[0]['page'],
                  'the first release is kept whole: %s' % kept)
            publish(other)
            browser.reload()
            wait_title(browser)
            check(browser.evaluate('kbFiles.js.name') == second,
                  'after a new release on a plain static host, the next visit plays it (%s)' %
                  browser.evaluate('kbFiles.js.name'))
            kept = kept_release(browser, second)
            check(len(kept) == 1 and second in kept[0]['files'] and first not in kept[0]['files'] and
                  kept[0]['page'], 'the new release replaces the kept one whole, its page with it: %s' % kept)
            browser.call('Network.enable')
            browser.call('Network.emulateNetworkConditions', offline=True, latency=0, downloadThroughput=-1,
                         uploadThroughput=-1)
            browser.reload()
            wait_title(browser)
            check(browser.evaluate('kbFiles.js.name') == second, 'offline, the new release starts')
            check(not browser.errors, 'no errors in the page: %s' % browser.errors)
        finally:
            browser.close()
            server.shutdown()
    finally:
        for folder in (live, other, stage):
            shutil.rmtree(folder, ignore_errors=True)


def run_host_unpacks(site):
    """A host that sends the packed files with Content-Encoding: gzip, so that the browser
    unpacks them before the page sees them: the game starts all the same."""
    class Encoding(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def end_headers(self):
            if self.path.split('?', 1)[0].endswith('.gz'):
                self.send_header('Content-Encoding', 'gzip')
            super().end_headers()
    server = socketserver.ThreadingTCPServer(('127.0.0.1', 0), functools.partial(Encoding, directory=site))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    browser = Browser('http://127.0.0.1:%d/index.html' % server.server_address[1])
    try:
        browser.load()
        wait_title(browser)
        check(not browser.errors, 'a host that unpacks the .gz files itself: the game starts (%s)' % browser.errors)
    finally:
        browser.close()
        server.shutdown()


# The logo's first lit pixels, looked at in the page itself every few milliseconds; the time
# is the page's own clock, from the start of the navigation.
FIRST_FRAME = """new Promise(done => { const look = () => {
    const c = document.getElementById('canvas');
    if (c && c.width === 640) {
        const d = c.getContext('2d').getImageData(80, 30, 120, 180).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) n += (d[i] | d[i + 1] | d[i + 2]) !== 0;
        if (n > 2000) return done(performance.now());
    }
    setTimeout(look, 5);
}; look(); })"""


def measure_loads(site):
    """Prints the download as sent by a plain static host and by scripts/web.sh's server, and
    the time from the start of the navigation to the first menu frame, on a first visit
    and a reload, unthrottled and at 1.6 Mbit/s with 150 ms latency, at the desktop window
    and the phone's viewport, from either host."""
    for compressed in (False, True):
        server, url = serve_folder(site, compressed)
        browser = Browser(url)
        try:
            browser.sent = 0
            browser.call('Network.enable')
            browser.load()
            browser.evaluate(FIRST_FRAME, wait=True)
            time.sleep(0.5)
            browser.call('Page.enable')
            print('download of a first visit, %-34s %9d bytes' % (
                'as sent by scripts/web.sh\'s server:' if compressed else 'from a plain static host:', browser.sent))
        finally:
            browser.close()
            server.shutdown()
    for compressed in (False, True):
        server, url = serve_folder(site, compressed)
        host = 'web.sh\'s server' if compressed else 'plain host'
        try:
            for viewport in ('desktop', 'phone'):
                for slow in (False, True):
                    browser = Browser(url)
                    try:
                        if viewport == 'phone':
                            browser.phone(True)
                        browser.call('Network.enable')
                        if slow:
                            rate = 1.6e6 / 8
                            browser.call('Network.emulateNetworkConditions', offline=False, latency=150,
                                         downloadThroughput=rate, uploadThroughput=rate)
                        times = []
                        for n in range(4):
                            if n == 0:
                                browser.load()
                            else:
                                browser.reload()
                            time.sleep(0.05)
                            times.append(browser.evaluate(FIRST_FRAME, wait=True) / 1000)
                            if n == 0:
                                time.sleep(1.5 if not slow else 12)  # the service worker keeps the release meanwhile
                        later = sorted(times[1:])
                        print('%-7s %-16s %-24s first visit %6.2f s   reload (median of %d) %5.2f s' % (
                            viewport, host, 'at 1.6 Mbit/s, 150 ms:' if slow else 'unthrottled:', times[0],
                            len(later), later[len(later) // 2]))
                    finally:
                        browser.close()
        finally:
            server.shutdown()


def measure(browser, seconds, loads=5):
    """Prints the page's figures: load to the first menu frame and the browser's idle CPU."""
    times = []
    for n in range(loads):
        if n == 0:
            browser.load()
        else:
            browser.reload()
        time.sleep(0.05)
        times.append(browser.evaluate(FIRST_FRAME, wait=True) / 1000)
    browser.move(450, 400)  # the pointer over the page, still, as in the desktop figure
    time.sleep(2)
    parents = {}
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                parents[int(entry)] = int(open('/proc/%s/stat' % entry).read().rsplit(')', 1)[1].split()[1])
            except OSError:
                pass
    pids = [browser.process.pid]
    for pid in sorted(parents):  # the browser and every process under it
        p = pid
        while p in parents and p not in pids and p > 1:
            p = parents[p]
        if p in pids and pid not in pids:
            pids.append(pid)

    def renderer(pid):
        try:
            return b'--type=renderer' in open('/proc/%d/cmdline' % pid, 'rb').read()
        except OSError:
            return False
    renderers = [pid for pid in pids if renderer(pid)]

    def cpu(which):
        total = 0
        for pid in which:
            try:
                fields = open('/proc/%d/stat' % pid).read().rsplit(')', 1)[1].split()
                total += int(fields[11]) + int(fields[12])
            except OSError:
                pass
        return total / os.sysconf('SC_CLK_TCK')

    before, before_page = cpu(pids), cpu(renderers)
    time.sleep(seconds)
    used, used_page = cpu(pids) - before, cpu(renderers) - before_page
    later = sorted(times[1:])
    print('load to first menu frame, first visit (fresh profile): %.2f s' % times[0])
    if later:
        print('load to first menu frame, reload (median of %d):       %.2f s'
              % (len(later), later[len(later) // 2]))
    print('idle CPU at the main menu, all %d Chromium processes:  %.4f CPU s per wall s (%d s)'
          % (len(pids), used / seconds, seconds))
    print('  of which the page\'s renderer process:               %.4f CPU s per wall s'
          % (used_page / seconds))
    main_thread_per_screen(browser, seconds)


def main_thread_per_screen(browser, seconds):
    """Prints how busy the page's main thread is while each screen waits for the player."""
    browser.call('Performance.enable')

    def busy():
        metrics = {m['name']: m['value'] for m in browser.call('Performance.getMetrics')['metrics']}
        return metrics['TaskDuration']

    def measure_here(name):
        browser.move(600, 450)  # the pointer at rest over the page
        time.sleep(1)
        before = busy()
        time.sleep(seconds)
        print('main thread busy, %-26s %.4f s per s (%d s)' % (name + ':', (busy() - before) / seconds, seconds))

    def escape():
        browser.key('Escape', 'Escape', vk=27)
        time.sleep(0.5)

    def click(x, y):
        browser.click(x, y)
        time.sleep(0.4)
    measure_here('main menu')
    click(250, 272)
    measure_here('options screen')
    click(250, 324)
    measure_here('gallery at rest')
    escape()
    click(250, 350)
    measure_here('add form')
    escape()
    click(250, 377)
    click(250, 298)
    measure_here('credits')
    escape()
    click(250, 220)
    time.sleep(8)  # the start message, and the computer's turn when it begins
    measure_here('match waiting for a click')
    escape()


# ---------------------------------------------------------------- online matches

NATS_SERVER = shutil.which('nats-server') or ('/usr/sbin/nats-server' if os.path.exists('/usr/sbin/nats-server')
                                              else None)
MATCH_PASSWORD = 'web-test-match-password'
MATCH_SECRET = 'web-test-services-secret'
PLAYER_PASSWORD = 'web-test-player-password'


class Skipped(Exception):
    pass


def free_port_pair():
    """A port p with p + 1 free as well (the server's client and WebSocket ports)."""
    import socket
    for _ in range(50):
        with socket.socket() as a:
            a.bind(('127.0.0.1', 0))
            port = a.getsockname()[1]
        if port > 65000:
            continue
        try:
            with socket.socket() as b, socket.socket() as c:
                b.bind(('127.0.0.1', port))
                c.bind(('127.0.0.1', port + 1))
            return port
        except OSError:
            continue
    raise Failure('no two free ports next to each other')


class Child:
    """A process of the test whose output is collected as it comes."""

    def __init__(self, name, args, env):
        self.name = name
        self.lines = []
        self.process = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.process.stdout:
            self.lines.append(line.decode(errors='replace').rstrip('\n'))

    def output(self):
        return '\n'.join(self.lines)

    def said(self, prefix):
        return next((line for line in self.lines if line.startswith(prefix)), None)

    def wait_for(self, text, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if any(text in line for line in self.lines):
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        raise Failure('%s did not say "%s" within %d s:\n%s' % (self.name, text, seconds, self.output()))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class OnlineServer:
    """nats-server with the shipped configuration and one match service, on 127.0.0.1. The
    service deals from four wrestlers, so that a match of blind clicks ends soon."""

    def __init__(self, build, service=True):
        if NATS_SERVER is None:
            raise Skipped('nats-server is not installed (scripts/install-deps.sh)')
        self.match = os.path.join(build or '', 'kelta-boskan-match')
        self.player = os.path.join(build or '', 'tests', 'online', 'online_player')
        for binary in (self.match, self.player):
            if not build or not os.access(binary, os.X_OK):
                raise Skipped('%s is not built (a build with KB_ONLINE=ON, given as --online-build)' % binary)
        self.scratch = tempfile.mkdtemp(prefix='kb-web-online-')
        self.port = free_port_pair()
        self.ws_url = 'ws://127.0.0.1:%d' % (self.port + 1)
        self.children = []
        env = dict(os.environ, KB_NATS_HOST='127.0.0.1', KB_NATS_PORT=str(self.port),
                   KB_WS_PORT=str(self.port + 1), KB_NATS_NAME='kb-web-test',
                   KB_NATS_STORE=os.path.join(self.scratch, 'jetstream'), KB_PLAYER_PASSWORD=PLAYER_PASSWORD,
                   KB_BROWSER_PASSWORD='web-test-browser-password', KB_MATCH_PASSWORD=MATCH_PASSWORD)
        config = os.path.join(SOURCE, 'packaging', 'online', 'nats-server.conf')
        self.spawn('nats-server', [NATS_SERVER, '-c', config], env).wait_for('Server is ready', 10)
        if not service:
            return
        service = self.spawn('match service', [self.match, '--server', 'nats://127.0.0.1:%d' % self.port,
                                               '--game-folder', self.game_folder('service', 4)],
                             dict(os.environ, KELTA_BOSKAN_MATCH_USER='match',
                                  KELTA_BOSKAN_MATCH_PASSWORD=MATCH_PASSWORD,
                                  KELTA_BOSKAN_MATCH_SECRET=MATCH_SECRET))
        service.wait_for('serving', 10)

    def game_folder(self, name, wrestlers, turn_delay=0):
        """A game folder whose roster is the first `wrestlers` shipped ones."""
        folder = os.path.join(self.scratch, name)
        os.makedirs(os.path.join(folder, 'data'))
        shutil.copytree(os.path.join(SOURCE, 'game', 'sprites'), os.path.join(folder, 'sprites'))
        shutil.copy(os.path.join(SOURCE, 'game', 'data', 'kelta_boskan_card_2.dat'), os.path.join(folder, 'data'))
        lines = open(os.path.join(SOURCE, 'game', 'data', 'kelta_boskan_card.dat'), 'rb').read().split(b'\n')
        open(os.path.join(folder, 'data', 'kelta_boskan_card.dat'), 'wb').write(
            b''.join(line + b'\n' for line in lines[:wrestlers]))
        open(os.path.join(folder, 'data', 'options.ini'), 'wb').write(b'0,0,%d,0,%d\r\n' % (wrestlers, turn_delay))
        return folder

    def spawn(self, name, args, env):
        child = Child(name, args, env)
        self.children.append(child)
        return child

    def desktop_player(self, name, how, shots):
        env = dict(os.environ, KELTA_BOSKAN_SERVER='nats://player:%s@127.0.0.1:%d' % (PLAYER_PASSWORD, self.port),
                   KB_PLAYER_SHOTS=shots)
        return self.spawn(name, [self.player, self.game_folder(name, 10)] + how + ['--seconds', '240'], env)

    def waiting_room(self, seconds=15):
        """The code of the room that waits for its second player, read from the match store as
        the services read it (no player can hear it: it travels only sealed)."""
        reader = os.path.join(os.path.dirname(self.player), 'online_room_code')
        done = subprocess.run([reader, str(self.port), str(seconds)], capture_output=True, text=True,
                              timeout=seconds + 10,
                              env=dict(os.environ, KELTA_BOSKAN_MATCH_PASSWORD=MATCH_PASSWORD,
                                       KELTA_BOSKAN_MATCH_SECRET=MATCH_SECRET))
        if done.returncode != 0:
            raise Failure('no room waiting for a friend within %d s: %s' % (seconds, done.stderr))
        return done.stdout.strip()

    def close(self):
        for child in reversed(self.children):
            child.stop()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def outputs(self):
        return '\n'.join('--- %s\n%s' % (c.name, c.output()) for c in self.children)


def lit_in(browser, x1, y1, x2, y2):
    """How many pixels of the canvas's rectangle (corners included) are not black."""
    return browser.evaluate('''(() => { const c = document.getElementById('canvas');
        if (!c || c.width !== 640) return -1;
        const d = c.getContext('2d').getImageData(%d, %d, %d, %d).data; let n = 0;
        for (let i = 0; i < d.length; i += 4) n += (d[i] | d[i + 1] | d[i + 2]) !== 0;
        return n; })()''' % (x1, y1, x2 - x1 + 1, y2 - y1 + 1))


def menu_with_online_match(page):
    """The title screen with "Online Match" under "Double Player": the title block as on the
    golden frame, and a sixth item's label (Quit, moved down one band)."""
    return (same_as_golden(page, 'title_screen', 80, 30, 400, 205) and lit(page, 200, 214, 300, 226) > 10 and
            lit(page, 200, 344, 260, 356) > 10)


def online_menu(page):
    # "ONLINE MATCH" over its four items, under the title block
    return (same_as_golden(page, 'title_screen', 80, 30, 400, 185) and lit(page, 210, 190, 330, 200) > 20 and
            lit(page, 200, 292, 250, 304) > 10 and lit(page, 200, 318, 330, 330) == 0)


def read_ppm(path):
    data = open(path, 'rb').read()
    header, pixels = data.split(b'\n', 1)
    width, height = int(header.split()[1]), int(header.split()[2])
    return [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]


def in_match(browser):
    # Player 2's count stands only on a match's page.
    return lit_in(browser, 500, 388, 620, 402) > 10


def shoot(browser, folder, name):
    if folder:
        open(os.path.join(folder, name + '.png'), 'wb').write(browser.screenshot())


def hide_page(browser, desktop, seconds):
    """The page behind another tab for longer than the silence limit: its heartbeats go on
    (the browser slows the hidden page's own timers: once a second here; Chrome's once a
    minute after five minutes hidden could not be brought on in headless Chromium, the
    IntensiveWakeUpThrottling grace-period switch leaving the page's timers at once a second),
    and the match with them."""
    before = browser.evaluate('KbOnline.beatsSentSoFar()')
    # A chain of 100 ms timers of the page's own, counted: how often the browser still wakes
    # the hidden page itself.
    browser.evaluate('''(() => { window.kbTestWakes = 0; const again = () => { window.kbTestWakes++;
        setTimeout(again, 100); }; again(); })()''')
    other = browser.call('Target.createTarget', url='about:blank')['targetId']
    check(browser.evaluate('document.hidden'), 'the page is hidden behind another tab')
    time.sleep(seconds)
    sent = browser.evaluate('KbOnline.beatsSentSoFar()') - before
    wakes = browser.evaluate('window.kbTestWakes')
    browser.call('Page.bringToFront')
    browser.call('Target.closeTarget', targetId=other)
    check(not desktop.said('message'), 'after %d s hidden the other device still plays: %s' % (
        seconds, desktop.said('message')))
    check(sent >= seconds // 3 - 2, 'the hidden page sent %d heartbeats in %d s' % (sent, seconds))
    # The browser slowed the hidden page's own timers (at most once a second; 450 wakes
    # unslowed), while the heartbeats went on from the worker.
    check(wakes <= seconds + 5, "meanwhile the page's own timers woke %d times in %d s" % (wakes, seconds))


def page_card_sides(browser):
    """Which of the two card faces the page shows (left, right), read in one go so that the
    page cannot draw in between. One alone: the page waits for a choice; both: a round shown."""
    return browser.evaluate('''(() => { const c = document.getElementById('canvas');
        if (!c || c.width !== 640) return [false, false];
        const lit = (x, y, w, h) => { const d = c.getContext('2d').getImageData(x, y, w, h).data;
            let n = 0; for (let i = 0; i < d.length; i += 4) n += (d[i] | d[i + 1] | d[i + 2]) !== 0;
            return n; };
        return [lit(150, 225, 150, 175) > 50, lit(350, 225, 140, 175) > 50]; })()''')


def stat_outlined(browser, x1, y1, x2, y2):
    """Whether the stat line's outline (pure blue) is drawn in the rectangle: the page
    outlines the line under the pointer only in its own turn, before it has chosen."""
    return browser.evaluate('''(() => { const c = document.getElementById('canvas');
        if (!c || c.width !== 640) return false;
        const d = c.getContext('2d').getImageData(%d, %d, %d, %d).data;
        for (let i = 0; i < d.length; i += 4) if (d[i] === 0 && d[i + 1] === 0 && d[i + 2] === 255) return true;
        return false; })()''' % (x1, y1, x2 - x1 + 1, y2 - y1 + 1))


def page_choice_at(browser, line):
    """Where the stat line (0 to 5) of the page's own card is, if the page waits for its
    choice (its card alone on the page, and the line outlined under the pointer); else None."""
    browser.move(630, 5)  # the page's own pointer is drawn on its canvas
    left, right = page_card_sides(browser)
    if left == right:
        return None
    x, column = (200, 145) if left else (400, 345)
    y = 233 + 30 * line
    browser.move(x, y)
    if not stat_outlined(browser, column, y - 8, column + 140, y + 8):
        return None
    return x, y


def choose_on_page(browser, line):
    """Clicks the stat line (0 to 5) of the page's own card if the page waits for its choice.
    True if it did."""
    at = page_choice_at(browser, line)
    if at:
        browser.click(*at)
    return at is not None


def page_shows_result(browser):
    """A result screen on the page: a winner's line and the line under it, no match counts."""
    return (not in_match(browser) and lit_in(browser, 40, 95, 300, 135) > 20 and
            lit_in(browser, 40, 398, 180, 412) > 20)


def describe_page(browser):
    """What the page shows, in words, for a failed wait."""
    return ('match counts %s, card faces %s, stat outline %s, round line lit %d, message band lit %d, '
            'winner line lit %d, bottom line lit %d, errors %s' % (
                in_match(browser), page_card_sides(browser), stat_outlined(browser, 140, 220, 500, 400),
                lit_in(browser, 200, 20, 420, 50), lit_in(browser, 40, 195, 600, 230),
                lit_in(browser, 40, 95, 300, 135), lit_in(browser, 40, 398, 180, 412), browser.errors[-3:]))


def play_page_match(browser, desktop, shots, screenshot_dir, tag, hide_for=0):
    """Plays the page's side while the page shows a match, until the desktop game has its
    result and the page shows a result screen; the page's must be the desktop's, and go back
    to its menu. With hide_for, the page is hidden that long the first time it waits for its
    own choice, so that the match cannot end meanwhile (the desktop waits for that choice);
    True if it was (the desktop may also win every round before the page has a turn).

    The page is clicked only when it waits for its own choice: its card alone on the page
    and the line under the pointer outlined. Nothing but that click moves the page on from
    there, so no click can fall on a round being shown or on the result screen (which a
    click leaves), however the two devices' pauses fall."""
    deadline = time.time() + 150 + hide_for
    clicks = 0
    seen_match = False
    hidden = False
    while time.time() < deadline and not (desktop.said('result') and page_shows_result(browser)):
        if in_match(browser):
            if not seen_match:
                seen_match = True
                passed('the page shows the online match (%s)' % tag)
                shoot(browser, screenshot_dir, 'online-match-' + tag)
            if hide_for and not hidden and page_choice_at(browser, clicks % 6):
                hide_page(browser, desktop, hide_for)
                hidden = True
                continue
            if choose_on_page(browser, clicks % 6):
                clicks += 1
                continue
        time.sleep(0.1)
        if desktop.process.poll() is not None and not desktop.said('result'):
            raise Failure('the desktop game ended without a result')
    if not (seen_match and desktop.said('result') and page_shows_result(browser)):
        shoot(browser, screenshot_dir or tempfile.gettempdir(), 'online-no-result-' + tag)
        raise Failure('the page and the desktop game have their results: desktop %s; page: %s' % (
            desktop.said('result'), describe_page(browser)))
    passed('the desktop game has its result: %s' % desktop.said('result'))
    expected = read_ppm(os.path.join(shots, 'result.ppm'))
    browser.move(630, 5)
    # The winner's line, and the start of the line under it: left of x 180, because the
    # desktop's own pointer stays where it last clicked (x 200 or 400, down to y 383) and
    # is in its screenshot.
    page = browser.canvas()
    check(page is not None and region(page, 30, 90, 400, 140) == region(expected, 30, 90, 400, 140) and
          region(page, 30, 395, 180, 415) == region(expected, 30, 395, 180, 415),
          'the page shows the same result as the desktop game (%s, %d clicks)' % (tag, clicks))
    shoot(browser, screenshot_dir, 'online-result-' + tag)
    browser.click(320, 240)
    browser.wait_for(menu_with_online_match, 'the main menu after the result')
    passed('the page is back in its main menu')
    return hidden


def wait_message(browser, what, seconds):
    """Waits for a match message (fontB1, centred at y 200) on an otherwise empty page (the
    pointer kept above it), looking at three rectangles only, so that the time is close."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        if (lit_in(browser, 40, 195, 600, 230) > 200 and lit_in(browser, 80, 60, 560, 180) == 0 and
                lit_in(browser, 0, 240, 639, 479) == 0):
            return
        time.sleep(0.05)
    raise Failure('waited %d s for %s' % (seconds, what))


def quick_match_from_menu(browser, menu):
    """From the main menu (`menu` says which, for a failed wait): "Online Match", then "Quick
    Match", the page's pointer then moved above any message."""
    browser.wait_for(menu_with_online_match, menu, 30)
    browser.click(250, 272)
    browser.wait_for(online_menu, 'the "Online Match" screen')
    browser.click(250, 220)
    browser.move(630, 5)


def run_online_setting(site, server, screenshot_dir):
    """server.txt beside the page, changed between visits, is what each visit takes, also once
    the service worker controls the page; a server that never answers is given up within 5 s."""
    copy = tempfile.mkdtemp(prefix='kb-web-setting-')
    shutil.rmtree(copy)
    shutil.copytree(site, copy)
    setting = os.path.join(copy, 'server.txt')
    http, url = serve_folder(copy)
    import socket
    silent = socket.socket()
    silent.bind(('127.0.0.1', 0))
    silent.listen(4)  # takes connections and never says a word
    browser = Browser(url)
    try:
        open(setting, 'w').write('# the server\n%s\n' % server.ws_url)
        browser.load()
        browser.wait_for(menu_with_online_match, 'the main menu with "Online Match" from server.txt', 30)
        check(browser.evaluate('navigator.serviceWorker.ready.then(() => true)', wait=True), 'the worker is ready')
        for written, offered in ((None, False), (server.ws_url, True), ('http://127.0.0.1:1/', False)):
            open(setting, 'w').write('# the server\n%s\n' % (written or ''))
            browser.reload()
            time.sleep(1)
            browser.wait_for(title_screen, 'the main menu for server.txt holding %r' % written, 30)
            # As on the golden frame: the pointer on Single Player.
            browser.move(260, 220)
            page = browser.wait_for(lambda p: menu_with_online_match(p) or differences(p, golden('title_screen')) == 0,
                                    'the main menu for server.txt holding %r, at rest' % written)
            check(browser.evaluate('navigator.serviceWorker.controller !== null'), 'the worker controls the page')
            check(menu_with_online_match(page) if offered else differences(page, golden('title_screen')) == 0,
                  'server.txt holding %r: "Online Match" %s' % (written, 'offered' if offered else
                                                                'not offered, the title screen as its golden frame'))
        silent_url = 'ws://127.0.0.1:%d' % silent.getsockname()[1]
        open(setting, 'w').write(silent_url + '\n')
        browser.reload()
        quick_match_from_menu(browser, 'the main menu for a server that never answers')
        started = time.time()
        wait_message(browser, 'a message that the server cannot be reached', 10)
        said_after = time.time() - started
        shoot(browser, screenshot_dir, 'online-unreachable')
        browser.wait_for(menu_with_online_match, 'the main menu after the message', 10)
        check(4 <= said_after <= 7.5, 'a server that never answers is given up after %.1f s' % said_after)
    finally:
        browser.close()
        http.shutdown()
        silent.close()
        shutil.rmtree(copy, ignore_errors=True)


def message_left(browser):
    """The leftmost lit column of the band of a match message, or -1."""
    return browser.evaluate('''(() => { const c = document.getElementById('canvas');
        if (!c || c.width !== 640) return -1;
        const d = c.getContext('2d').getImageData(0, 195, 640, 40).data;
        for (let x = 0; x < 640; ++x) for (let y = 0; y < 40; ++y) {
            const i = (y * 640 + x) * 4; if (d[i] | d[i + 1] | d[i + 2]) return x; }
        return -1; })()''')


def message_x(build, text):
    """Where the game starts `text` in its big font, centred on the page, from the glyph widths
    the build's asset probe reads off the shipped font sheet."""
    probe = subprocess.run([os.path.join(build, 'asset_probe'), 'fonts', os.path.join(SOURCE, 'game')],
                           capture_output=True, text=True, check=True).stdout
    widths = {}
    for line in probe.splitlines():
        parts = line.split()
        if parts[:2] == ['fontB1', 'glyph']:
            widths[int(parts[2])] = int(parts[4])
    return max(0, (PAGE_W - sum(widths.get(ord(c), 0) + 1 for c in text)) // 2)


def run_online_version(url, build, screenshot_dir):
    """A service of a newer protocol (a page kept by the service worker, a service updated
    since) refuses the page's join: the page says so in plain words, not that the server
    cannot be reached, and goes back to its menu."""
    import socket
    import threading
    server = OnlineServer(build, service=False)
    newer = socket.create_connection(('127.0.0.1', server.port), timeout=30)
    answered = []

    def answer_as_newer_service():
        # NATS's own text protocol: the refusal a service of a newer version sends to the
        # hello every join starts with.
        newer.sendall(('CONNECT {"user":"match","pass":"%s","verbose":false}\r\n'
                       'SUB kb.join.hello kb-match 1\r\nPING\r\n' % MATCH_PASSWORD).encode())
        heard = b''
        try:
            while True:
                data = newer.recv(65536)
                if not data:
                    return
                heard += data
                while b'\r\n' in heard:
                    line, rest = heard.split(b'\r\n', 1)
                    words = line.split()
                    if words[:1] == [b'PING']:
                        newer.sendall(b'PONG\r\n')
                    if words[:1] == [b'MSG'] and len(words) == 5:
                        size = int(words[4])
                        if len(rest) < size + 2:
                            break
                        rest = rest[size + 2:]
                        refusal = b'k=error\nv=3\nwhy=version\n'
                        newer.sendall(b'PUB %s %d\r\n%s\r\n' % (words[3], len(refusal), refusal))
                        answered.append(True)
                    heard = rest
        except OSError:
            return

    threading.Thread(target=answer_as_newer_service, daemon=True).start()
    browser = Browser(url + '?server=' + server.ws_url)
    try:
        browser.load()
        quick_match_from_menu(browser, 'the main menu with "Online Match"')
        wait_message(browser, 'a message that the versions differ', 10)
        shoot(browser, screenshot_dir, 'online-versions-differ')
        left = message_left(browser)
        expected = message_x(build, 'Game And Server Versions Differ!')
        check(answered and abs(left - expected) <= 3 and abs(left - message_x(build, 'Server Not Reachable!')) > 3,
              'a newer service: the page says "Game And Server Versions Differ!" (message from x %d, %d expected)'
              % (left, expected))
        browser.wait_for(menu_with_online_match, 'the main menu after the message', 10)
    except Failure:
        print(server.outputs())
        raise
    finally:
        browser.close()
        newer.close()
        server.close()


def run_online(site, url, build, screenshot_dir):
    """Whole matches between the page (?server=) and a desktop game through nats-server with
    the shipped configuration and a match service: a quick match, and a room hosted on the
    page that the desktop joins with the code."""
    server = OnlineServer(build)
    try:
        run_online_setting(site, server, screenshot_dir)
        browser = Browser(url + '?server=' + server.ws_url)
        try:
            browser.load()
            browser.wait_for(menu_with_online_match, 'the main menu with "Online Match"', 30)
            check(browser.evaluate('document.body.dataset.server') == server.ws_url,
                  'the page takes the server from its address')
            shoot(browser, screenshot_dir, 'online-menu')

            # The deal is the service's own random draw: now and then the desktop wins every
            # round (two cards each) before the page has a turn, and there is no turn of the
            # page's to hide it in; then another match is played.
            for attempt in range(1, 6):
                shots = os.path.join(server.scratch, 'shots-quick-%d' % attempt)
                os.makedirs(shots)
                desktop = server.desktop_player('desktop-quick-%d' % attempt, ['quick'], shots)
                browser.click(250, 272)
                browser.wait_for(online_menu, 'the "Online Match" screen')
                shoot(browser, screenshot_dir, 'online-screen')
                browser.click(250, 220)
                if play_page_match(browser, desktop, shots, screenshot_dir, 'quick', hide_for=45):
                    break
                passed('quick match %d ended before the page had a turn: another one' % attempt)
            else:
                raise Failure('five quick matches ended before the page had a turn')

            browser.click(250, 272)
            browser.wait_for(online_menu, 'the "Online Match" screen again')
            browser.click(250, 246)
            code = server.waiting_room()
            passed('the page hosts room %s' % code)
            shoot(browser, screenshot_dir, 'online-room')
            shots = os.path.join(server.scratch, 'shots-room')
            os.makedirs(shots)
            desktop = server.desktop_player('desktop-join', ['join', code.lower()], shots)
            play_page_match(browser, desktop, shots, screenshot_dir, 'room')
            check(not browser.errors, 'no errors in the page: %s' % browser.errors)

            # The server gone in the middle of a match: the page says so, whoever's turn it is,
            # and is back in its menu (the browser's words on the lost WebSocket
            # are expected from here on).
            desktop = server.desktop_player('desktop-lost', ['quick'], os.path.join(server.scratch, 'shots-room'))
            browser.click(250, 272)
            browser.wait_for(online_menu, 'the "Online Match" screen a third time')
            browser.click(250, 220)
            deadline = time.time() + 30
            while time.time() < deadline and not in_match(browser):
                time.sleep(0.1)
            check(in_match(browser), 'a third match shows')
            # The server goes while the page holds a round on screen (its pause after each
            # round, 3 s as shipped): the message must still come within the 5 s limit, not
            # after the pause and then the limit.
            deadline = time.time() + 60
            while time.time() < deadline and lit_in(browser, 200, 20, 420, 50) == 0:
                if not choose_on_page(browser, 0):
                    time.sleep(0.05)
            check(lit_in(browser, 200, 20, 420, 50) > 0, 'the page shows a round of the third match')
            browser.move(630, 5)
            started = time.time()
            server.children[0].stop()
            wait_message(browser, 'a message that the server cannot be reached', 15)
            lost_after = time.time() - started
            shoot(browser, screenshot_dir, 'online-server-lost')
            browser.wait_for(menu_with_online_match, 'the main menu after the server went', 10)
            check(lost_after <= 7, 'the server gone mid-match is said after %.1f s' % lost_after)
        finally:
            if browser.errors:
                print('errors in the page:', browser.errors)
            browser.close()
    except Failure:
        print(server.outputs())
        raise
    finally:
        server.close()


# ---------------------------------------------------------------- keys, a gamepad, a screen reader

# A stand-in for the Gamepad API: one pad in the standard mapping, plugged in or out by the
# test, whose buttons the test presses.
GAMEPAD_STAND_IN = """
window.kbTestPad = {index: 0, id: 'stand-in pad', connected: true, mapping: 'standard', timestamp: 0,
                    buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0})),
                    axes: [0, 0, 0, 0]};
window.kbTestPadIn = false;
window.kbTestPadReads = 0;
navigator.getGamepads = () => {
    window.kbTestPadReads++;
    return [window.kbTestPadIn ? window.kbTestPad : null, null, null, null];
};
"""

KEYS = {'Down': ('ArrowDown', 'ArrowDown', None, 40), 'Up': ('ArrowUp', 'ArrowUp', None, 38),
        'Enter': ('Enter', 'Enter', '\r', 13), 'Space': (' ', 'Space', ' ', 32),
        'Escape': ('Escape', 'Escape', None, 27), 'Tab': ('Tab', 'Tab', None, 9)}

TITLE_LINE = 'Kelta. Boskan. Trump Card Game. Version 1.0'


def press(browser, name):
    key, code, text, vk = KEYS[name]
    browser.key(key, code, text=text, vk=vk)
    time.sleep(0.08)


def pad_seen(browser, reads=2, seconds=15):
    """Waits until the page has read the pads `reads` more times: the Gamepad API is polled, so
    a change of the stand-in counts only once the game has looked at it, however busy the
    machine is."""
    start = browser.evaluate('window.kbTestPadReads')
    deadline = time.time() + seconds
    while browser.evaluate('window.kbTestPadReads') < start + reads:
        if time.time() > deadline:
            raise Failure('the page did not read the gamepads for %d s' % seconds)
        time.sleep(0.02)


def pad_press(browser, button):
    browser.evaluate('window.kbTestPad.buttons[%d].pressed = true; window.kbTestPad.buttons[%d].value = 1' %
                     (button, button))
    pad_seen(browser)
    browser.evaluate('window.kbTestPad.buttons[%d].pressed = false; window.kbTestPad.buttons[%d].value = 0' %
                     (button, button))
    pad_seen(browser)


def spoken(browser):
    return browser.evaluate('document.getElementById("speech").textContent')


def wait_spoken(browser, condition, what, seconds=10):
    deadline = time.time() + seconds
    line = None
    while time.time() < deadline:
        line = spoken(browser)
        if line is not None and condition(line):
            return line
        time.sleep(0.1)
    raise Failure('waited %d s for the live region to say %s; it says %r' % (seconds, what, line))


def item_lit(page, label_y):
    """The hover look's arrow beside the item whose label stands at label_y."""
    return lit(page, 176, label_y - 6, 195, label_y + 13) > 0


def only_item_lit(label_y):
    return lambda page: all(item_lit(page, y) == (y == label_y) for y in (216, 242, 268, 294, 320))


def tab_order(browser):
    """The ids Tab takes the focus to, from nothing in focus, until it comes round again."""
    browser.evaluate('document.activeElement && document.activeElement.blur()')
    seen = []
    for _ in range(6):
        press(browser, 'Tab')
        focused = browser.evaluate('document.activeElement ? document.activeElement.id : ""')
        # Round again, or out of the page to the browser's own controls.
        if not focused or (seen and focused == seen[0]):
            break
        seen.append(focused)
    return seen


def run_keys(url):
    """The page played with keys and with a gamepad alone, and what a screen reader hears."""
    browser = Browser(url, setup_script=GAMEPAD_STAND_IN)
    try:
        browser.load()
        wait_title(browser)
        label = browser.evaluate('document.getElementById("canvas").getAttribute("aria-label")') or ''
        check(label.startswith('KELTA BOSKAN') and
              browser.evaluate('document.getElementById("canvas").getAttribute("role")') == 'application',
              'the canvas has an accessible name (%r)' % label)
        check(browser.evaluate('document.getElementById("speech").getAttribute("aria-live")') == 'polite',
              'a polite live region stands beside the canvas')
        wait_spoken(browser, lambda line: line == TITLE_LINE + '. Single Player. Double Player. Options. Credits. Quit',
                    'the title screen and its items')
        passed('the live region says the title screen: %r' % spoken(browser))

        # The keyboard's focus: none at first, Down takes the first item, Up from it the last.
        browser.move(630, 470)
        page = browser.canvas()
        check(not any(item_lit(page, y) for y in (216, 242, 268, 294, 320)), 'no item in focus when the screen opens')
        press(browser, 'Down')
        browser.wait_for(only_item_lit(216), 'Down: "Single Player" in focus')
        press(browser, 'Up')
        browser.wait_for(only_item_lit(320), 'Up from the first item: "Quit" in focus')
        press(browser, 'Down')
        browser.wait_for(only_item_lit(216), 'Down from the last: the first again')
        passed('Up and Down move the focus over the title screen, wrapping round')
        check(spoken(browser).endswith('Credits. Quit'), 'moving the focus says nothing new')
        press(browser, 'Down')
        press(browser, 'Down')
        browser.wait_for(only_item_lit(268), '"Options" in focus')
        press(browser, 'Space')
        browser.wait_for(options_screen, 'the options, chosen with Space')
        line = wait_spoken(browser, lambda l: l.startswith(TITLE_LINE + '. Options. Always Start First : '),
                           'the options and their items')
        check(re.search(r'Back\. Computer : (Easy|Normal|Hard|Expert)\b', line),
              'the options say every item, "Computer" too: %r' % line)
        passed('Space chose "Options"; the live region says them: %r' % line)

        # Tab: the page's own controls first (Back, the notice's close when it is there),
        # then the canvas; the game never keeps Tab for itself.
        order = tab_order(browser)
        check(order == ['back', 'canvas'], 'Tab takes Back, then the canvas (%s)' % order)
        browser.evaluate('Module.kbNotice("A word for the test")')
        order = tab_order(browser)
        check(order == ['back', 'notice-close', 'canvas'], "Tab takes Back, the notice's close, the canvas (%s)" % order)
        # The picture step's control, as the add form shows it (the pictures part plays that step).
        browser.evaluate('Module.kbPicture(true)')
        order = tab_order(browser)
        check(order == ['back', 'picture-file', 'notice-close', 'canvas'],
              "Tab takes Back, Choose Picture, the notice's close, the canvas (%s)" % order)
        browser.evaluate('Module.kbPicture(false)')
        browser.evaluate('document.getElementById("notice-close").click()')
        passed('Tab order: Back, Choose Picture, the notice\'s close, the canvas')
        # Enter on the focused Back is the Back control's, not the game's.
        browser.evaluate('document.getElementById("back").focus()')
        press(browser, 'Enter')
        wait_title(browser)
        browser.evaluate('document.getElementById("canvas").focus()')
        passed('Enter on the focused Back control goes back to the title screen')

        # The gallery through the options, said with the wrestler shown.
        for name in ('Down', 'Down', 'Down', 'Enter'):
            press(browser, name)
        browser.wait_for(options_screen, 'the options again')
        for name in ('Down', 'Down', 'Down', 'Down', 'Down', 'Enter'):
            press(browser, name)
        browser.wait_for(gallery_screen, 'the gallery, chosen with Enter')
        line = wait_spoken(browser, lambda l: l.startswith('Gallery: ') and 'No of wrestlers : ' in l,
                           'the gallery with the wrestler shown')
        check('. Rank: 1.' in line and 'Del Wrestler? Restore To Defaults? Back.' in line,
              'the gallery says the wrestler shown and its labels: %r' % line)
        passed('the live region says the gallery: %r' % line)
        press(browser, 'Escape')
        browser.wait_for(options_screen, 'Escape: back to the options')
        press(browser, 'Escape')
        wait_title(browser)

        # A gamepad alone: the D-pad moves the focus, the south button chooses, the east one
        # goes back; plugged out and in again, the game goes on.
        browser.evaluate('window.kbTestPadIn = true')
        pad_seen(browser)
        pad_press(browser, 13)
        browser.wait_for(only_item_lit(216), 'the D-pad down: "Single Player" in focus')
        pad_press(browser, 12)
        browser.wait_for(only_item_lit(320), 'the D-pad up: "Quit" in focus')
        browser.evaluate('window.kbTestPadIn = false')
        pad_seen(browser)
        browser.evaluate('window.kbTestPadIn = true')
        pad_seen(browser)
        pad_press(browser, 12)
        pad_press(browser, 12)
        browser.wait_for(only_item_lit(268), 'the pad plugged in again: "Options" in focus')
        pad_press(browser, 0)
        browser.wait_for(options_screen, 'the options, chosen with the south button')
        pad_press(browser, 1)
        wait_title(browser)
        check(browser.evaluate('document.body.dataset.exitStatus') is None, 'the game still runs')
        passed('a gamepad alone moves the focus, chooses and goes back, and may be plugged in again')

        # A match: the turn line and the player's card, then each round's outcome. The player
        # starts it (a computer that wins round after round keeps the turn for a long time).
        for name in ('Down', 'Down', 'Down', 'Enter'):
            press(browser, name)
        browser.wait_for(options_screen, 'the options')
        press(browser, 'Down')
        press(browser, 'Enter')
        wait_spoken(browser, lambda l: 'Always Start First : Yes' in l, '"Always Start First : Yes"')
        press(browser, 'Escape')
        wait_title(browser)
        pad_press(browser, 13)
        pad_press(browser, 13)
        pad_press(browser, 12)
        browser.wait_for(only_item_lit(216), '"Single Player" in focus')
        press(browser, 'Enter')
        line = wait_spoken(browser, lambda l: l.startswith('Player 1 Turn') and ' Turn. Cards Left : ' in l and
                           l.count('Rank:') == 1, "player 1's first turn: the turn line, the counts and his card alone")
        passed('the live region says the match: %r' % line)
        press(browser, 'Down')
        browser.wait_for(lambda p: lit(p, 145, 226, 285, 226) > 100, 'the outline on the Rank line')
        press(browser, 'Enter')
        line = wait_spoken(browser, lambda l: l.endswith((' You won', ' Comp won', ' Draw')), "the round's outcome")
        check(line.count('Rank:') == 2, 'the outcome is said with both cards: %r' % line)
        passed('Down outlines Rank, Enter chooses it; the live region says the round: %r' % line[-60:])
        if browser.errors:
            raise Failure('errors in the page: %s' % browser.errors)
    finally:
        browser.close()


# ---------------------------------------------------------------- the player's own picture

CARD_X, CARD_Y = 160, 200  # the gallery's card at rest


def near(colour, goal, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, goal))


def shows_wide_picture(page, x, y):
    """tests/pictures/wide.jpg as the game fits it: red at the left edge, green in the
    middle, blue at the right edge, at every height."""
    return all(near(page[y + dy][x + 2], (255, 0, 0)) and near(page[y + dy][x + 60], (0, 255, 0)) and
               near(page[y + dy][x + 117], (0, 0, 255)) for dy in (3, 90, 176))


def gallery_shows_last_picture(browser, what):
    """The gallery, its left arrow (from the first wrestler round to the last), the picture."""
    open_gallery(browser)
    browser.click(120, 260)
    browser.wait_for(lambda p: gallery_screen(p) and shows_wide_picture(p, CARD_X, CARD_Y),
                     "the added wrestler's card with the chosen picture in the gallery %s" % what)
    passed('the gallery shows the chosen picture on its card %s' % what)


def picture_control_over_page(browser, box):
    """The picture control's box `box` (in the window) in page pixels, and whether it stands
    over the page's empty lower left: no text, no picture under it (what lies past the page's
    edges not counted)."""
    left, top, width, height = browser.rect()
    gx1, gy1 = (box[0] - left) * PAGE_W / width, (box[1] - top) * PAGE_H / height
    gx2, gy2 = (box[2] - left) * PAGE_W / width, (box[3] - top) * PAGE_H / height
    page = browser.canvas()
    clear = gy1 > 280 and gx2 < 500 and lit(page, max(0, int(gx1)), int(gy1), min(PAGE_W - 1, int(gx2)),
                                            min(PAGE_H - 1, int(gy2))) == 0
    return (gx1, gy1, gx2, gy2), clear


def run_pictures(url, source):
    """A picture chosen with the page's control (DOM.setFileInputFiles, as a phone's camera or
    photo library hands one over): decoded by the browser, fitted by the game, shown before
    it is kept, stored with the roster, on its card after a reload and offline, and gone from
    the storage with its wrestler."""
    browser = Browser(url)
    picture = os.path.join(source, 'tests', 'pictures', 'wide.jpg')
    try:
        browser.load()
        wait_title(browser)
        check(not browser.shown('picture'), 'no picture control on the title screen')
        browser.click(250, 272)  # Options
        browser.wait_for(options_screen, 'the options screen')
        browser.click(250, 350)  # Add New Wrestler
        time.sleep(0.3)
        check(not browser.shown('picture'), 'no picture control while the name is asked')
        for value in ('Pic Owner', '77', '120', '80', '250', "6'5", '22'):
            browser.type(value)
            browser.enter()
        wait_until(lambda: browser.shown('picture'), bool, 'the picture step shows the "Choose Picture" control', 5)
        # The control stands over the page's empty lower left, inside the page.
        (gx1, gy1, gx2, gy2), clear = picture_control_over_page(browser, boxes(browser)['picture'])
        check(gy2 <= PAGE_H and clear,
              'the control covers nothing the game draws (page pixels %d,%d to %d,%d)' % (gx1, gy1, gx2, gy2))
        root = browser.call('DOM.getDocument')['root']['nodeId']
        node = browser.call('DOM.querySelector', nodeId=root, selector='#picture-file')['nodeId']
        # A file the browser cannot decode is refused as on the desktop, and asked for again.
        browser.call('DOM.setFileInputFiles', files=[os.path.join(source, 'tests', 'pictures', 'make_pictures.sh')],
                     nodeId=node)
        browser.wait_for(lambda p: lit(p, 20, 200, 250, 210) > 30, '"Could Not Read Picture!" for a file that is no picture')
        browser.wait_for(lambda p: lit(p, 20, 200, 250, 210) == 0, 'the message gone and the picture asked again')
        check(browser.shown('picture') and b'Pic Owner' not in (browser.stored('kelta_boskan_card.dat') or b''),
              'after a file that is no picture the control is still there and nothing is stored')
        browser.call('DOM.setFileInputFiles', files=[picture], nodeId=node)
        browser.wait_for(lambda p: shows_wide_picture(p, 500, 230) and lit(p, 8, 232, 200, 242) > 30,
                         'the fitted picture at (500, 230) with the line that Enter keeps it')
        passed('the chosen picture is fitted and shown at (500, 230) before it is kept')
        browser.enter()

        def owner_line():
            return [entry for entry in (browser.stored('kelta_boskan_card.dat') or b'').split(b'\r\n')
                    if b'"Pic Owner"' in entry]
        line = wait_until(owner_line,
                          lambda line: len(line) == 1 and re.match(rb'^"own-[0-9a-f]{8}\.bmp","Pic Owner",77,', line[0]),
                          lambda line: 'the stored roster names the picture kept: %s' % line)
        name = '/kelta-boskan/sprites/' + line[0].split(b'"')[1].decode()
        check(name in browser.stored_names(), 'the browser storage keeps the picture %s beside the data files' % name)
        browser.wait_for(options_screen, 'the options screen after adding')
        check(not browser.shown('picture'), 'the control is gone once the picture step is over')
        gallery_shows_last_picture(browser, 'at once')
        browser.reload()
        wait_title(browser)
        gallery_shows_last_picture(browser, 'after a reload')
        other = browser.new_tab()
        other.call('Page.bringToFront')
        other.load()
        wait_title(other)
        gallery_shows_last_picture(other, 'in another tab')
        other.call('Page.close')
        browser.call('Page.bringToFront')
        browser.call('Network.enable')
        browser.call('Network.emulateNetworkConditions', offline=True, latency=0, downloadThroughput=-1,
                     uploadThroughput=-1)
        browser.reload()
        wait_title(browser)
        gallery_shows_last_picture(browser, 'offline')
        browser.call('Network.emulateNetworkConditions', offline=False, latency=0, downloadThroughput=-1,
                     uploadThroughput=-1)
        # Deleting the wrestler takes his picture out of the storage too.
        browser.click(460, 424)  # "Del Wrestler?"
        wait_until(browser.stored_names, lambda names: name not in names,
                   'deleting the wrestler removes his own picture from the storage')
        check(not browser.errors, 'no errors in the page: %s' % browser.errors)
    finally:
        browser.close()


def picture_on_phone(url, source, portrait):
    """On a phone held either way: the control in sight, over nothing the game draws and clear
    of the page's own controls; a picture chosen through it kept as on the desktop."""
    way = 'portrait' if portrait else 'landscape'
    browser = Browser(url)
    picture = os.path.join(source, 'tests', 'pictures', 'wide.jpg')
    try:
        load_on_phone(browser, portrait)
        open_add_form_on_phone(browser, way)
        for value in ('Phone Pic', '66', '120', '80', '250', "6'5", '22'):
            browser.call('Input.insertText', text=value)
            time.sleep(0.1)
            phone_enter(browser)
        wait_until(lambda: browser.shown('picture'), bool, '%s: the picture step shows the "Choose Picture" control' % way,
                   5)
        shown = boxes(browser)
        box, window = shown['picture'], shown['window']
        check(box[0] >= 0 and box[1] >= 0 and box[2] <= window[2] and box[3] <= window[3],
              '%s: the control is in sight (%d,%d to %d,%d of %d x %d)' % ((way,) + tuple(box) + tuple(window[2:])))
        (gx1, gy1, gx2, gy2), clear = picture_control_over_page(browser, box)
        check(clear, '%s: the control covers nothing the game draws (page pixels %d,%d to %d,%d)' % (
            way, gx1, gy1, gx2, gy2))
        if 'back' in shown:
            back = shown['back']
            apart = box[2] <= back[0] or back[2] <= box[0] or box[3] <= back[1] or back[3] <= box[1]
            check(apart, '%s: the control is clear of the Back control' % way)
        root = browser.call('DOM.getDocument')['root']['nodeId']
        node = browser.call('DOM.querySelector', nodeId=root, selector='#picture-file')['nodeId']
        browser.call('DOM.setFileInputFiles', files=[picture], nodeId=node)
        browser.wait_for(lambda p: shows_wide_picture(p, 500, 230), '%s: the fitted picture at (500, 230)' % way)
        phone_enter(browser)
        wait_until(lambda: browser.stored('kelta_boskan_card.dat') or b'',
                   lambda kept: re.search(rb'"own-[0-9a-f]{8}\.bmp","Phone Pic",66,', kept) is not None,
                   lambda kept: '%s: the picture chosen on the phone is kept with the wrestler (the roster ends %r)' %
                   (way, kept[-160:]))
        check(not browser.errors, '%s: no errors in the page: %s' % (way, browser.errors))
    finally:
        browser.close()


PARTS = ('desktop', 'storage', 'tabs', 'portrait', 'landscape', 'loading', 'offline', 'pictures', 'online', 'keys')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('site')
    parser.add_argument('source')
    parser.add_argument('--screenshot')
    parser.add_argument('--phone-shots', help='a folder for screenshots of the phone cases')
    parser.add_argument('--only', action='append', choices=PARTS, help='run these parts only')
    parser.add_argument('--online-build', help='a build folder with kelta-boskan-match and online_player')
    parser.add_argument('--online-shots', help='a folder for screenshots of the online part')
    parser.add_argument('--measure', type=int, default=0)
    parser.add_argument('--measure-loads', action='store_true')
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    parts = args.only or PARTS

    if args.measure_loads:
        measure_loads(args.site)
        return 0
    server, url = serve_folder(args.site)
    if args.measure:
        browser = Browser(url)
        try:
            measure(browser, args.measure)
        finally:
            browser.close()
            server.shutdown()
        return 0
    skipped = []
    try:
        for part in parts:
            print('--', part, flush=True)
            if part == 'desktop':
                browser = Browser(url)
                try:
                    run_test(browser, source, args.screenshot)
                finally:
                    if browser.errors:
                        print('errors in the page:', browser.errors)
                    browser.close()
            elif part == 'storage':
                run_storage_cases(url, source)
            elif part == 'tabs':
                run_two_tabs(url, source)
            elif part in ('portrait', 'landscape'):
                run_phone(url, source, part == 'portrait', args.phone_shots)
                if part == 'landscape':
                    run_phone_notice(url, args.phone_shots)
            elif part == 'loading':
                run_loading_failures(args.site)
                run_host_unpacks(args.site)
            elif part == 'offline':
                run_offline(url)
                run_release_switch(args.site)
            elif part == 'pictures':
                run_pictures(url, source)
                for portrait in (True, False):
                    picture_on_phone(url, source, portrait)
            elif part == 'keys':
                run_keys(url)
            elif part == 'online':
                try:
                    run_online_version(url, args.online_build, args.online_shots)
                    run_online(args.site, url, args.online_build, args.online_shots)
                except Skipped as why:
                    print('SKIPPED: online:', why, flush=True)
                    skipped.append(part)
        if skipped and len(skipped) == len(parts):
            print('SKIPPED')
            return 77
        print('PASS')
    except Failure as failure:
        print('FAIL:', failure)
        return 1
    finally:
        server.shutdown()
    return 0


if __name__ == '__main__':
    sys.exit(main())
